#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The few socket calls a network printer needs, one file per system
// (POSIX sockets, Winsock). The rules for using them, the same everywhere,
// live in TcpDevice.
namespace quav::socket_api {

using Handle = std::intptr_t;
inline constexpr Handle kNoSocket = -1;

// What a failed call means to the rules above it.
enum class ErrorKind {
    None,
    WouldBlock,  // nothing can be done now; try again
    InProgress,  // a connect goes on in the background
    Refused,
    // No route to the host or to its network.
    Unreachable,
    Reset,   // the peer reset the connection
    Closed,  // the connection can no longer be written (the peer went away)
    TimedOut,
    Cancelled,  // the user gave up (set by the rules above, never by the system)
    Other
};

struct Error {
    ErrorKind kind = ErrorKind::None;
    int code = 0;  // the system's own number, for its text
};

// One address a name resolved to, as the system's connect takes it.
struct Address {
    int family = 0;
    int type = 0;
    int protocol = 0;
    std::vector<unsigned char> bytes;
};

struct Resolution {
    std::vector<Address> addresses;
    std::string error;  // the system's words when there are no addresses
};

// Asks the system's resolver; may take as long as the name service does.
Resolution Resolve(const std::string& host, std::uint16_t port);

// An IPv4 address (host byte order) and port as connect takes it.
Address Ipv4Address(std::uint32_t number, std::uint16_t port);

// The address as numbers ("10.0.0.7", "fe80::1"), without its port; empty
// for a family other than IPv4 and IPv6.
std::string NumericText(const Address& address);

// A stream socket that never blocks and is not inherited by programs this
// one starts; kNoSocket with `error` set when there is none.
Handle Open(const Address& address, Error& error);
// Starts connecting: None when connected at once, InProgress while it goes on.
Error StartConnect(Handle socket, const Address& address);
// The outcome of a connect that was in progress, once the socket is writable.
Error ConnectOutcome(Handle socket);
// Sends now what the system holds back to merge with later writes (small
// writes are merged into segments otherwise). What cannot leave yet, for
// want of room at the peer, still waits for it.
void PushOut(Handle socket);

enum class Ready { Yes, No, Failed };
// Waits at most `wait` until the socket can be written (or read); a failed
// or hung-up socket reads as ready, so that the next call names the error.
Ready Wait(Handle socket, bool forWriting, std::chrono::milliseconds wait, Error& error);

// Waits at most `wait` until any of the sockets can be written, a failed
// or hung-up one counting as ready; `ready` gets one flag per socket. The
// number ready (0 when the time ran out), or -1 with `error` set.
int WaitAnyWritable(const std::vector<Handle>& sockets, std::chrono::milliseconds wait, std::vector<bool>& ready,
                    Error& error);
// How many sockets this process may have open at once, as far as the
// system tells.
std::size_t OpenSocketLimit();

// Bytes the system took (maybe fewer than offered, maybe none: WouldBlock),
// or -1 with `error` set. The system may hold them back to merge with later
// writes until PushOut.
long long Send(Handle socket, const std::uint8_t* data, std::size_t count, Error& error);
// Bytes that arrived, 0 when the peer has closed its side, or -1 with
// `error` set (WouldBlock when nothing is there yet).
long long Receive(Handle socket, std::uint8_t* buffer, std::size_t count, Error& error);
// Ends our side of the stream: the peer reads the end after the data.
bool ShutdownSending(Handle socket, Error& error);
// Bytes handed to the system that the peer has not acknowledged; empty
// where the system cannot tell.
std::optional<std::uint64_t> Unacknowledged(Handle socket);

// Whether the peer still answers what the system sends it. A printer that
// takes nothing (out of labels, busy) still acknowledges what it holds and
// answers the probes of its closed window; one that went away (power, a
// cable, a firewall that drops) answers nothing while the system sends again.
enum class PeerAnswer { Unknown, Answering, Silent };
PeerAnswer Answering(Handle socket);
// Closes the socket; `reset` drops whatever is still queued and tells the
// peer the stream was cut.
void Close(Handle socket, bool reset);

// The system's own words for an error.
std::string ErrorText(const Error& error);

}  // namespace quav::socket_api
