#include "net/socket_api.h"

// Winsock's select takes at most FD_SETSIZE sockets, 64 unless set before
// its header: a scan waits on hundreds at once.
#define FD_SETSIZE 1024
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "net/tcp_info_reading.h"
#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav::socket_api {
namespace {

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

SOCKET AsSocket(Handle socket)
{
    return static_cast<SOCKET>(socket);
}

Error ErrorOf(int code)
{
    switch (code) {
    case 0:
        return {};
    case WSAEWOULDBLOCK:
    case WSAEINTR:
        return {ErrorKind::WouldBlock, code};
    case WSAEINPROGRESS:
        return {ErrorKind::InProgress, code};
    case WSAECONNREFUSED:
        return {ErrorKind::Refused, code};
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
        return {ErrorKind::Unreachable, code};
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return {ErrorKind::Reset, code};
    case WSAESHUTDOWN:
        return {ErrorKind::Closed, code};
    case WSAETIMEDOUT:
        return {ErrorKind::TimedOut, code};
    default:
        return {ErrorKind::Other, code};
    }
}

Error LastError()
{
    return ErrorOf(WSAGetLastError());
}

// What Windows 10 1703 and later tell of a connection (version 0 of the
// answer), as documented; the headers declare it only for builds aimed at
// that version and later, and this one runs on older systems too.
constexpr DWORD kTcpInfoRequest = _WSAIORW(IOC_VENDOR, 39);
struct TcpInfoV0 {
    ULONG state;
    ULONG mss;
    ULONG64 connectionTimeMs;
    BOOLEAN timestampsEnabled;
    ULONG rttUs;
    ULONG minRttUs;
    ULONG bytesInFlight;
    ULONG cwnd;
    ULONG sndWnd;
    ULONG rcvWnd;
    ULONG rcvBuf;
    ULONG64 bytesOut;
    ULONG64 bytesIn;
    ULONG bytesReordered;
    ULONG bytesRetrans;
    ULONG fastRetrans;
    ULONG dupAcksIn;
    ULONG timeoutEpisodes;
    UCHAR synRetrans;
};

// Empty where the system does not answer (before Windows 10 1703, Wine).
std::optional<TcpCounts> AskTcpCounts(Handle socket)
{
    DWORD version = 0;
    TcpInfoV0 info{};
    DWORD size = 0;
    if (WSAIoctl(AsSocket(socket), kTcpInfoRequest, &version, sizeof version, &info, sizeof info, &size, nullptr,
                 nullptr) != 0 ||
        size < offsetof(TcpInfoV0, synRetrans) + sizeof info.synRetrans)
        return std::nullopt;
    TcpCounts counts;
    counts.state = static_cast<TcpState>(info.state);
    counts.segmentSize = info.mss;
    counts.bytesInFlight = info.bytesInFlight;
    counts.bytesOut = info.bytesOut;
    counts.bytesIn = info.bytesIn;
    counts.bytesRetransmitted = info.bytesRetrans;
    counts.timeoutEpisodes = info.timeoutEpisodes;
    return counts;
}

// Each connection's watch lives from its first look until it is closed.
std::mutex watchesLock;
std::unordered_map<Handle, AnswerWatch> watches;

}  // namespace

Resolution Resolve(const std::string& host, std::uint16_t port)
{
    Resolution resolution;
    if (!WinsockReady()) {
        resolution.error = SystemMessageInline(WSASYSNOTREADY);
        return resolution;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    ADDRINFOW* found = nullptr;
    const std::wstring wideHost = WideFromUtf8(host);
    const std::wstring service = std::to_wstring(port);
    if (const int rc = GetAddrInfoW(wideHost.c_str(), service.c_str(), &hints, &found); rc != 0) {
        resolution.error = SystemMessageInline(static_cast<unsigned long>(rc));
        return resolution;
    }
    for (const ADDRINFOW* ai = found; ai; ai = ai->ai_next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(ai->ai_addr);
        resolution.addresses.push_back(
            {ai->ai_family, ai->ai_socktype, ai->ai_protocol, {bytes, bytes + ai->ai_addrlen}});
    }
    FreeAddrInfoW(found);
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
    if (!WinsockReady()) {
        error = ErrorOf(WSASYSNOTREADY);
        return kNoSocket;
    }
    // WSA_FLAG_NO_HANDLE_INHERIT: not inherited by programs this one starts.
    const SOCKET s =
        WSASocketW(address.family, address.type, address.protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        error = LastError();
        return kNoSocket;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<Handle>(s);
}

Error StartConnect(Handle socket, const Address& address)
{
    const auto* sa = reinterpret_cast<const sockaddr*>(address.bytes.data());
    if (connect(AsSocket(socket), sa, static_cast<int>(address.bytes.size())) == 0)
        return {};
    const Error error = LastError();
    // A connect that goes on in the background says "would block" here.
    return error.kind == ErrorKind::WouldBlock ? Error{ErrorKind::InProgress, error.code} : error;
}

Error ConnectOutcome(Handle socket)
{
    int code = 0;
    int length = sizeof code;
    if (getsockopt(AsSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length) != 0)
        return LastError();
    return ErrorOf(code);
}

void PushOut(Handle socket)
{
    // TCP_NODELAY on sends what Nagle's rule holds back; off again, later
    // writes are merged into full segments as before.
    const BOOL on = TRUE;
    const BOOL off = FALSE;
    setsockopt(AsSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(AsSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&off), sizeof off);
}

Ready Wait(Handle socket, bool forWriting, std::chrono::milliseconds wait, Error& error)
{
    const SOCKET s = AsSocket(socket);
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    const long long us = std::max<long long>(0, wait.count()) * 1000;
    timeval tv{};
    tv.tv_sec = static_cast<long>(std::min<long long>(us / 1000000, 1 << 30));
    tv.tv_usec = static_cast<long>(us % 1000000);
    const int n = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &tv);
    if (n == SOCKET_ERROR) {
        error = LastError();
        return Ready::Failed;
    }
    return n > 0 ? Ready::Yes : Ready::No;
}

int WaitAnyWritable(const std::vector<Handle>& sockets, std::chrono::milliseconds wait, std::vector<bool>& ready,
                    Error& error)
{
    // select, not WSAPoll: WSAPoll did not report a failed connect before
    // Windows 10 2004, and a refused address would wait out the time-out.
    // A connect that failed shows in the exception set.
    ready.assign(sockets.size(), false);
    if (sockets.size() > FD_SETSIZE) {
        error = ErrorOf(WSAEINVAL);
        return -1;
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const Handle socket : sockets) {
        FD_SET(AsSocket(socket), &writable);
        FD_SET(AsSocket(socket), &failed);
    }
    const long long us = std::max<long long>(0, wait.count()) * 1000;
    timeval tv{};
    tv.tv_sec = static_cast<long>(std::min<long long>(us / 1000000, 1 << 30));
    tv.tv_usec = static_cast<long>(us % 1000000);
    if (sockets.empty()) {
        Sleep(static_cast<DWORD>(us / 1000));  // select refuses empty sets
        return 0;
    }
    const int n = select(0, nullptr, &writable, &failed, &tv);
    if (n == SOCKET_ERROR) {
        error = LastError();
        return -1;
    }
    int count = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        ready[i] = FD_ISSET(AsSocket(sockets[i]), &writable) || FD_ISSET(AsSocket(sockets[i]), &failed);
        count += ready[i] ? 1 : 0;
    }
    return count;
}

std::size_t OpenSocketLimit()
{
    // Sockets are limited by memory alone; one wait takes FD_SETSIZE of them.
    return FD_SETSIZE;
}

long long Send(Handle socket, const std::uint8_t* data, std::size_t count, Error& error)
{
    const int chunk = static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF));
    const int sent = send(AsSocket(socket), reinterpret_cast<const char*>(data), chunk, 0);
    if (sent != SOCKET_ERROR)
        return sent;
    error = LastError();
    return -1;
}

long long Receive(Handle socket, std::uint8_t* buffer, std::size_t count, Error& error)
{
    const int chunk = static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF));
    const int got = recv(AsSocket(socket), reinterpret_cast<char*>(buffer), chunk, 0);
    if (got != SOCKET_ERROR)
        return got;
    error = LastError();
    return -1;
}

bool ShutdownSending(Handle socket, Error& error)
{
    if (shutdown(AsSocket(socket), SD_SEND) == 0)
        return true;
    error = LastError();
    return false;
}

std::optional<std::uint64_t> Unacknowledged(Handle socket)
{
    const std::optional<TcpCounts> counts = AskTcpCounts(socket);
    if (!counts)
        return std::nullopt;
    return HeldBytes(*counts);
}

PeerAnswer Answering(Handle socket)
{
    const std::optional<TcpCounts> counts = AskTcpCounts(socket);
    if (!counts)
        return PeerAnswer::Unknown;
    const std::lock_guard<std::mutex> hold(watchesLock);
    return watches[socket].Judge(*counts);
}

void Close(Handle socket, bool reset)
{
    {
        const std::lock_guard<std::mutex> hold(watchesLock);
        watches.erase(socket);
    }
    const SOCKET s = AsSocket(socket);
    if (reset) {
        const linger abort{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    }
    closesocket(s);
}

std::string ErrorText(const Error& error)
{
    return error.code != 0 ? SystemMessageInline(static_cast<unsigned long>(error.code)) : std::string();
}

}  // namespace quav::socket_api
