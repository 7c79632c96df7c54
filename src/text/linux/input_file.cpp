/*
 * Reads input in short waits, so that a caller can stop between them even when a FIFO stays
 * silent. OpenInputWithoutWaiting gives a non-blocking handle, and ReadAvailable polls it and
 * reports data, end, error or nothing yet.
 */
#include "text/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quav {

std::optional<FileVersion> ReadFileVersion(std::FILE* file)
{
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0)
        return std::nullopt;
    constexpr std::int64_t kNano = 1000000000;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileVersion{static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec,
                       static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNano + st.st_ctim.tv_nsec};
}

std::FILE* OpenInputWithoutWaiting(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // close may overwrite errno, so the reason fdopen failed is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

InputChunk ReadAvailable(std::FILE* file, std::uint8_t* buffer, std::size_t count, std::chrono::milliseconds wait)
{
    InputChunk chunk;
    // Reads go straight to the descriptor, past the stream's buffer; mixing them with fread on the
    // same file would mix up the order.
    const int fd = ::fileno(file);
    pollfd p{fd, POLLIN, 0};
    // A negative wait would make poll wait without end; it becomes 0.
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return chunk;
    if (ready < 0) {
        chunk.error = errno;
        return chunk;
    }
    // A FIFO whose writer has not come yet reads as ended only once one came
    // and left; until then poll reports nothing and the caller waits on.
    const ssize_t n = ::read(fd, buffer, count);
    if (n > 0)
        chunk.got = static_cast<std::size_t>(n);
    else if (n == 0)
        chunk.end = true;
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        chunk.error = errno;
    return chunk;
}

std::FILE* OpenTemporaryFile()
{
    return std::tmpfile();
}

}  // namespace quav
