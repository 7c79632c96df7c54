#pragma once

#include <vector>

#include "discovery/usb_printer_choice.h"

namespace quav {

// Every USB printer node the device database lists now, with what the USB
// device and its printer interface say of themselves, its printer number as
// its order and whether this user may write to it.
std::vector<UsbPrinterCandidate> CollectUsbPrinters();

// USB printer-class interfaces the system gave no printer node: present, but
// not to be written to until the driver takes them.
std::vector<UsbPrinterCandidate> CollectUsbPrintersWithoutNode();

}  // namespace quav
