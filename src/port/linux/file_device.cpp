#include "port/file_device.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quav {

bool FileDevice::Open(const std::string&)
{
    Close();
    // Opening a FIFO waits for its reader; a signal ends that wait.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        lastError_ = errno;
        return false;
    }
    // A reader that stops reading must not hold the program in a write it
    // cannot leave: writes are offered and polled, as on a printer.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void FileDevice::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

WriteOutcome FileDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (fd_ < 0) {
        lastError_ = EBADF;
        outcome.failed = true;
        return outcome;
    }
    // Written first and polled only when the reader is behind, so that a
    // write to a file costs one system call.
    const ssize_t written = ::write(fd_, data, count);
    if (written >= 0) {
        outcome.accepted = static_cast<std::size_t>(written);
        return outcome;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
        return outcome;
    }
    if (errno == EINTR)
        return outcome;
    lastError_ = errno;
    outcome.failed = true;
    return outcome;
}

}  // namespace quav
