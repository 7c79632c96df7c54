#include "net/socket_api.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quav::socket_api {
namespace {

int Fd(Handle socket)
{
    return static_cast<int>(socket);
}

Error ErrorOf(int code)
{
    switch (code) {
    case 0:
        return {};
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
        return {ErrorKind::WouldBlock, code};
    case EINPROGRESS:
        return {ErrorKind::InProgress, code};
    case ECONNREFUSED:
        return {ErrorKind::Refused, code};
    case EHOSTUNREACH:
    case ENETUNREACH:
        return {ErrorKind::Unreachable, code};
    case ECONNRESET:
        return {ErrorKind::Reset, code};
    case EPIPE:
        return {ErrorKind::Closed, code};
    case ETIMEDOUT:
        return {ErrorKind::TimedOut, code};
    default:
        return {ErrorKind::Other, code};
    }
}

}  // namespace

Resolution Resolve(const std::string& host, std::uint16_t port)
{
    Resolution resolution;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        resolution.error = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        return resolution;
    }
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(ai->ai_addr);
        resolution.addresses.push_back(
            {ai->ai_family, ai->ai_socktype, ai->ai_protocol, {bytes, bytes + ai->ai_addrlen}});
    }
    ::freeaddrinfo(found);
    return resolution;
}

std::string NumericText(const Address& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    sockaddr_storage storage{};
    std::memcpy(&storage, address.bytes.data(), std::min(address.bytes.size(), sizeof storage));
    const void* number = nullptr;
    if (address.family == AF_INET && address.bytes.size() >= sizeof(sockaddr_in))
        number = &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr;
    else if (address.family == AF_INET6 && address.bytes.size() >= sizeof(sockaddr_in6))
        number = &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr;
    if (!number || !::inet_ntop(address.family, number, text, sizeof text))
        return {};
    return text;
}

Address Ipv4Address(std::uint32_t number, std::uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(number);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&in);
    return {AF_INET, SOCK_STREAM, IPPROTO_TCP, {bytes, bytes + sizeof in}};
}

Handle Open(const Address& address, Error& error)
{
    const int fd = ::socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
    if (fd < 0) {
        error = ErrorOf(errno);
        return kNoSocket;
    }
    return fd;
}

Error StartConnect(Handle socket, const Address& address)
{
    const auto* sa = reinterpret_cast<const sockaddr*>(address.bytes.data());
    if (::connect(Fd(socket), sa, static_cast<socklen_t>(address.bytes.size())) == 0)
        return {};
    return ErrorOf(errno);
}

Error ConnectOutcome(Handle socket)
{
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        code = errno;
    return ErrorOf(code);
}

void PushOut(Handle socket)
{
    // Turning TCP_NODELAY on sends what is pending at once; turned off again,
    // later writes are merged into full segments as before.
    const int on = 1;
    const int off = 0;
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
}

Ready Wait(Handle socket, bool forWriting, std::chrono::milliseconds wait, Error& error)
{
    pollfd p{Fd(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
    if (ready > 0)
        return Ready::Yes;
    if (ready == 0 || errno == EINTR)
        return Ready::No;
    error = ErrorOf(errno);
    return Ready::Failed;
}

int WaitAnyWritable(const std::vector<Handle>& sockets, std::chrono::milliseconds wait, std::vector<bool>& ready,
                    Error& error)
{
    std::vector<pollfd> polled;
    polled.reserve(sockets.size());
    for (const Handle socket : sockets)
        polled.push_back({Fd(socket), POLLOUT, 0});
    ready.assign(sockets.size(), false);
    const int count = ::poll(polled.data(), static_cast<nfds_t>(polled.size()),
                             static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
    if (count < 0) {
        if (errno == EINTR)
            return 0;
        error = ErrorOf(errno);
        return -1;
    }
    for (std::size_t i = 0; i < polled.size(); ++i)
        ready[i] = polled[i].revents != 0;
    return count;
}

std::size_t OpenSocketLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

long long Send(Handle socket, const std::uint8_t* data, std::size_t count, Error& error)
{
    // More follows every write until PushOut says otherwise: the system then
    // fills whole segments instead of trying to send one per package, which
    // costs a trip through the stack each. PushOut (before each pause and at
    // the end) sends what is left at once, as it does for merged writes.
    const ssize_t sent = ::send(Fd(socket), data, count, MSG_NOSIGNAL | MSG_DONTWAIT | MSG_MORE);
    if (sent >= 0)
        return sent;
    error = ErrorOf(errno);
    return -1;
}

long long Receive(Handle socket, std::uint8_t* buffer, std::size_t count, Error& error)
{
    const ssize_t got = ::recv(Fd(socket), buffer, count, MSG_DONTWAIT);
    if (got >= 0)
        return got;
    error = ErrorOf(errno);
    return -1;
}

bool ShutdownSending(Handle socket, Error& error)
{
    if (::shutdown(Fd(socket), SHUT_WR) == 0)
        return true;
    error = ErrorOf(errno);
    return false;
}

std::optional<std::uint64_t> Unacknowledged(Handle socket)
{
    int queued = 0;
    if (::ioctl(Fd(socket), SIOCOUTQ, &queued) != 0 || queued < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(queued);
}

PeerAnswer Answering(Handle socket)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    // An older system fills fewer fields than this header knows.
    constexpr socklen_t kNeeded = offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv;
    if (::getsockopt(Fd(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || size < kNeeded)
        return PeerAnswer::Unknown;
    // A lost segment of a live connection is answered within a round trip
    // or two; data sent again and again with nothing acknowledged this long
    // has nobody left to answer it.
    constexpr std::uint32_t kSilentAfterMs = 3000;
    const bool dataUnanswered = info.tcpi_unacked > 0 && (info.tcpi_retransmits > 0 || info.tcpi_backoff > 0) &&
                                info.tcpi_last_ack_recv >= kSilentAfterMs;
    // A printer whose window is closed answers every probe, which clears the
    // count: two unanswered in a row mean it is gone.
    const bool probesUnanswered = info.tcpi_probes >= 2;
    return dataUnanswered || probesUnanswered ? PeerAnswer::Silent : PeerAnswer::Answering;
}

void Close(Handle socket, bool reset)
{
    if (reset) {
        const linger abort{1, 0};
        ::setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(Fd(socket));
}

std::string ErrorText(const Error& error)
{
    return error.code != 0 ? std::strerror(error.code) : std::string();
}

}  // namespace quav::socket_api
