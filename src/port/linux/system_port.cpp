#include "port/system_port.h"

#include "port/linux/linux_device.h"
#include "port/linux/usb_printer_walk.h"

namespace quav {

std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports)
{
    return std::make_unique<LinuxDevice>(ports);
}

std::string FindSystemUsbPrinter(const std::string& usbVendorId)
{
    return ChooseUsbPrinter(CollectUsbPrinters(), usbVendorId, NodeWritable).Node();
}

}  // namespace quav
