/*
 * Builds a RoutedDevice from a LinuxDevice factory and a TcpDevice factory, and looks up the node
 * of a USB printer by vendor id.
 */
#include "port/system_port.h"

#include "port/linux/linux_device.h"
#include "port/linux/usb_printer_walk.h"
#include "port/routed_device.h"
#include "port/tcp_device.h"

namespace quav {

std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports, NetworkTimeouts network)
{
    return std::make_unique<RoutedDevice>(
        ports, [ports] { return std::make_unique<LinuxDevice>(ports); },
        [network](const NetworkAddress& address) { return std::make_unique<TcpDevice>(address, network); });
}

FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId)
{
    // The walk meets nothing but the usblp driver's printer nodes.
    const std::string node = ChooseUsbPrinter(CollectUsbPrinters(), usbVendorId).Node();
    // An empty node means nothing was chosen; true does not promise that the node can be opened.
    return {node, !node.empty()};
}

}  // namespace quav
