#include "port/linux/linux_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <thread>

#include "discovery/device_path.h"
#include "port/linux/device_failure_text.h"
#include "port/linux/termios_line.h"
#include "port/connection_refusal.h"
#include "text/open_file.h"

namespace quav {
namespace {

// The USB printer driver cancels a transfer still in flight when the node is
// closed, so a close first waits for the last one to be taken.
constexpr std::chrono::milliseconds kBusyRetryRest{10};

bool IsPrinterKind(DeviceKind kind)
{
    return kind == DeviceKind::Parallel || kind == DeviceKind::UsbPrinter;
}

int PollFor(int fd, short events, std::chrono::milliseconds wait)
{
    pollfd p{fd, events, 0};
    const int timeout = wait.count() < 0 ? 0 : static_cast<int>(std::min<long long>(wait.count(), 1 << 30));
    const int ready = ::poll(&p, 1, timeout);
    return ready > 0 ? p.revents : ready;
}

}  // namespace

LinuxDevice::LinuxDevice(std::map<std::string, std::string> ports) : ports_(std::move(ports)) {}

LinuxDevice::~LinuxDevice()
{
    Close();
}

std::string LinuxDevice::NodeFor(const std::string& name) const
{
    const auto it = ports_.find(name);
    if (it != ports_.end())
        return it->second;
    // A bare name that the table does not map ("COM9", "LPT2") must not be
    // opened as a file of that name in the current folder.
    return name.find('/') != std::string::npos ? name : std::string();
}

bool LinuxDevice::Fail(int error, std::string detail)
{
    lastError_ = error;
    detail_ = std::move(detail);
    return false;
}

bool LinuxDevice::Open(const std::string& name)
{
    Close();
    node_ = NodeFor(name);
    kind_ = DeviceKind::Unknown;
    terminal_ = false;
    emptyBeforeWrite_ = false;
    notAPort_ = false;
    waitingForReader_ = false;
    lastQueued_.reset();
    if (node_.empty())
        return Fail(ENOENT, name + " is not mapped to a device node in the settings");
    if (const auto refusal = RefuseAsConnection(node_)) {
        notAPort_ = true;
        return Fail(ENODEV, *refusal);
    }
    if (!MayFollowFinalLink(node_))
        return Fail(EACCES, node_ + ": " + std::strerror(EACCES) + " (" + kSharedLinkRefused + ")");

    kind_ = ClassifyDevicePath(node_);
    struct stat before {};
    const bool fifo = ::stat(node_.c_str(), &before) == 0 && S_ISFIFO(before.st_mode);
    // A FIFO is only written: opened for reading too it would never wait for
    // its reader, and the data would be lost.
    int fd = ::open(node_.c_str(), (fifo ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && !fifo && (errno == EACCES || errno == EROFS))
        fd = ::open(node_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (fifo && error == ENXIO) {
            waitingForReader_ = true;
            return Fail(error, (name == node_ ? node_ : name + " (" + node_ + ")") + ": nothing reads from this FIFO yet");
        }
        return Fail(error, OpenFailureText(node_, error, kind_));
    }

    // What was opened must be what was checked: a node swapped meanwhile for
    // a disk or a folder is refused all the same.
    struct stat node {};
    if (::fstat(fd, &node) == 0 && !S_ISCHR(node.st_mode) && !S_ISFIFO(node.st_mode) && !S_ISREG(node.st_mode)) {
        ::close(fd);
        notAPort_ = true;
        return Fail(ENODEV, node_ + " is not a printer connection; nothing was written to it");
    }

    // Two senders must never interleave bytes into one printer. The lock
    // covers every kind of node and also holds for root, whom the terminal's
    // own exclusive mode lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return Fail(EBUSY, BusyText(node_));
    }

    // A connection mapped to a plain file gets this send's stream alone, as a
    // file: port does, not the new stream over the rest of the last one. It
    // is emptied at the first write, so that an open that fails later (line
    // settings a file cannot take) leaves it as it was.
    emptyBeforeWrite_ = S_ISREG(node.st_mode);

    terminal_ = kind_ == DeviceKind::Serial || (kind_ == DeviceKind::Unknown && ::isatty(fd));
    if (terminal_)
        ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    lastError_ = 0;
    detail_.clear();
    return true;
}

DeviceError LinuxDevice::LastErrorKind() const
{
    if (notAPort_)
        return DeviceError::NotAPort;
    if (waitingForReader_)
        return DeviceError::NotReady;
    return DeviceErrorFromErrno(lastError_);
}

void LinuxDevice::Close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

std::optional<std::uint64_t> LinuxDevice::QueuedBytes() const
{
    int queued = 0;
    if (fd_ < 0 || !terminal_ || ::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(queued);
}

void LinuxDevice::DiscardQueued()
{
    if (fd_ >= 0 && terminal_)
        ::tcflush(fd_, TCOFLUSH);
}

DrainResult LinuxDevice::WaitWritten(std::chrono::milliseconds wait)
{
    if (fd_ < 0)
        return DrainResult::Done;
    if (terminal_) {
        // The line passes on its output queue at its own speed: wait until it
        // is empty, so that a stop meanwhile can still drop the rest.
        const std::optional<std::uint64_t> queued = QueuedBytes();
        if (!queued || *queued == 0)
            return DrainResult::Done;
        const bool moved = lastQueued_ && *queued < *lastQueued_;
        lastQueued_ = queued;
        std::this_thread::sleep_for(std::min(wait, kBusyRetryRest));
        return moved ? DrainResult::Progressing : DrainResult::Pending;
    }
    // A USB printer node drops a block still in flight, so wait until it is out.
    if (!IsPrinterKind(kind_))
        return DrainResult::Done;
    const int revents = PollFor(fd_, POLLOUT, wait);
    if (revents < 0 && errno != EINTR) {
        const int error = errno;
        Fail(error, WriteFailureText(node_, error));
        return DrainResult::Failed;
    }
    if (revents <= 0)
        return DrainResult::Pending;
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        Fail(EIO, WriteFailureText(node_, EIO));
        return DrainResult::Failed;
    }
    return DrainResult::Done;
}

WriteOutcome LinuxDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (fd_ < 0) {
        Fail(EBADF, (node_.empty() ? std::string("port") : node_) + " is not open");
        outcome.failed = true;
        return outcome;
    }
    if (count == 0)
        return outcome;
    if (emptyBeforeWrite_) {
        if (::ftruncate(fd_, 0) != 0) {
            Fail(errno, node_ + ": " + std::strerror(errno));
            outcome.failed = true;
            return outcome;
        }
        emptyBeforeWrite_ = false;
    }

    const int revents = PollFor(fd_, POLLOUT, wait);
    if (revents == 0 || (revents < 0 && errno == EINTR))
        return outcome;
    // An error or hang-up is left for the write below to name.

    const ssize_t written = ::write(fd_, data, count);
    if (written >= 0) {
        outcome.accepted = static_cast<std::size_t>(written);
        return outcome;
    }
    const int error = errno;
    // A printer out of paper refuses data for now; the send waits for it
    // like for any printer that is not taking data, and the user may cancel.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || (error == ENOSPC && IsPrinterKind(kind_))) {
        // The parallel printer driver cannot be polled: it always reads as
        // ready. A short rest keeps the retry from spinning.
        std::this_thread::sleep_for(std::min(wait, kBusyRetryRest));
        return outcome;
    }
    Fail(error, WriteFailureText(node_, error));
    outcome.failed = true;
    return outcome;
}

bool LinuxDevice::GetLineSettings(LineSettings& settings)
{
    if (fd_ < 0)
        return Fail(EBADF, node_ + " is not open");
    if (!terminal_)
        return Fail(ENOTTY, node_ + ": " + std::strerror(ENOTTY));
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) {
        const int error = errno;
        return Fail(error, node_ + ": " + std::strerror(error));
    }
    settings = LineSettingsFromTermios(t);
    return true;
}

bool LinuxDevice::SetLineSettings(const LineSettings& settings)
{
    if (fd_ < 0)
        return Fail(EBADF, node_ + " is not open");
    if (!terminal_)
        return Fail(ENOTTY, node_ + ": " + std::strerror(ENOTTY));
    termios before{};
    if (::tcgetattr(fd_, &before) != 0) {
        const int error = errno;
        return Fail(error, node_ + ": " + std::strerror(error));
    }
    termios t = before;
    if (!ApplyLineSettings(settings, t))
        return Fail(EINVAL, node_ + ": " + std::strerror(EINVAL));
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        const int error = errno;
        return Fail(error, node_ + ": " + std::strerror(error));
    }
    // The system reports success when it made any of the changes; only a
    // read-back tells whether the line runs as asked. A line that runs only
    // partly as asked goes back to how it was.
    termios check{};
    if (::tcgetattr(fd_, &check) != 0 || !SameLine(LineSettingsFromTermios(check), settings)) {
        ::tcsetattr(fd_, TCSANOW, &before);
        return Fail(EINVAL, node_ + ": " + std::strerror(EINVAL));
    }
    return true;
}

ModemStatus LinuxDevice::ReadModemStatus()
{
    if (fd_ < 0) {
        Fail(EBADF, node_ + " is not open");
        return {ModemStatus::Result::Failed, false};
    }
    if (!terminal_) {
        Fail(ENOTTY, node_ + ": " + std::strerror(ENOTTY));
        return {ModemStatus::Result::Unsupported, false};
    }
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
        const int error = errno;
        Fail(error, node_ + ": " + std::strerror(error));
        const bool unsupported = error == ENOTTY || error == EINVAL;
        return {unsupported ? ModemStatus::Result::Unsupported : ModemStatus::Result::Failed, false};
    }
    return {ModemStatus::Result::Read, (lines & TIOCM_CTS) != 0};
}

std::string LinuxDevice::SystemErrorText() const
{
    return lastError_ ? std::strerror(lastError_) : std::string();
}

std::string LinuxDevice::LastErrorDetail() const
{
    return detail_;
}

}  // namespace quav
