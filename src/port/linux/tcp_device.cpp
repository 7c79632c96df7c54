#include "port/tcp_device.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace quav {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kAskEvery{50};

int PollMilliseconds(Clock::duration left)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

// Waits for `events` until the deadline; the revents, or 0 when it passed.
int PollUntil(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, PollMilliseconds(deadline - Clock::now()));
        if (ready > 0)
            return p.revents;
        if (ready == 0 || errno != EINTR)
            return ready;
    }
}

// Waits for `events` until the deadline in short slices, asking between
// them whether to go on; ECANCELED in errno when told not to.
int PollAskingBetween(int fd, short events, Clock::time_point deadline, const std::function<bool()>& keepWaiting)
{
    if (!keepWaiting)
        return PollUntil(fd, events, deadline);
    for (;;) {
        const int revents = PollUntil(fd, events, std::min(deadline, Clock::now() + kAskEvery));
        if (revents != 0 || Clock::now() >= deadline)
            return revents;
        if (!keepWaiting()) {
            errno = ECANCELED;
            return -1;
        }
    }
}

// One attempt at one resolved address: 0 and a connected socket, or the
// error. ETIMEDOUT when the deadline passed, ECANCELED when given up.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, const std::function<bool()>& keepWaiting, int& fd)
{
    fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0)
        return errno;
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0)
        return 0;
    int error = errno;
    if (error == EINPROGRESS) {
        const int revents = PollAskingBetween(fd, POLLOUT, deadline, keepWaiting);
        if (revents > 0) {
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        } else {
            error = revents == 0 ? ETIMEDOUT : errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

}  // namespace

TcpDevice::TcpDevice(NetworkAddress address, NetworkTimeouts timeouts) :
    address_(std::move(address)), timeouts_(timeouts)
{}

TcpDevice::~TcpDevice()
{
    Close();
}

bool TcpDevice::Fail(NetworkError error, int code, std::chrono::milliseconds timeout)
{
    systemText_ = code != 0 ? std::strerror(code) : std::string();
    detail_ = NetworkErrorText(address_, error, systemText_, timeout);
    return false;
}

bool TcpDevice::FailSend(int code)
{
    if (code == ECONNRESET)
        return Fail(NetworkError::Reset, code);
    if (code == EPIPE)
        return Fail(NetworkError::ClosedEarly, code);
    return Fail(NetworkError::Other, code);
}

bool TcpDevice::Open(const std::string&)
{
    Close();
    halfClosed_ = false;
    finished_ = false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address_.port);
    if (const int rc = ::getaddrinfo(address_.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        systemText_ = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        detail_ = NetworkErrorText(address_, NetworkError::HostNotFound, systemText_);
        return false;
    }

    // One deadline for every address the name has: the time-out is the
    // user's, however many addresses are tried.
    const Clock::time_point deadline = Clock::now() + timeouts_.connect;
    int error = 0;
    int fd = -1;
    for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        const int attempt = ConnectOne(*ai, deadline, timeouts_.keepWaiting, fd);
        // A refusal says more than "no route" from another address family.
        if (error != ECONNREFUSED || attempt == ETIMEDOUT)
            error = attempt;
        if (attempt == ETIMEDOUT || attempt == ECANCELED)
            break;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        if (error == ECANCELED)
            return Fail(NetworkError::Cancelled, 0);
        if (error == ETIMEDOUT)
            return Fail(NetworkError::ConnectTimedOut, error, timeouts_.connect);
        return Fail(error == ECONNREFUSED ? NetworkError::Refused : NetworkError::Other, error);
    }

    // Small writes (the command bytes that go one at a time) leave at once
    // instead of waiting to be merged with what follows.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    socket_ = fd;
    systemText_.clear();
    detail_.clear();
    return true;
}

void TcpDevice::Close()
{
    if (socket_ == kNoSocket)
        return;
    const int fd = static_cast<int>(socket_);
    if (!finished_) {
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd);
    socket_ = kNoSocket;
}

WriteOutcome TcpDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (socket_ == kNoSocket) {
        Fail(NetworkError::Other, EBADF);
        outcome.failed = true;
        return outcome;
    }
    if (count == 0)
        return outcome;
    const int fd = static_cast<int>(socket_);
    if (PollUntil(fd, POLLOUT, Clock::now() + wait) == 0)
        return outcome;
    // Any error or hang-up is named by the send itself.
    const ssize_t sent = ::send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
        outcome.accepted = static_cast<std::size_t>(sent);
        return outcome;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return outcome;
    FailSend(errno);
    outcome.failed = true;
    return outcome;
}

long long TcpDevice::Unacknowledged() const
{
    int queued = 0;
    if (::ioctl(static_cast<int>(socket_), SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

DrainResult TcpDevice::WaitWritten(std::chrono::milliseconds wait)
{
    if (finished_)
        return DrainResult::Done;
    if (socket_ == kNoSocket) {
        Fail(NetworkError::Other, EBADF);
        return DrainResult::Failed;
    }
    const int fd = static_cast<int>(socket_);
    const Clock::time_point now = Clock::now();
    if (!halfClosed_) {
        if (::shutdown(fd, SHUT_WR) != 0) {
            FailSend(errno);
            return DrainResult::Failed;
        }
        halfClosed_ = true;
        lastProgress_ = now;
        lastUnacknowledged_ = Unacknowledged();
    }

    // A printer still taking the last data is not stuck: the time-out counts
    // from the last byte it acknowledged.
    const long long unacknowledged = Unacknowledged();
    if (unacknowledged >= 0 && unacknowledged < lastUnacknowledged_)
        lastProgress_ = now;
    lastUnacknowledged_ = unacknowledged;
    const Clock::time_point deadline = lastProgress_ + timeouts_.close;
    if (now >= deadline) {
        Fail(NetworkError::NeverClosed, 0, timeouts_.close);
        return DrainResult::Failed;
    }

    if (PollUntil(fd, POLLIN, std::min(deadline, now + wait)) == 0)
        return DrainResult::Pending;
    // Whatever the printer says is not for us; only its end of the stream is.
    std::uint8_t scrap[4096];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0) {
            finished_ = true;
            return DrainResult::Done;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return DrainResult::Pending;
        FailSend(errno);
        return DrainResult::Failed;
    }
    return DrainResult::Pending;
}

}  // namespace quav
