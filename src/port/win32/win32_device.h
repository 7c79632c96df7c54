#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/os_device.h"

namespace quav {

// A printer connection on Windows: a serial or parallel port or a USB printer
// interface path, opened with CreateFileA. Writes are overlapped so that none
// blocks longer than asked; a write the device has not finished stays
// in flight, and the next offer of the same bytes waits for it instead of
// sending them again, so the device sees exactly one write per offer.
class Win32Device : public OsDevice {
public:
    // `ports` maps connection names ("COM1", "LPT1") to Windows device names;
    // any other name is opened as it stands.
    explicit Win32Device(std::map<std::string, std::string> ports);
    ~Win32Device() override;
    Win32Device(const Win32Device&) = delete;
    Win32Device& operator=(const Win32Device&) = delete;

    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return handle_ != nullptr; }
    void PrepareEventsAndTimeouts() override;
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    DrainResult WaitWritten(std::chrono::milliseconds wait) override;
    bool GetLineSettings(LineSettings& settings) override;
    bool SetLineSettings(const LineSettings& settings) override;
    ModemStatus ReadModemStatus() override;
    std::string SystemErrorText() const override;
    std::string LastErrorDetail() const override;
    DeviceError LastErrorKind() const override;

    // The name given to CreateFileA for the open (or last tried) connection.
    const std::string& DeviceName() const { return device_; }

private:
    // Notes the calling thread's last error against the device; returns false.
    bool Fail(unsigned long error);
    std::string Who() const;
    WriteOutcome FinishPending(std::size_t offered, std::chrono::milliseconds wait);
    void AbandonPending();

    std::map<std::string, std::string> ports_;
    void* handle_ = nullptr;  // HANDLE; null when closed
    void* event_ = nullptr;   // the overlapped write's event
    std::string name_;        // as the port object named it
    std::string device_;      // as CreateFileA was given it
    unsigned long lastError_ = 0;
    std::string lastDetail_;

    // The write in flight: a copy of its bytes, which the system reads until
    // it completes, and where it started in the stream.
    struct Pending;
    Pending* pending_ = nullptr;
    std::uint64_t offset_ = 0;
};

}  // namespace quav
