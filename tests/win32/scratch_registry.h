/*
 * Writes test keys and values below one root key and deletes the created branches when the object
 * goes out of scope. Set and Key first let Own record which part of the path is new, then create
 * the key; Text and Integer only prepare the bytes for Set. A value written into a key that
 * already existed is not recorded, so the test must delete it itself.
 */
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Keys a test writes into the registry and removes again, whole trees at a
// time. Texts are UTF-8.
class ScratchKeys {
public:
    ScratchKeys(HKEY root) : root_(root) {}
    ~ScratchKeys()
    {
        // Newest first, so a branch added later inside an earlier one is deleted before its
        // parent.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            RegDeleteTreeW(root_, Wide(*it).c_str());
    }
    // A copy would delete the same trees a second time.
    ScratchKeys(const ScratchKeys&) = delete;
    ScratchKeys& operator=(const ScratchKeys&) = delete;

    // Notes the first key of `path` that does not exist yet, so that the
    // whole new branch goes again at the end.
    void Own(const std::string& path)
    {
        std::string prefix;
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t slash = path.find('\\', start);
            // With no slash left, substr takes the whole path. For "Software\A\B" where only
            // Software exists, the first prefix opens, the second, "Software\A", fails and is
            // recorded, and deleting it later takes B along.
            prefix = path.substr(0, slash);
            HKEY key = nullptr;
            if (RegOpenKeyExW(root_, Wide(prefix).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
                made_.push_back(prefix);
                return;
            }
            RegCloseKey(key);
            if (slash == std::string::npos)
                return;
            start = slash + 1;
        }
    }

    void Set(const std::string& path, const std::string& name, DWORD type, const void* data, DWORD size)
    {
        // Must come before the create call: once the key exists, Own would find nothing new to
        // record.
        Own(path);
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            std::abort();
        // A null name addresses the key's default value. The size is in bytes, not characters.
        RegSetValueExW(key, name.empty() ? nullptr : Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    void Text(const std::string& path, const std::string& name, const std::string& text, DWORD type = REG_SZ)
    {
        const std::wstring wide = Wide(text);
        // The closing zero is counted in: "hello" is stored as 6 characters, 12 bytes.
        Set(path, name, type, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
    void Integer(const std::string& path, const std::string& name, DWORD value)
    {
        Set(path, name, REG_DWORD, &value, sizeof value);
    }
    void Key(const std::string& path)
    {
        Own(path);
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(key);
    }
    bool Exists(const std::string& path) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root_, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    static std::wstring Wide(const std::string& text)
    {
        // The first call only measures, the second fills the buffer. The length is passed
        // explicitly, so no closing zero is counted, and empty text gives 0 and an empty result.
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
        return wide;
    }

private:
    HKEY root_;
    std::vector<std::string> made_;
};
