#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// A USB printer as the system lists it.
struct UsbPrinterCandidate {
    std::string node;      // the device node to write to
    int number = -1;       // the system's printer number (lpN); lower goes first
    std::string vendorId;  // four hexadecimal digits
    std::string productId;
    std::string product;     // the device's own product name, often empty
    std::string ieee1284Id;  // the printer's IEEE 1284 device id, often empty
};

struct UsbPrinterJudgement {
    UsbPrinterCandidate printer;
    std::string description;  // what the description test looked at; empty when none
    bool ours = false;        // vendor, product and description all fit
    bool writable = false;    // only looked at for printers that are ours
    std::string verdict;      // for a person
};

struct UsbPrinterChoice {
    std::vector<UsbPrinterJudgement> printers;  // in the order they were considered
    int chosen = -1;                            // index into printers, or -1
    std::string Node() const { return chosen < 0 ? std::string() : printers[chosen].printer.node; }
};

// One field of an IEEE 1284 device id ("MFG:..;MDL:..;"), by any of its key
// spellings; empty when absent.
std::string Ieee1284Field(std::string_view deviceId, std::initializer_list<std::string_view> keys);

// The text the description test is applied to: the product name, or the
// model, or the description field of the device id.
std::string DescriptionOf(const UsbPrinterCandidate& printer);

// Picks the printer the USB connection opens: of the maker's printers with
// product 0001 whose description is ours (or that have none), by printer
// number, the first one this user can write to; when none can be written
// to, the first of them, so that opening it tells why.
UsbPrinterChoice ChooseUsbPrinter(std::vector<UsbPrinterCandidate> candidates, std::string_view vendorId,
                                  const std::function<bool(const std::string& node)>& writable);

}  // namespace quav
