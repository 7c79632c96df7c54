/*
 * Reads the Windows registry through one root and at most one open key at a time. NewReader picks
 * the root from the hive, OpenKey makes a key current, and the read and list methods then work on
 * that key until another one opens or the reader is destroyed. Names go in as UTF-8 and are
 * widened for the system calls; texts and names come back as UTF-8. With no key open, texts and
 * lists come back empty, while ReadInteger throws.
 */
#include "registry/win32/win32_registry.h"

#include <windows.h>

#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav {
namespace {

// The longest key and value names the registry allows, with the terminator.
constexpr DWORD kMaxKeyName = 256;
constexpr DWORD kMaxValueName = 16384;

// Owns key_ and closes it on destruction. Copying is deleted because two copies would close the
// same handle.
class Win32Reader : public RegistryReader {
public:
    explicit Win32Reader(HKEY root) : root_(root) {}
    ~Win32Reader() override { CloseCurrent(); }
    Win32Reader(const Win32Reader&) = delete;
    Win32Reader& operator=(const Win32Reader&) = delete;

    bool OpenKey(const std::string& path) override
    {
        std::string relative = path;
        while (!relative.empty() && relative.front() == '\\')
            relative.erase(relative.begin());
        HKEY key = nullptr;
        if (RegOpenKeyExW(root_, WideFromUtf8(relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // The old key is closed only after the new one has opened, so a failed OpenKey leaves the
        // previous key current and readable.
        CloseCurrent();
        key_ = key;
        return true;
    }

    std::int32_t ReadInteger(const std::string& name) override
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LONG status = key_ ? RegQueryValueExW(key_, WideFromUtf8(name).c_str(), nullptr, &type,
                                                    reinterpret_cast<BYTE*>(&value), &size)
                                 : ERROR_FILE_NOT_FOUND;
        // The three conditions share one error: no open key, a missing value and a value that is
        // not a REG_DWORD all throw "Invalid data type". The bits are kept as they are, so a
        // stored 0xFFFFFFFF comes back as -1.
        if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value)
            return static_cast<std::int32_t>(value);
        throw RegistryReadError(InvalidType(name));
    }

    std::string ReadString(const std::string& name) override
    {
        if (!key_)
            return {};
        const std::wstring wideName = WideFromUtf8(name);
        std::wstring data;
        // The first query learns the size, the second fetches the data. Another program may write
        // in between, so a value that has outgrown the buffer starts the round again.
        for (;;) {
            DWORD type = 0;
            DWORD size = 0;
            LONG status = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size);
            if (status == ERROR_FILE_NOT_FOUND)
                return {};
            if (status != ERROR_SUCCESS)
                throw RegistryReadError("Can't read '" + name + "': " + SystemMessageInline(status));
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw RegistryReadError(InvalidType(name));
            // One character more than the size asks for: 10 bytes give 6 characters, or 12 bytes.
            // The extra one also covers an odd byte count, which the division rounds down.
            data.assign(size / sizeof(wchar_t) + 1, L'\0');
            DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            status =
                RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
            if (status == ERROR_MORE_DATA)
                continue;  // changed between the two reads
            if (status != ERROR_SUCCESS)
                throw RegistryReadError("Can't read '" + name + "': " + SystemMessageInline(status));
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw RegistryReadError(InvalidType(name));
            data.resize(got / sizeof(wchar_t));
            // Stored with or without its terminator; the text ends at the first.
            const auto end = data.find(L'\0');
            if (end != std::wstring::npos)
                data.resize(end);
            return Utf8FromWide(data);
        }
    }

    std::vector<std::string> SubkeyNames() override
    {
        std::vector<std::string> names;
        if (!key_)
            return names;
        std::wstring name(kMaxKeyName, L'\0');
        for (DWORD i = 0;; ++i) {
            // The call takes the buffer's capacity here and overwrites it with the name's length,
            // so it must be set again on each pass.
            DWORD length = kMaxKeyName;
            if (RegEnumKeyExW(key_, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(Utf8FromWide(name.substr(0, length)));
        }
        return names;
    }

    std::vector<std::string> ValueNames() override
    {
        std::vector<std::string> names;
        if (!key_)
            return names;
        std::wstring name(kMaxValueName, L'\0');
        for (DWORD i = 0;; ++i) {
            DWORD length = kMaxValueName;
            // A failure of whatever kind ends the list, the normal one being that no value has
            // index i.
            if (RegEnumValueW(key_, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(Utf8FromWide(name.substr(0, length)));
        }
        return names;
    }

private:
    static std::string InvalidType(const std::string& name) { return "Invalid data type for '" + name + "'"; }

    void CloseCurrent()
    {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

    // One of the predefined root keys, which is never closed here.
    HKEY root_;
    HKEY key_ = nullptr;
};

}  // namespace

std::unique_ptr<RegistryReader> Win32Registry::NewReader() const
{
    return std::make_unique<Win32Reader>(hive_ == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
}

}  // namespace quav
