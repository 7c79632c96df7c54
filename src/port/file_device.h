#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "port/os_device.h"

namespace quav {

// A port that writes the printer's stream into a file, created or truncated
// when the port opens: a dry run that keeps every byte. A pipe or FIFO works
// too; one with no reader yet is waited for as a printer that is not ready,
// one whose reader stops reading holds the send back like a printer that
// takes no data, and one whose reader went away fails the send. A disk, a
// folder or a link planted in a shared folder is refused.
class FileDevice : public OsDevice {
public:
    explicit FileDevice(std::filesystem::path path);

    bool Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0 || file_ != nullptr; }
    void PrepareEventsAndTimeouts() override {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    DrainResult WaitWritten(std::chrono::milliseconds) override { return DrainResult::Done; }
    bool GetLineSettings(LineSettings& settings) override;
    bool SetLineSettings(const LineSettings& settings) override;
    ModemStatus ReadModemStatus() override;
    std::string SystemErrorText() const override;
    std::string LastErrorDetail() const override;
    DeviceError LastErrorKind() const override { return kind_; }

private:
    std::filesystem::path path_;
    // Each system's implementation uses one of the two.
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    int lastError_ = 0;
    DeviceError kind_ = DeviceError::None;
    std::string refusal_;  // why the path was refused, when it was
};

}  // namespace quav
