/*
 * Turns the printers a system's walk found into a judged listing and picks the one to open.
 * ChooseUsbPrinter sorts the candidates, then goes through them once: Judge looks at each printer
 * alone, and the loop turns a later Taken into NotFirst, which Judge cannot know. The text for a
 * person is made after that change, so code and text agree. No state is kept between calls.
 */
#include "discovery/usb_printer_choice.h"

#include <algorithm>

#include "discovery/usb_printer_rules.h"

namespace quav {
namespace {

UsbVerdict Judge(const UsbPrinterCandidate& printer, std::string_view vendorId)
{
    // The first rule that fails gives the verdict, so the order matters: a printer without a node
    // is told as that whatever its ids, and unreadable entries count only once the ids and any
    // description have passed.
    if (!printer.hasPrinterNode)
        return UsbVerdict::NoPrinterNode;
    if (!SameUsbId(printer.vendorId, vendorId))
        return UsbVerdict::VendorMismatch;
    if (!SameUsbId(printer.productId, kUsbPrinterProductId))
        return UsbVerdict::ProductMismatch;
    // A missing description skips this test, but one that is present and empty is judged, and
    // passed over.
    if (printer.description && JudgeDescription(*printer.description) == DescriptionVerdict::PassOver)
        return UsbVerdict::DescriptionMismatch;
    if (!printer.unreadable.empty())
        return UsbVerdict::RegistryUnreadable;
    return printer.writable ? UsbVerdict::Taken : UsbVerdict::NotWritable;
}

std::string VerdictText(UsbVerdict verdict, const UsbPrinterCandidate& printer, std::string_view vendorId)
{
    const std::string ours = printer.description ? "ours" : "ours (no description to test)";
    switch (verdict) {
    case UsbVerdict::Taken:
        return ours + "; the USB connection opens this one";
    case UsbVerdict::NotFirst:
        return ours + ", but the USB connection opens one listed before it";
    case UsbVerdict::NotWritable:
        return ours + ", but this user may not write to it";
    case UsbVerdict::VendorMismatch:
        return "another maker's printer (vendor " + printer.vendorId + ", not " + std::string(vendorId) + ")";
    case UsbVerdict::ProductMismatch:
        return "another product (" + printer.productId + ", not " + std::string(kUsbPrinterProductId) + ")";
    case UsbVerdict::DescriptionMismatch:
        return "its description is not one of ours";
    case UsbVerdict::NoPrinterNode:
        return "present, but the system gave it no printer node: the usblp driver is not bound to it (not loaded, "
               "or left out on purpose), or another program holds the printer (a printing system's own USB "
               "driver). Load the driver (sudo modprobe usblp) or stop that program, then unplug the printer and "
               "plug it in again";
    case UsbVerdict::RegistryUnreadable:
        break;
    }
    return "the registry cannot be read: " + printer.unreadable;
}

}  // namespace

const char* UsbVerdictCode(UsbVerdict verdict)
{
    switch (verdict) {
    case UsbVerdict::Taken:
        return "taken";
    case UsbVerdict::NotFirst:
        return "not-first";
    case UsbVerdict::NotWritable:
        return "not-writable";
    case UsbVerdict::VendorMismatch:
        return "vendor-mismatch";
    case UsbVerdict::ProductMismatch:
        return "product-mismatch";
    case UsbVerdict::DescriptionMismatch:
        return "description-mismatch";
    case UsbVerdict::NoPrinterNode:
        return "no-lp-node";
    case UsbVerdict::RegistryUnreadable:
        break;
    }
    return "registry-unreadable";
}

UsbPrinterChoice ChooseUsbPrinter(std::vector<UsbPrinterCandidate> candidates, std::string_view vendorId)
{
    // Stable, so printers with equal order stay as the walk gave them. With orders 2 and 1 having
    // nodes and 0 having none, the result is 1, 2, 0.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const UsbPrinterCandidate& a, const UsbPrinterCandidate& b) {
                         if (a.hasPrinterNode != b.hasPrinterNode)
                             return a.hasPrinterNode;
                         return a.order < b.order;
                     });

    UsbPrinterChoice choice;
    int firstOurs = -1;
    for (const UsbPrinterCandidate& printer : candidates) {
        UsbVerdict verdict = Judge(printer, vendorId);
        // The size before the push is the index this printer's entry will have.
        const int index = static_cast<int>(choice.printers.size());
        // Taken before the verdict can become NotFirst, so a second writable printer of ours still
        // qualifies.
        const bool ours = verdict == UsbVerdict::Taken || verdict == UsbVerdict::NotWritable;
        if (ours && firstOurs < 0)
            firstOurs = index;
        if (verdict == UsbVerdict::Taken) {
            if (choice.chosen < 0)
                choice.chosen = index;
            else
                verdict = UsbVerdict::NotFirst;
        }
        UsbPrinterListing entry;
        entry.vendorId = printer.vendorId;
        entry.productId = printer.productId;
        entry.description = printer.description.value_or("");
        entry.node = printer.node;
        entry.qualifies = ours;
        entry.code = verdict;
        entry.verdict = VerdictText(verdict, printer, vendorId);
        // A candidate can carry a reason and still fail an earlier rule; its reason is then left
        // out of the entry.
        if (verdict == UsbVerdict::RegistryUnreadable)
            entry.unreadable = printer.unreadable;
        choice.printers.push_back(std::move(entry));
    }
    // Only when none is writable does the first of ours stand in. NotWritable at 0 and Taken at 1
    // choose 1; NotWritable at both choose 0. With none of ours, both stay -1.
    if (choice.chosen < 0)
        choice.chosen = firstOurs;
    if (choice.chosen >= 0)
        choice.printers[choice.chosen].chosen = true;
    return choice;
}

UsbPrinterListing UnreadableUsbListing(const std::string& reason)
{
    UsbPrinterListing entry;
    entry.code = UsbVerdict::RegistryUnreadable;
    entry.verdict = "the registry cannot be read: " + reason;
    entry.unreadable = reason;
    return entry;
}

}  // namespace quav
