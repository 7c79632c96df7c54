/*
 * Sends a print stream to a network printer over one TCP connection. Open tries the addresses of
 * the host name under one shared deadline, and WriteSome hands over as much as the system takes
 * within the given wait. WaitWritten then ends the sending side and reads until the printer closes
 * its own side, which is the sign that the stream was received. Only that sign sets finished_, and
 * Close resets the connection when it is absent. Failures go through Fail, which prepares the
 * texts reported later.
 */
#include "port/tcp_device.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav {
namespace {

using Clock = std::chrono::steady_clock;

// The longest time a request to give up can go unnoticed while a connect is waiting.
constexpr std::chrono::milliseconds kAskEvery{50};

// Winsock is started once for the whole run and never stopped: sockets may
// be in use until the program ends.
bool WinsockReady()
{
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

SOCKET AsSocket(std::intptr_t socket)
{
    return static_cast<SOCKET>(socket);
}

// Time already past gives zero, so select polls once instead of rejecting a negative time. The
// seconds are capped to fit the long that timeval uses.
timeval Timeval(Clock::duration left)
{
    const auto us = std::max<long long>(0, std::chrono::duration_cast<std::chrono::microseconds>(left).count());
    timeval tv{};
    tv.tv_sec = static_cast<long>(std::min<long long>(us / 1000000, 1 << 30));
    tv.tv_usec = static_cast<long>(us % 1000000);
    return tv;
}

// Waits until the socket can be read (or written) or has failed, until the
// deadline: 1 ready, 0 time passed, -1 failed.
int WaitUntil(SOCKET s, bool forWriting, Clock::time_point deadline)
{
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    // A failed connect shows up in this set on Windows, so it ends the wait at once and counts as
    // ready; the caller then fetches the actual error.
    FD_SET(s, &failed);
    timeval tv = Timeval(deadline - Clock::now());
    const int n = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &tv);
    if (n == SOCKET_ERROR)
        return -1;
    return n > 0 ? 1 : 0;
}

// The same in short slices, asking between them whether to go on; -2 when
// told not to.
int WaitAskingBetween(SOCKET s, Clock::time_point deadline, const std::function<bool()>& keepWaiting)
{
    if (!keepWaiting)
        return WaitUntil(s, true, deadline);
    for (;;) {
        // The last slice is cut to the deadline: with 120 ms left the waits are about 50, 50 and
        // 20 ms, and keepWaiting is asked after the first two.
        const int ready = WaitUntil(s, true, std::min(deadline, Clock::now() + kAskEvery));
        if (ready != 0 || Clock::now() >= deadline)
            return ready;
        if (!keepWaiting())
            return -2;
    }
}

// One attempt at one resolved address: 0 and a connected socket, or the
// error. WSAETIMEDOUT when the deadline passed, WSAECANCELLED when given up.
int ConnectOne(const ADDRINFOW& ai, Clock::time_point deadline, const std::function<bool()>& keepWaiting, SOCKET& s)
{
    s = socket(ai.ai_family, ai.ai_socktype, ai.ai_protocol);
    if (s == INVALID_SOCKET)
        return WSAGetLastError();
    // A blocking connect would keep to the system's own time-out and could not be cancelled
    // between slices.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int error = 0;
    if (connect(s, ai.ai_addr, static_cast<int>(ai.ai_addrlen)) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            const int ready = WaitAskingBetween(s, deadline, keepWaiting);
            if (ready > 0) {
                // Ready only means that the attempt is over. SO_ERROR tells how it ended and
                // overwrites the WSAEWOULDBLOCK still in `error`, with 0 when the connection
                // stands.
                int length = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
                    error = WSAGetLastError();
            } else {
                error = ready == 0 ? WSAETIMEDOUT : ready == -2 ? WSAECANCELLED : WSAGetLastError();
            }
        }
    }
    // A failed attempt leaves no socket behind, and the INVALID_SOCKET it sets is what lets the
    // loop in Open move on to the next address.
    if (error != 0) {
        closesocket(s);
        s = INVALID_SOCKET;
    }
    return error;
}

bool WouldBlock(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

}  // namespace

TcpDevice::TcpDevice(NetworkAddress address, NetworkTimeouts timeouts) :
    address_(std::move(address)), timeouts_(timeouts)
{}

TcpDevice::~TcpDevice()
{
    Close();
}

// Code 0 stands for a failure the system has no message for, such as a cancel or a printer that
// never closed. Returning false lets callers fail and return in one statement.
bool TcpDevice::Fail(NetworkError error, int code, std::chrono::milliseconds timeout)
{
    systemText_ = code != 0 ? SystemMessageInline(static_cast<unsigned long>(code)) : std::string();
    detail_ = NetworkErrorText(address_, error, systemText_, timeout);
    return false;
}

// A reset and a closed sending side get their own wording; WaitWritten uses this for its shutdown
// and recv errors as well.
bool TcpDevice::FailSend(int code)
{
    if (code == WSAECONNRESET || code == WSAECONNABORTED)
        return Fail(NetworkError::Reset, code);
    if (code == WSAESHUTDOWN)
        return Fail(NetworkError::ClosedEarly, code);
    return Fail(NetworkError::Other, code);
}

bool TcpDevice::Open(const std::string&)
{
    // The old connection goes first, while finished_ still describes it: Close reads that flag to
    // choose between an orderly end and a reset.
    Close();
    halfClosed_ = false;
    finished_ = false;
    if (!WinsockReady())
        return Fail(NetworkError::Other, WSASYSNOTREADY);

    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    ADDRINFOW* found = nullptr;
    const std::wstring host = WideFromUtf8(address_.host);
    const std::wstring port = std::to_wstring(address_.port);
    if (const int rc = GetAddrInfoW(host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return Fail(NetworkError::HostNotFound, rc);

    // One deadline for every address the name has.
    const Clock::time_point deadline = Clock::now() + timeouts_.connect;
    int error = 0;
    SOCKET s = INVALID_SOCKET;
    for (const ADDRINFOW* ai = found; ai && s == INVALID_SOCKET; ai = ai->ai_next) {
        const int attempt = ConnectOne(*ai, deadline, timeouts_.keepWaiting, s);
        // A refusal is kept over most later errors, as it shows that a host did answer: refused,
        // then unreachable is told as refused. A time-out replaces it.
        if (error != WSAECONNREFUSED || attempt == WSAETIMEDOUT)
            error = attempt;
        // The deadline is shared, so after a time-out no time is left for further addresses.
        if (attempt == WSAETIMEDOUT || attempt == WSAECANCELLED)
            break;
    }
    FreeAddrInfoW(found);
    if (s == INVALID_SOCKET) {
        if (error == WSAECANCELLED)
            return Fail(NetworkError::Cancelled, 0);
        if (error == WSAETIMEDOUT)
            return Fail(NetworkError::ConnectTimedOut, error, timeouts_.connect);
        return Fail(error == WSAECONNREFUSED ? NetworkError::Refused : NetworkError::Other, error);
    }

    // Small writes leave at once instead of waiting to be merged.
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    socket_ = static_cast<std::intptr_t>(s);
    systemText_.clear();
    detail_.clear();
    return true;
}

void TcpDevice::Close()
{
    if (socket_ == kNoSocket)
        return;
    const SOCKET s = AsSocket(socket_);
    // Unless the printer has closed its side, the connection is reset and unsent data dropped, so
    // a broken-off job does not reach the printer looking like a complete one.
    if (!finished_) {
        const linger abort{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    }
    closesocket(s);
    socket_ = kNoSocket;
}

// Accepting nothing without failing is a normal outcome: the time ran out or the buffer was full,
// and the caller offers the same bytes again. Accepted bytes are with the system, not yet known to
// be at the printer.
WriteOutcome TcpDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (socket_ == kNoSocket) {
        Fail(NetworkError::Other, WSAENOTSOCK);
        outcome.failed = true;
        return outcome;
    }
    if (count == 0)
        return outcome;
    const SOCKET s = AsSocket(socket_);
    // Only a time-out returns here. A failed wait goes on to send, whose error then says what went
    // wrong.
    if (WaitUntil(s, true, Clock::now() + wait) == 0)
        return outcome;
    const int chunk = static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF));
    const int sent = send(s, reinterpret_cast<const char*>(data), chunk, 0);
    if (sent != SOCKET_ERROR) {
        outcome.accepted = static_cast<std::size_t>(sent);
        return outcome;
    }
    const int error = WSAGetLastError();
    if (WouldBlock(error))
        return outcome;
    FailSend(error);
    outcome.failed = true;
    return outcome;
}

long long TcpDevice::Unacknowledged() const
{
    return -1;
}

DrainResult TcpDevice::WaitWritten(std::chrono::milliseconds wait)
{
    // Tested before the socket, so a finished job still answers Done after Close.
    if (finished_)
        return DrainResult::Done;
    if (socket_ == kNoSocket) {
        Fail(NetworkError::Other, WSAENOTSOCK);
        return DrainResult::Failed;
    }
    const SOCKET s = AsSocket(socket_);
    const Clock::time_point now = Clock::now();
    // The half-close is done once, however often the caller polls. It tells the printer that the
    // stream is complete while its replies can still be read.
    if (!halfClosed_) {
        if (shutdown(s, SD_SEND) != 0) {
            FailSend(WSAGetLastError());
            return DrainResult::Failed;
        }
        halfClosed_ = true;
        lastProgress_ = now;
    }
    // Winsock does not tell how much the printer has acknowledged: the
    // time-out counts from the half-close.
    const Clock::time_point deadline = lastProgress_ + timeouts_.close;
    // The limit spans all calls, not each one. With 10 s allowed, a call made at 9.8 s waits at
    // most 0.2 s, and the next one fails.
    if (now >= deadline) {
        Fail(NetworkError::NeverClosed, 0, timeouts_.close);
        return DrainResult::Failed;
    }
    if (WaitUntil(s, false, std::min(deadline, now + wait)) == 0)
        return DrainResult::Pending;
    // Replies are read and thrown away, since the end of the printer's stream comes only after
    // them. At most 16 reads of 4096 bytes, 64 KB, are made per call, so a talkative printer
    // cannot hold the caller here.
    char scrap[4096];
    for (int reads = 0; reads < 16; ++reads) {
        const int n = recv(s, scrap, sizeof scrap, 0);
        if (n > 0)
            continue;
        if (n == 0) {
            finished_ = true;
            return DrainResult::Done;
        }
        const int error = WSAGetLastError();
        if (WouldBlock(error))
            return DrainResult::Pending;
        FailSend(error);
        return DrainResult::Failed;
    }
    return DrainResult::Pending;
}

}  // namespace quav
