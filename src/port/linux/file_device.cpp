#include "port/file_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "port/connection_refusal.h"
#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav {

bool FileDevice::Open(const std::string&)
{
    Close();
    refusal_.clear();
    lastError_ = 0;
    if (const auto refusal = RefuseAsConnection(Utf8Path(path_))) {
        refusal_ = *refusal;
        lastError_ = ENODEV;
        kind_ = DeviceError::NotAPort;
        return false;
    }
    if (!MayFollowFinalLink(path_)) {
        lastError_ = EACCES;
        refusal_ = Utf8Path(path_) + ": " + std::strerror(EACCES) + " (" + kSharedLinkRefused + ")";
        kind_ = DeviceError::PermissionDenied;
        return false;
    }
    struct stat st {};
    const bool exists = ::lstat(path_.c_str(), &st) == 0;
    const bool isLink = exists && S_ISLNK(st.st_mode);
    // A FIFO is opened without waiting for its reader: with none yet the
    // open fails at once and the port asks whether to wait on. Its contents
    // are not emptied, nor is anything but a plain file.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (isLink ? 0 : O_NOFOLLOW);
    struct stat target {};
    const bool plainOrNew = ::stat(path_.c_str(), &target) != 0 || S_ISREG(target.st_mode);
    // Emptied only once it is ours: another run's stream is not cut short.
    if (plainOrNew)
        flags |= O_CREAT;
    fd_ = ::open(path_.c_str(), flags, 0666);
    if (fd_ < 0) {
        lastError_ = errno;
        kind_ = lastError_ == ENXIO && !plainOrNew && S_ISFIFO(target.st_mode) ? DeviceError::NotReady
                                                                                : DeviceErrorFromErrno(lastError_);
        if (kind_ == DeviceError::NotReady)
            refusal_ = Utf8Path(path_) + ": nothing reads from this FIFO yet";
        return false;
    }
    // Two runs into one file would leave a mixture of both streams: the file
    // is locked as a device node is.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Close();
        lastError_ = EBUSY;
        kind_ = DeviceError::Busy;
        refusal_ = Utf8Path(path_) + " is busy: another program is sending to it";
        return false;
    }
    if (plainOrNew && ::ftruncate(fd_, 0) != 0) {
        lastError_ = errno;
        kind_ = DeviceErrorFromErrno(lastError_);
        Close();
        return false;
    }
    // A reader that stops reading must not hold the program in a write it
    // cannot leave: writes are offered and polled, as on a printer.
    kind_ = DeviceError::None;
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
    kind_ = DeviceErrorFromErrno(lastError_);
    outcome.failed = true;
    return outcome;
}

}  // namespace quav
