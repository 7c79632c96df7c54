/*
 * Lists the usbmisc lp* devices known to libudev as UsbPrinterCandidate records, and tests whether
 * a node is writable. Each record joins three devices: the lp device gives node and number, its
 * usb_device parent the ids and product name, its usb_interface parent the IEEE 1284 id. Without a
 * udev context or enumerator the list is empty, just as with no printer.
 */
#include "port/linux/usb_printer_walk.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "port/linux/udev_handles.h"

namespace quav {

using namespace linux_udev;

namespace {

int PrinterNumber(const char* sysname)
{
    // "lp12" -> 12; anything else sorts last.
    if (!sysname || std::strncmp(sysname, "lp", 2) != 0 || sysname[2] == '\0')
        return 1 << 30;
    char* end = nullptr;
    const long n = std::strtol(sysname + 2, &end, 10);
    // "lp3x" stops at the x and sorts last; a number too long for strtol comes back as LONG_MAX
    // and fails the upper bound.
    return (*end == '\0' && n >= 0 && n < (1 << 30)) ? static_cast<int>(n) : 1 << 30;
}

}  // namespace

std::vector<UsbPrinterCandidate> CollectUsbPrinters()
{
    std::vector<UsbPrinterCandidate> printers;
    Udev u(udev_new());
    if (!u)
        return printers;
    UdevEnumerate e(udev_enumerate_new(u.get()));
    if (!e)
        return printers;
    udev_enumerate_add_match_subsystem(e.get(), "usbmisc");
    udev_enumerate_add_match_sysname(e.get(), "lp*");
    udev_enumerate_scan_devices(e.get());

    for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        UdevDevice lp(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        // A device can be unplugged between the scan and this lookup, so it is skipped.
        if (!lp)
            continue;
        const char* devnode = udev_device_get_devnode(lp.get());
        if (!devnode)
            continue;
        // Parents belong to `lp` and are released with it.
        udev_device* interface = udev_device_get_parent_with_subsystem_devtype(lp.get(), "usb", "usb_interface");
        udev_device* device = udev_device_get_parent_with_subsystem_devtype(lp.get(), "usb", "usb_device");

        UsbPrinterCandidate printer;
        printer.node = devnode;
        printer.number = PrinterNumber(udev_device_get_sysname(lp.get()));
        // A missing parent leaves these texts empty, and the printer is still listed.
        printer.vendorId = SysAttr(device, "idVendor");
        printer.productId = SysAttr(device, "idProduct");
        printer.product = SysAttr(device, "product");
        printer.ieee1284Id = SysAttr(interface, "ieee1284_id");
        printers.push_back(std::move(printer));
    }
    return printers;
}

bool NodeWritable(const std::string& node)
{
    // access() checks the real user id, and opening can still fail, for instance when the node is
    // busy.
    return ::access(node.c_str(), W_OK) == 0;
}

}  // namespace quav
