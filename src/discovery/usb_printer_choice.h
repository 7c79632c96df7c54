#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// A USB printer as a system's walk found it, before any rule is applied. The
// udev walk and the registry walk only produce these; ChooseUsbPrinter judges.
struct UsbPrinterCandidate {
    std::string node;  // the device path to open; empty when there is no printer node
    int order = 0;     // lower is considered first: the printer number, or the registry's listing order
    std::string vendorId;
    std::string productId;
    // What the description test reads; none means the printer is taken
    // without the test.
    std::optional<std::string> description;
    bool hasPrinterNode = true;  // false: a printer interface the system gave no node to write to
    bool writable = true;        // whether this user may open the node for writing
    // The system's reason when this printer's own entries could not be read;
    // it matters only for a printer whose ids are the maker's.
    std::string unreadable;
};

// Why a printer is or is not the one the USB connection opens.
enum class UsbVerdict {
    Taken,                // ours, and the one opened
    NotFirst,             // ours, but one considered before it is opened
    NotWritable,          // ours, but this user may not write to it
    VendorMismatch,       // another maker's vendor id
    ProductMismatch,      // another product id than 0001
    DescriptionMismatch,  // its description is not one of ours
    NoPrinterNode,        // present, but the system gave it no node
    RegistryUnreadable,   // the system's list of printers, or this printer's entries, could not be read
};

// The stable machine-readable name of a verdict ("taken", "vendor-mismatch", ...).
const char* UsbVerdictCode(UsbVerdict verdict);

// One USB printer the system knows of, and what the USB connection makes of it.
struct UsbPrinterListing {
    std::string vendorId;
    std::string productId;
    std::string description;
    std::string node;
    bool qualifies = false;  // one of ours
    bool chosen = false;     // the one the USB connection would open
    UsbVerdict code = UsbVerdict::Taken;
    std::string verdict;     // why it qualifies or not, for a person
    std::string unreadable;  // with RegistryUnreadable: the system's reason
};

// The printer the USB connection opens now, as this system's walk found it.
struct FoundUsbPrinter {
    std::string node;  // the device path to open; empty when no printer was taken
    // A USB printer's own node. A node of another form is opened all the
    // same, but told as not ready.
    bool printerNode = false;
};

struct UsbPrinterChoice {
    std::vector<UsbPrinterListing> printers;  // in the order they were considered
    int chosen = -1;                          // index into printers, or -1
    std::string Node() const { return chosen < 0 ? std::string() : printers[chosen].node; }
};

// Picks the printer the USB connection opens: of the printers with a node,
// the maker's (vendor ids compared ignoring case) with product 0001 whose
// description is ours or that have none, in their order, the first one this
// user can write to; when none can be written to, the first of them, so that
// opening it tells why. Printers without a node come last and are never
// chosen.
UsbPrinterChoice ChooseUsbPrinter(std::vector<UsbPrinterCandidate> candidates, std::string_view vendorId);

// The listing entry for a system list of printers that could not be read.
UsbPrinterListing UnreadableUsbListing(const std::string& reason);

}  // namespace quav
