#include "discovery/device_path.h"

#include <algorithm>
#include <cctype>

#include "discovery/port_number.h"

namespace quav {

DeviceKind ClassifyDevicePath(const std::string& path)
{
    // Windows names its devices by kind; the name is all there is to go by
    // without opening the device.
    if (PortNumberOf(path, "COM") > 0)
        return DeviceKind::Serial;
    if (PortNumberOf(path, "LPT") > 0)
        return DeviceKind::Parallel;
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.rfind("\\\\?\\USB#", 0) == 0)
        return DeviceKind::UsbPrinter;
    return DeviceKind::Unknown;
}

std::string DeviceIdentity(const std::string& path)
{
    std::string identity = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    std::transform(identity.begin(), identity.end(), identity.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return identity;
}

}  // namespace quav
