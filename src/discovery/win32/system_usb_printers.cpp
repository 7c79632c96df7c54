/*
 * Answers both USB printer questions from the Windows registry, through a new Win32Registry for
 * each call, so no listing is kept here.
 */
#include "discovery/system_usb_printers.h"

#include "discovery/registry_usb_walk.h"
#include "registry/win32/win32_registry.h"

namespace quav {

FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId)
{
    return FindUsbPrinterInRegistry(Win32Registry(), usbVendorId);
}

std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId)
{
    return ListUsbPrintersInRegistry(Win32Registry(), usbVendorId);
}

}  // namespace quav
