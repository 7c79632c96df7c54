#pragma once

#include <chrono>
#include <map>
#include <string>

#include "discovery/device_path.h"
#include "port/os_device.h"

namespace quav {

// A printer connection on Linux: a serial terminal, a parallel printer port
// or a USB printer node, opened non-blocking and exclusively.
class LinuxDevice : public OsDevice {
public:
    // `ports` maps connection names ("COM1", "LPT1") to device nodes; any other
    // name is taken as a path.
    explicit LinuxDevice(std::map<std::string, std::string> ports);
    ~LinuxDevice() override;
    LinuxDevice(const LinuxDevice&) = delete;
    LinuxDevice& operator=(const LinuxDevice&) = delete;

    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    bool GetLineSettings(LineSettings& settings) override;
    bool SetLineSettings(const LineSettings& settings) override;
    ModemStatus ReadModemStatus() override;
    std::string SystemErrorText() const override;
    std::string LastErrorDetail() const override;
    DeviceError LastErrorKind() const override;
    std::optional<std::uint64_t> QueuedBytes() const override;
    void DiscardQueued() override;

    DrainResult WaitWritten(std::chrono::milliseconds wait) override;

    // The node of the open (or last tried) connection and what kind it is.
    const std::string& Node() const { return node_; }
    DeviceKind Kind() const { return kind_; }

private:
    std::string NodeFor(const std::string& name) const;
    bool Fail(int error, std::string detail);

    std::map<std::string, std::string> ports_;
    int fd_ = -1;
    std::string node_;
    DeviceKind kind_ = DeviceKind::Unknown;
    bool terminal_ = false;
    bool emptyBeforeWrite_ = false;   // a plain file, emptied at the first write
    bool notAPort_ = false;           // the last open was refused: no printer connection
    bool waitingForReader_ = false;   // the last open found a FIFO with no reader
    std::optional<std::uint64_t> lastQueued_;
    int lastError_ = 0;
    std::string detail_;
};

}  // namespace quav
