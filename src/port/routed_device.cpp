#include "port/routed_device.h"

namespace quav {

RoutedDevice::RoutedDevice(std::map<std::string, std::string> ports, NodeDeviceFactory makeNodeDevice,
                           NetworkDeviceFactory makeNetworkDevice) :
    ports_(std::move(ports)),
    makeNetworkDevice_(std::move(makeNetworkDevice)),
    nodeDevice_(makeNodeDevice()),
    active_(nodeDevice_.get())
{}

bool RoutedDevice::Open(const std::string& name)
{
    active_->Close();
    addressError_.clear();
    const auto mapped = ports_.find(name);
    const std::string& target = mapped != ports_.end() ? mapped->second : name;
    if (!IsNetworkPort(target)) {
        active_ = nodeDevice_.get();
        return active_->Open(name);
    }
    std::string error;
    const auto address = ParseNetworkAddress(target, error);
    if (!address) {
        addressError_ = name + ": " + error;
        return false;
    }
    networkDevice_ = makeNetworkDevice_(*address);
    active_ = networkDevice_.get();
    return active_->Open(target);
}

std::string RoutedDevice::SystemErrorText() const
{
    return addressError_.empty() ? active_->SystemErrorText() : std::string();
}

std::string RoutedDevice::LastErrorDetail() const
{
    return addressError_.empty() ? active_->LastErrorDetail() : addressError_;
}

}  // namespace quav
