#include "text/input_file.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <string>

#include "text/open_file.h"

namespace quav {
namespace {

std::int64_t Ticks(const LARGE_INTEGER& time)
{
    return time.QuadPart;
}

}  // namespace

std::optional<FileVersion> ReadFileVersion(std::FILE* file)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (handle == INVALID_HANDLE_VALUE ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        errno = EIO;
        return std::nullopt;
    }
    return FileVersion{static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), Ticks(basic.LastWriteTime),
                       Ticks(basic.ChangeTime)};
}

std::FILE* OpenInputWithoutWaiting(const std::filesystem::path& path)
{
    // Windows has no FIFO that waits for its writer at open.
    return OpenFile(path, "rb");
}

InputChunk ReadAvailable(std::FILE* file, std::uint8_t* buffer, std::size_t count, std::chrono::milliseconds)
{
    // Reads of a pipe or device here wait until something comes; only the
    // Linux side can wait in slices.
    InputChunk chunk;
    errno = 0;
    chunk.got = std::fread(buffer, 1, count, file);
    if (chunk.got == 0) {
        if (std::ferror(file)) {
            chunk.error = errno ? errno : EIO;
            std::clearerr(file);
        } else {
            chunk.end = true;
        }
    }
    return chunk;
}

std::FILE* OpenTemporaryFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"qv", 0, name) == 0) {
        errno = EIO;
        return nullptr;
    }
    // "D": removed when closed; "T": kept in memory where the system can.
    return ::_wfopen(name, L"w+bDTN");
}

}  // namespace quav
