#pragma once

#include <string>
#include <vector>

#include "discovery/usb_printer_choice.h"

namespace quav {

// The first present printer of the maker, found the way this system lists
// USB printers; its node is empty when there is none.
FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId);

// Every USB printer present, in the order the USB connection considers them.
std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId);

}  // namespace quav
