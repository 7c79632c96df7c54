#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/network_address.h"
#include "net/network_errors.h"
#include "net/network_timeouts.h"
#include "net/socket_api.h"
#include "port/os_device.h"

namespace quav {

// A network printer that takes raw print data on a TCP port. Each write is
// handed to the socket whole, and the system merges small writes into full
// segments; what precedes each pause of the protocol, and the last bytes, are
// pushed out at once, so the printer sees the same stream and pauses as on a
// cable. The end of the data is a half-close; the send has succeeded only
// once the printer has closed its side too, after ours. A printer that closes
// its side before ours has not taken everything; a connection closed before
// the end is reset, so the printer can tell an unfinished stream from a whole
// one. The same rules on every system, over the system's socket calls.
class TcpDevice : public OsDevice {
public:
    // Finds the addresses of a name. The system's resolver by default; for a
    // name (not an address written as numbers) it runs on a thread of its own,
    // so that the connect time-out and a stop end the wait even when the name
    // service never answers.
    using Resolver = std::function<socket_api::Resolution(const std::string& host, std::uint16_t port)>;
    // When the printer was last asked whether it closed its side goes by
    // this clock; the steady clock by default.
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

    // Whether the printer closed its side is asked at most this often while
    // writing (the question costs as much as a write), and again before a
    // file's last bytes and before the half-close.
    static constexpr std::chrono::milliseconds kPeerCheckEvery{100};
    // The clock that times the question is itself read only every this many
    // writes, and after any write the system made wait: a fast stream of
    // packages would otherwise read it for every one of them.
    static constexpr int kWritesPerClockRead = 16;

    TcpDevice(NetworkAddress address, NetworkTimeouts timeouts, Resolver resolver = {}, TimeSource clock = {});
    ~TcpDevice() override;
    TcpDevice(const TcpDevice&) = delete;
    TcpDevice& operator=(const TcpDevice&) = delete;

    // Connects to the address given at construction; the name is not used.
    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return socket_ != socket_api::kNoSocket; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    // Half-closes the connection once, then waits for the printer to close
    // its side; Failed when it resets, or keeps it open past the close
    // time-out counted from the last data it acknowledged.
    DrainResult WaitWritten(std::chrono::milliseconds wait) override;
    void PushOut() override;
    bool StillTaking() override;
    // A network connection has no serial line: there is nothing to set, and
    // TCP itself holds data back while the printer is not taking it.
    bool GetLineSettings(LineSettings&) override { return true; }
    bool SetLineSettings(const LineSettings&) override { return true; }
    ModemStatus ReadModemStatus() override { return {ModemStatus::Result::Read, true}; }
    std::string SystemErrorText() const override { return systemText_; }
    std::string LastErrorDetail() const override { return detail_; }
    std::optional<NetworkError> LastNetworkError() const override { return error_; }
    std::optional<std::uint64_t> QueuedBytes() const override;
    // From what the system sends again and the printer never answers. No
    // system time-out of ours cuts the connection sooner: one would also end
    // a printer that only stopped reading, whose closed window the system
    // probes for as long as it answers; keepalive is not set either, as it
    // never fires while data waits to be taken.
    bool StoppedAnswering() override;
    std::string ConnectedAddress() const override { return IsOpen() ? connectedTo_ : std::string(); }

    const NetworkAddress& Address() const { return address_; }

private:
    enum class Peer { Open, Closed, Failed };

    bool Fail(NetworkError error, const socket_api::Error& cause = {}, std::chrono::milliseconds timeout = {});
    bool FailSocket(const socket_api::Error& cause);
    std::optional<socket_api::Resolution> Lookup();
    bool Connect(const socket_api::Resolution& resolution);
    // Reads (and drops) what the printer sent: whether it has closed its side.
    Peer CheckPeer();
    // CheckPeer with the failure set; false once the printer takes no more.
    bool PeerStillTaking();
    // Whether a write is to ask the printer first, by the clock read as
    // rarely as kWritesPerClockRead allows.
    bool PeerCheckDue();

    NetworkAddress address_;
    NetworkTimeouts timeouts_;
    Resolver resolver_;
    TimeSource clock_;
    std::optional<std::chrono::steady_clock::time_point> peerChecked_;
    int writesBeforeClock_ = 0;
    socket_api::Handle socket_ = socket_api::kNoSocket;
    std::string connectedTo_;  // the address of the resolution the connect took
    bool halfClosed_ = false;
    bool finished_ = false;
    bool reset_ = false;  // the printer reset the connection
    std::chrono::steady_clock::time_point lastProgress_;
    std::optional<std::uint64_t> lastUnacknowledged_;
    std::optional<NetworkError> error_;
    std::string systemText_;
    std::string detail_;
};

}  // namespace quav
