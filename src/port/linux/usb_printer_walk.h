#pragma once

#include <vector>

#include "port/linux/usb_printer_choice.h"

namespace quav {

// Every USB printer node the device database lists now, with what the USB
// device and its printer interface say of themselves.
std::vector<UsbPrinterCandidate> CollectUsbPrinters();

// USB printer-class interfaces the system gave no printer node: present, but
// not to be written to until the driver takes them.
std::vector<UsbPrinterCandidate> CollectUsbPrintersWithoutNode();

// True when this user may open the node for writing.
bool NodeWritable(const std::string& node);

}  // namespace quav
