#include "text/write_file_whole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/utf8_path.h"

namespace quav {
namespace {

std::string Failed(const std::filesystem::path& file, int error)
{
    return Utf8Path(file) + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path TemporaryBeside(const std::filesystem::path& path)
{
    return path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()));
}

std::string WriteFileWhole(const std::filesystem::path& path, std::string_view text)
{
    const std::filesystem::path temporary = TemporaryBeside(path);
    // One left by an earlier process of this id goes first; O_EXCL then
    // never opens a FIFO or follows a link someone put there meanwhile.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return Failed(path, errno);
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        return Failed(path, error ? error : EIO);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failed(path, error);
    }
    // The rename is on disk once its folder is.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Failed(folder, errno);
    const bool synced = ::fsync(dir) == 0;
    const int error = errno;
    ::close(dir);
    // Some file systems cannot flush a folder; the file itself is there.
    if (!synced && error != EINVAL && error != ENOTSUP)
        return Failed(folder, error);
    return {};
}

}  // namespace quav
