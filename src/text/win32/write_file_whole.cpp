#include "text/write_file_whole.h"

#include <windows.h>

#include <algorithm>

#include "text/utf8_path.h"
#include "text/win32/system_error_text.h"

namespace quav {
namespace {

std::string Failed(const std::filesystem::path& file, DWORD error)
{
    return Utf8Path(file) + ": " + SystemMessageInline(error);
}

}  // namespace

std::filesystem::path TemporaryBeside(const std::filesystem::path& path)
{
    return path.parent_path() / (L"." + path.filename().wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()));
}

std::string WriteFileWhole(const std::filesystem::path& path, std::string_view text)
{
    const std::filesystem::path temporary = TemporaryBeside(path);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Failed(path, GetLastError());
    bool written = true;
    while (written && !text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        DWORD done = 0;
        written = WriteFile(file, text.data(), chunk, &done, nullptr) && done > 0;
        text.remove_prefix(done);
    }
    written = written && FlushFileBuffers(file);
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && written) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        DeleteFileW(temporary.c_str());
        return Failed(path, error);
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        return Failed(path, error);
    }
    return {};
}

}  // namespace quav
