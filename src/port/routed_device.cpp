#include "port/routed_device.h"

namespace quav {

RoutedDevice::RoutedDevice(std::map<std::string, std::string> ports, NodeDeviceFactory makeNodeDevice,
                           NetworkDeviceFactory makeNetworkDevice) :
    ports_(std::move(ports)),
    makeNetworkDevice_(std::move(makeNetworkDevice)),
    nodeDevice_(makeNodeDevice()),
    active_(nodeDevice_.get())
{}

bool RoutedDevice::OpenConnection(const std::string& name, ConnectionType type)
{
    active_->Close();
    addressError_.clear();
    const auto mapped = ports_.find(name);
    const std::string& target = mapped != ports_.end() ? mapped->second : name;
    name_ = name;
    target_ = target;
    if (type != ConnectionType::Network) {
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
    if (!addressError_.empty())
        return addressError_;
    // With "LPT1" mapped to "tcp:HOST:9100", "tcp:HOST:9100: refused" becomes "LPT1
    // (tcp:HOST:9100): refused".
    std::string detail = active_->LastErrorDetail();
    // A network printer opened by its name is named so, its address after it.
    if (active_ == networkDevice_.get() && name_ != target_ && detail.rfind(target_ + ": ", 0) == 0)
        detail = name_ + " (" + target_ + ")" + detail.substr(target_.size());
    return detail;
}

}  // namespace quav
