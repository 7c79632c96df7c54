#include "port/system_port.h"

#include <algorithm>
#include <cctype>

#include "port/registry_serial_walk.h"
#include "port/registry_usb_walk.h"
#include "port/routed_device.h"
#include "port/tcp_device.h"
#include "port/win32/device_names.h"
#include "port/win32/win32_device.h"
#include "registry/win32/win32_registry.h"

namespace quav {

std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports, NetworkTimeouts network)
{
    // Both factories hold their own copies of the settings, so they stay usable after this
    // function has returned.
    return std::make_unique<RoutedDevice>(
        ports, [ports] { return std::make_unique<Win32Device>(ports); },
        [network](const NetworkAddress& address) { return std::make_unique<TcpDevice>(address, network); });
}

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

// Brings different spellings of one device to the same text for comparing: "\\.\com12" and "COM12"
// both give "COM12". A "\\?\" prefix is kept.
std::string DeviceIdentity(const std::string& path)
{
    std::string identity = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    std::transform(identity.begin(), identity.end(), identity.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return identity;
}

FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId)
{
    return FindUsbPrinterInRegistry(Win32Registry(), usbVendorId);
}

std::vector<SerialPortInfo> ListSystemSerialPorts()
{
    return ListSerialPortsInRegistry(Win32Registry());
}

}  // namespace quav
