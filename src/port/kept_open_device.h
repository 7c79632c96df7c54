#pragma once

#include <memory>
#include <string>
#include <utility>

#include "port/os_device.h"

namespace quav {

// One device that every action of a run opens in turn: the first action's
// open opens it, later ones find it open and write on, and no action closes
// it; its owner does, once the last action is done. A file written so holds
// every action's stream in order, as one printer would receive them over a
// connection opened for each.
class KeptOpenDevice : public OsDevice {
public:
    explicit KeptOpenDevice(std::shared_ptr<OsDevice> device) : device_(std::move(device)) {}

    bool Open(const std::string& name) override { return device_->IsOpen() || device_->Open(name); }
    bool OpenConnection(const std::string& name, ConnectionType type) override
    {
        return device_->IsOpen() || device_->OpenConnection(name, type);
    }
    void Close() override {}
    bool IsOpen() const override { return device_->IsOpen(); }
    void PrepareEventsAndTimeouts() override { device_->PrepareEventsAndTimeouts(); }
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override
    {
        return device_->WriteSome(data, count, wait);
    }
    DrainResult WaitWritten(std::chrono::milliseconds wait) override { return device_->WaitWritten(wait); }
    void PushOut() override { device_->PushOut(); }
    bool StillTaking() override { return device_->StillTaking(); }
    bool GetLineSettings(LineSettings& settings) override { return device_->GetLineSettings(settings); }
    bool SetLineSettings(const LineSettings& settings) override { return device_->SetLineSettings(settings); }
    ModemStatus ReadModemStatus() override { return device_->ReadModemStatus(); }
    std::string SystemErrorText() const override { return device_->SystemErrorText(); }
    std::string LastErrorDetail() const override { return device_->LastErrorDetail(); }
    DeviceError LastErrorKind() const override { return device_->LastErrorKind(); }
    std::optional<NetworkError> LastNetworkError() const override { return device_->LastNetworkError(); }
    std::optional<std::uint64_t> QueuedBytes() const override { return device_->QueuedBytes(); }
    void DiscardQueued() override { device_->DiscardQueued(); }

private:
    std::shared_ptr<OsDevice> device_;
};

}  // namespace quav
