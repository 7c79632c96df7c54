/*
 * Gives network tests local peers that behave in a chosen way: a port with no listener, a listener
 * that leaves connections unanswered, one that takes them late, and one that runs a script. The
 * classes own their sockets and close them in their destructors; a quiet or full listener that
 * cannot be set up says so through ok() and does not throw. PrinterBlock puts these two kinds
 * together on one small block of addresses.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace quav::testing {
namespace {

// The host must be a numeric IPv4 address, as inet_pton looks up no names. Port 0 lets the system
// pick one, which BoundPort then reads back.
sockaddr_in Loopback(int port, const std::string& host = "127.0.0.1")
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

// A listening socket at host:port, or -1; one left by an earlier test in
// TIME_WAIT does not keep the port.
int ListenAt(const std::string& host, int port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port, host);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

}  // namespace

int UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int port = BoundPort(fd);
    ::close(fd);
    return port;
}

FullListener::FullListener(const std::string& host, int port)
{
    listener_ = ListenAt(host, port, 0);
    if (listener_ < 0)
        return;
    port_ = BoundPort(listener_);
    const sockaddr_in address = Loopback(port_, host);
    // The system takes a connection or two into the backlog; once one gets
    // no answer, the next one will not either.
    while (waitingCount_ < 16) {
        // Non-blocking, so that connect returns at once and the poll below sets how long an answer
        // may take.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // Kept open until the destructor, since closing it could free a place in the backlog.
        waiting_[waitingCount_++] = fd;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            continue;
        pollfd p{fd, POLLOUT, 0};
        // Zero means 300 ms without an answer, so the backlog is full. If none of the 16 tries
        // ends this way, full_ stays false and ok() tells the test.
        if (::poll(&p, 1, 300) == 0) {
            full_ = true;
            return;
        }
    }
}

FullListener::~FullListener()
{
    for (int i = 0; i < waitingCount_; ++i)
        ::close(waiting_[i]);
    if (listener_ >= 0)
        ::close(listener_);
}

bool HasIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

ScriptedPrinter::ScriptedPrinter(std::function<long long(int socket)> serve)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = Loopback(0);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || ::listen(listener_, 1) != 0)
        return;
    port_ = BoundPort(listener_);
    thread_ = std::thread([this, serve = std::move(serve)] {
        pollfd p{listener_, POLLIN, 0};
        // Bounded, so that the joins end even when no client comes; read_ then stays -1.
        if (::poll(&p, 1, 30000) <= 0)
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        read_ = serve(fd);
        ::close(fd);
    });
}

ScriptedPrinter::~ScriptedPrinter()
{
    // The thread uses listener_, so it must end before that socket is closed.
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
}

long long ScriptedPrinter::BytesRead()
{
    // read_ has no lock: the join is what makes it ready to read. A second call skips the join and
    // gives the same number.
    if (thread_.joinable())
        thread_.join();
    return read_;
}

QuietListener::QuietListener(const std::string& host, int port) : listener_(ListenAt(host, port, 64)) {}

QuietListener::~QuietListener()
{
    if (listener_ >= 0)
        ::close(listener_);
}

QuietListener::Taken QuietListener::TakeAll()
{
    Taken taken;
    pollfd p{listener_, POLLIN, 0};
    // Ends once 200 ms pass with no new connection. Each one is read to its end first, so a peer
    // that keeps its side open holds this up.
    while (::poll(&p, 1, 200) > 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        ++taken.connections;
        taken.bytes += ReadToEnd(fd);
        ::close(fd);
    }
    return taken;
}

PrinterBlock::PrinterBlock(int second)
{
    std::random_device seed;
    for (int attempt = 0; attempt < 20 && !ok(); ++attempt) {
        // Closes what a failed attempt had opened before another prefix is tried.
        listening_.clear();
        full_.clear();
        prefix_ = "127." + std::to_string(second) + "." + std::to_string(1 + seed() % 254) + ".";
        for (int last : {1, 2})
            listening_.push_back(std::make_unique<QuietListener>(Host(last), 9100));
        for (int last : {3, 4})
            full_.push_back(std::make_unique<FullListener>(Host(last), 9100));
    }
}

bool PrinterBlock::ok() const
{
    // Empty lists count as not ok, which is what starts the constructor's first attempt.
    bool all = !listening_.empty();
    for (const auto& listener : listening_)
        all = all && listener->ok();
    for (const auto& listener : full_)
        all = all && listener->ok();
    return all;
}

std::vector<QuietListener::Taken> PrinterBlock::TakeAll()
{
    std::vector<QuietListener::Taken> taken;
    for (const auto& listener : listening_)
        taken.push_back(listener->TakeAll());
    return taken;
}

long long ReadToEnd(int socket)
{
    long long total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        // Zero is the peer's orderly end and a negative value an error such as a reset; both end
        // the count and keep what was read.
        if (n <= 0)
            return total;
        total += n;
    }
}

}  // namespace quav::testing
