/*
 * Walks the udev database for USB printers in two passes that do not overlap: one starts from the
 * printer nodes and climbs to the USB device, the other starts from the USB interfaces and keeps
 * printer ones with no node below them. Both fill the ids and description through Describe. If
 * udev cannot be opened, both return an empty list.
 */
#include "discovery/linux/usb_printer_walk.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "discovery/linux/printer_description.h"
#include "discovery/linux/udev_handles.h"

namespace quav {

using namespace linux_udev;

namespace {

// sysfs gives the class as two hexadecimal digits in text, so it is compared as a string.
constexpr const char* kPrinterInterfaceClass = "07";

int PrinterNumber(const char* sysname)
{
    // "lp12" -> 12; anything else sorts last.
    if (!sysname || std::strncmp(sysname, "lp", 2) != 0 || sysname[2] == '\0')
        return 1 << 30;
    char* end = nullptr;
    // A trailing letter, as in "lp1x", stops the parse before the end and is refused. A number too
    // long for a long comes back as its limit, which the range test refuses too.
    const long n = std::strtol(sysname + 2, &end, 10);
    return (*end == '\0' && n >= 0 && n < (1 << 30)) ? static_cast<int>(n) : 1 << 30;
}

// The ids and description of a USB device and its printer interface, found
// above `below` (the printer node, or the interface itself); either may be
// missing.
UsbPrinterCandidate Describe(udev_device* below, udev_device* interface)
{
    // Parents belong to `below` and are released with it.
    udev_device* device = udev_device_get_parent_with_subsystem_devtype(below, "usb", "usb_device");
    UsbPrinterCandidate printer;
    printer.vendorId = SysAttr(device, "idVendor");
    printer.productId = SysAttr(device, "idProduct");
    printer.description = PrinterDescription(SysAttr(device, "product"), SysAttr(interface, "ieee1284_id"));
    return printer;
}

bool HasPrinterNode(udev* u, udev_device* interface)
{
    UdevEnumerate e(udev_enumerate_new(u));
    if (!e)
        return true;  // cannot tell: say nothing rather than something wrong
    // Limits the search to what hangs below this interface, so that another printer's node does
    // not count as this one's.
    udev_enumerate_add_match_parent(e.get(), interface);
    udev_enumerate_add_match_subsystem(e.get(), "usbmisc");
    udev_enumerate_scan_devices(e.get());
    return udev_enumerate_get_list_entry(e.get()) != nullptr;
}

}  // namespace

std::vector<UsbPrinterCandidate> CollectUsbPrinters()
{
    std::vector<UsbPrinterCandidate> printers;
    Udev u(udev_new());
    ForEachDevice(
        u.get(),
        [](udev_enumerate* e) {
            udev_enumerate_add_match_subsystem(e, "usbmisc");
            udev_enumerate_add_match_sysname(e, "lp*");
        },
        [&](udev_device* lp) {
            const char* devnode = udev_device_get_devnode(lp);
            if (!devnode)
                return;
            UsbPrinterCandidate printer =
                Describe(lp, udev_device_get_parent_with_subsystem_devtype(lp, "usb", "usb_interface"));
            printer.node = devnode;
            printer.order = PrinterNumber(udev_device_get_sysname(lp));
            // Tested for the real user id at the time of the walk; a later change of permissions
            // does not show in the candidate.
            printer.writable = ::access(devnode, W_OK) == 0;
            printers.push_back(std::move(printer));
        });
    return printers;
}

std::vector<UsbPrinterCandidate> CollectUsbPrintersWithoutNode()
{
    std::vector<UsbPrinterCandidate> printers;
    Udev u(udev_new());
    ForEachDevice(
        u.get(),
        [](udev_enumerate* e) {
            udev_enumerate_add_match_subsystem(e, "usb");
            udev_enumerate_add_match_property(e, "DEVTYPE", "usb_interface");
        },
        [&](udev_device* interface) {
            // The class is compared first, so that the nested enumeration runs only for printer
            // interfaces.
            if (SysAttr(interface, "bInterfaceClass") != kPrinterInterfaceClass || HasPrinterNode(u.get(), interface))
                return;
            // The interface is both the start of the climb to the USB device and the source of the
            // printer's own id text.
            UsbPrinterCandidate printer = Describe(interface, interface);
            printer.hasPrinterNode = false;
            printer.writable = false;
            printers.push_back(std::move(printer));
        });
    return printers;
}

}  // namespace quav
