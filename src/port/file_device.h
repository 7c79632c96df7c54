#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "port/os_device.h"

namespace quav {

// A port that writes the printer's stream into a file, created or truncated
// when the port opens: a dry run that keeps every byte.
class FileDevice : public OsDevice {
public:
    explicit FileDevice(std::filesystem::path path);

    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return file_ != nullptr; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    DrainResult WaitWritten(std::chrono::milliseconds) override { return DrainResult::Done; }
    bool GetLineSettings(LineSettings& settings) override;
    bool SetLineSettings(const LineSettings& settings) override;
    ModemStatus ReadModemStatus() override;
    bool IsUsbDevicePath(const std::string& name) const override;
    std::string SystemErrorText() const override;
    std::string LastErrorDetail() const override;
    DeviceError LastErrorKind() const override { return DeviceErrorFromErrno(lastError_); }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    int lastError_ = 0;
};

}  // namespace quav
