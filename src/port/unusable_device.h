#pragma once

#include <string>
#include <utility>

#include "port/os_device.h"

namespace quav {

// Stands for a path that is no printer connection: opening it fails with the
// reason, so the action that tried tells it in its own words.
class UnusableDevice : public OsDevice {
public:
    UnusableDevice(std::string reason, DeviceError kind) : reason_(std::move(reason)), kind_(kind) {}

    bool Open(const std::string&) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t*, std::size_t, std::chrono::milliseconds) override { return {0, true}; }
    DrainResult WaitWritten(std::chrono::milliseconds) override { return DrainResult::Failed; }
    bool GetLineSettings(LineSettings&) override { return false; }
    bool SetLineSettings(const LineSettings&) override { return false; }
    ModemStatus ReadModemStatus() override { return {}; }
    std::string SystemErrorText() const override { return reason_; }
    std::string LastErrorDetail() const override { return reason_; }
    DeviceError LastErrorKind() const override { return kind_; }

private:
    std::string reason_;
    DeviceError kind_;
};

}  // namespace quav
