#include "text/private_copy.h"

#include <windows.h>

#include <algorithm>

#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav {
namespace {

std::string Why(const std::filesystem::path& folder, DWORD error)
{
    return Utf8FromWide(folder.wstring()) + ": " + SystemMessageInline(error);
}

HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::filesystem::path PrivateCopy::Folder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(folder, length));
}

const char* PrivateCopy::FolderVariable()
{
    return "TMP";
}

std::unique_ptr<PrivateCopy> PrivateCopy::Create(std::string& error)
{
    const std::filesystem::path folder = Folder();
    wchar_t name[MAX_PATH + 1];
    if (::GetTempFileNameW(folder.c_str(), L"qvc", 0, name) == 0) {
        error = Why(folder, ::GetLastError());
        return nullptr;
    }
    // Others may read it (a virus scanner does), never write it; it goes
    // with the last handle, however the program ends.
    const HANDLE handle =
        ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failed = ::GetLastError();
        ::DeleteFileW(name);
        error = Why(folder, failed);
        return nullptr;
    }
    return std::unique_ptr<PrivateCopy>(new PrivateCopy(reinterpret_cast<std::intptr_t>(handle), folder));
}

PrivateCopy::~PrivateCopy()
{
    ::CloseHandle(HandleOf(handle_));
}

bool PrivateCopy::Append(std::span<const std::uint8_t> bytes, std::string& error)
{
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size_);
        at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(HandleOf(handle_), bytes.data(), want, &put, &at) || put == 0) {
            const DWORD failed = ::GetLastError();
            error = Why(folder_, failed ? failed : ERROR_DISK_FULL);
            return false;
        }
        size_ += put;
        bytes = bytes.subspan(put);
    }
    return true;
}

bool PrivateCopy::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) const
{
    while (!into.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(HandleOf(handle_), into.data(), want, &got, &at)) {
            const DWORD failed = ::GetLastError();
            error = failed == ERROR_HANDLE_EOF ? "it ended " + std::to_string(into.size()) + " bytes early"
                                               : SystemMessageInline(failed);
            return false;
        }
        if (got == 0) {
            error = "it ended " + std::to_string(into.size()) + " bytes early";
            return false;
        }
        offset += got;
        into = into.subspan(got);
    }
    return true;
}

}  // namespace quav
