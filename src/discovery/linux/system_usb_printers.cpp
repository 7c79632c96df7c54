/*
 * Joins the USB device walk to the choice of a printer by vendor id: finding considers only
 * printers with a node, while listing also takes in printer interfaces without one.
 */
#include "discovery/system_usb_printers.h"

#include "discovery/linux/usb_printer_walk.h"

namespace quav {

FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId)
{
    // The walk meets nothing but the usblp driver's printer nodes.
    const std::string node = ChooseUsbPrinter(CollectUsbPrinters(), usbVendorId).Node();
    // With no printer chosen the node is empty and the flag false.
    return {node, !node.empty()};
}

std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId)
{
    std::vector<UsbPrinterCandidate> printers = CollectUsbPrinters();
    for (UsbPrinterCandidate& printer : CollectUsbPrintersWithoutNode())
        printers.push_back(std::move(printer));
    return ChooseUsbPrinter(std::move(printers), usbVendorId).printers;
}

}  // namespace quav
