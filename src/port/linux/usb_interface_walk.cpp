/*
 * Finds USB printer interfaces for which the system has made no usbmisc node. It enumerates the
 * USB interfaces, keeps those of the printer class and asks HasPrinterNode about each with a
 * second enumeration. What remains is described from the interface and its parent device, with
 * node and number left at their defaults.
 */
#include "port/linux/usb_printer_walk.h"
#include "port/linux/udev_handles.h"

namespace quav {

using namespace linux_udev;

namespace {

// Compared as text with the sysfs attribute, so the leading zero matters.
constexpr const char* kPrinterInterfaceClass = "07";

bool HasPrinterNode(udev* u, udev_device* interface)
{
    UdevEnumerate e(udev_enumerate_new(u));
    if (!e)
        return true;  // cannot tell: say nothing rather than something wrong
    // The parent match covers the interface and what lies below it; the subsystem filter then
    // leaves only usbmisc nodes.
    udev_enumerate_add_match_parent(e.get(), interface);
    udev_enumerate_add_match_subsystem(e.get(), "usbmisc");
    udev_enumerate_scan_devices(e.get());
    return udev_enumerate_get_list_entry(e.get()) != nullptr;
}

}  // namespace

std::vector<UsbPrinterCandidate> CollectUsbPrintersWithoutNode()
{
    std::vector<UsbPrinterCandidate> printers;
    Udev u(udev_new());
    if (!u)
        return printers;
    UdevEnumerate e(udev_enumerate_new(u.get()));
    if (!e)
        return printers;
    udev_enumerate_add_match_subsystem(e.get(), "usb");
    udev_enumerate_add_match_property(e.get(), "DEVTYPE", "usb_interface");
    udev_enumerate_scan_devices(e.get());

    for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        UdevDevice interface(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        if (!interface || SysAttr(interface.get(), "bInterfaceClass") != kPrinterInterfaceClass ||
            HasPrinterNode(u.get(), interface.get()))
            continue;
        // The parent is borrowed from interface and must not be released here. If there is none,
        // SysAttr turns the null into empty ids.
        udev_device* device = udev_device_get_parent_with_subsystem_devtype(interface.get(), "usb", "usb_device");
        UsbPrinterCandidate printer;
        printer.vendorId = SysAttr(device, "idVendor");
        printer.productId = SysAttr(device, "idProduct");
        printer.product = SysAttr(device, "product");
        printer.ieee1284Id = SysAttr(interface.get(), "ieee1284_id");
        printers.push_back(std::move(printer));
    }
    return printers;
}

}  // namespace quav
