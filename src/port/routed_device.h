#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/network_address.h"
#include "port/os_device.h"

namespace quav {

// Opens a connection on the device of its kind: a network printer at the
// address its name is mapped to (or that it is), any other connection on the
// device for this system's nodes. Every other call goes to the device that
// was opened last.
class RoutedDevice : public OsDevice {
public:
    using NodeDeviceFactory = std::function<std::unique_ptr<OsDevice>()>;
    using NetworkDeviceFactory = std::function<std::unique_ptr<OsDevice>(const NetworkAddress&)>;

    RoutedDevice(std::map<std::string, std::string> ports, NodeDeviceFactory makeNodeDevice,
                 NetworkDeviceFactory makeNetworkDevice);

    // A name alone is one of this system's nodes.
    bool Open(const std::string& name) override { return OpenConnection(name, ConnectionType::Serial); }
    bool OpenConnection(const std::string& name, ConnectionType type) override;
    void Close() override { active_->Close(); }
    bool IsOpen() const override { return active_->IsOpen(); }
    void PrepareEventsAndTimeouts() override { active_->PrepareEventsAndTimeouts(); }
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override
    {
        return active_->WriteSome(data, count, wait);
    }
    DrainResult WaitWritten(std::chrono::milliseconds wait) override { return active_->WaitWritten(wait); }
    void PushOut() override { active_->PushOut(); }
    bool StillTaking() override { return active_->StillTaking(); }
    std::optional<std::uint64_t> QueuedBytes() const override { return active_->QueuedBytes(); }
    bool StoppedAnswering() override { return active_->StoppedAnswering(); }
    void DiscardQueued() override { active_->DiscardQueued(); }
    bool GetLineSettings(LineSettings& settings) override { return active_->GetLineSettings(settings); }
    bool SetLineSettings(const LineSettings& settings) override { return active_->SetLineSettings(settings); }
    ModemStatus ReadModemStatus() override { return active_->ReadModemStatus(); }
    std::string SystemErrorText() const override;
    std::string LastErrorDetail() const override;
    DeviceError LastErrorKind() const override
    {
        return addressError_.empty() ? active_->LastErrorKind() : DeviceError::Other;
    }
    std::optional<NetworkError> LastNetworkError() const override
    {
        return addressError_.empty() ? active_->LastNetworkError() : std::nullopt;
    }
    std::string ConnectedAddress() const override { return active_->ConnectedAddress(); }

private:
    std::map<std::string, std::string> ports_;
    NetworkDeviceFactory makeNetworkDevice_;
    std::unique_ptr<OsDevice> nodeDevice_;
    std::unique_ptr<OsDevice> networkDevice_;
    OsDevice* active_ = nullptr;
    std::string addressError_;  // a mapped address that cannot be read
    std::string name_;          // the connection last opened, and what it is mapped to
    std::string target_;
};

}  // namespace quav
