/*
 * Builds a RoutedDevice from two factories, one for LinuxDevice and one for TcpDevice; both
 * capture by value, so they can outlive this call's arguments.
 */
#include "port/system_device.h"

#include "port/linux/linux_device.h"
#include "port/routed_device.h"
#include "port/tcp_device.h"

namespace quav {

std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports, NetworkTimeouts network)
{
    return std::make_unique<RoutedDevice>(
        ports, [ports] { return std::make_unique<LinuxDevice>(ports); },
        [network](const NetworkAddress& address) { return std::make_unique<TcpDevice>(address, network); });
}

}  // namespace quav
