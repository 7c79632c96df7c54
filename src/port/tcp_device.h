#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "port/network_address.h"
#include "port/network_errors.h"
#include "port/os_device.h"

namespace quav {

// A network printer that takes raw print data on a TCP port. Every write is
// handed to the socket whole and sent at once (no coalescing of small
// writes), so the printer sees the same stream and pauses as on a cable. The
// end of the data is a half-close; the send has succeeded only once the
// printer has closed its side too. A connection closed before that is reset,
// so the printer can tell an unfinished stream from a whole one.
// One implementation per system: POSIX sockets or Winsock.
class TcpDevice : public OsDevice {
public:
    TcpDevice(NetworkAddress address, NetworkTimeouts timeouts);
    ~TcpDevice() override;
    TcpDevice(const TcpDevice&) = delete;
    TcpDevice& operator=(const TcpDevice&) = delete;

    // Connects to the address given at construction; the name is not used.
    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return socket_ != kNoSocket; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    // Half-closes the connection once, then waits for the printer to close
    // its side; Failed when it resets, or keeps it open past the close time-out.
    DrainResult WaitWritten(std::chrono::milliseconds wait) override;
    // A network connection has no serial line: there is nothing to set, and
    // TCP itself holds data back while the printer is not taking it.
    bool GetLineSettings(LineSettings&) override { return true; }
    bool SetLineSettings(const LineSettings&) override { return true; }
    ModemStatus ReadModemStatus() override { return {ModemStatus::Result::Read, true}; }
    bool IsUsbDevicePath(const std::string&) const override { return false; }
    std::string SystemErrorText() const override { return systemText_; }
    std::string LastErrorDetail() const override { return detail_; }

    const NetworkAddress& Address() const { return address_; }

private:
    static constexpr std::intptr_t kNoSocket = -1;

    bool Fail(NetworkError error, int code, std::chrono::milliseconds timeout = {});
    bool FailSend(int code);
    // Bytes handed to the socket that the printer has not acknowledged yet;
    // negative where the system cannot tell.
    long long Unacknowledged() const;

    NetworkAddress address_;
    NetworkTimeouts timeouts_;
    std::intptr_t socket_ = kNoSocket;
    bool halfClosed_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point lastProgress_;
    long long lastUnacknowledged_ = -1;
    std::string systemText_;
    std::string detail_;
};

}  // namespace quav
