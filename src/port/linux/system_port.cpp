#include "port/system_port.h"

#include "port/file_device.h"

namespace quav {

// Placeholder until the terminal and printer back end lands.
std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>&)
{
    return std::make_unique<FileDevice>("/nonexistent/port");
}

DeviceKind ClassifyDevicePath(const std::string&)
{
    return DeviceKind::Unknown;
}

std::string FindSystemUsbPrinter(const std::string&)
{
    return {};
}

}  // namespace quav
