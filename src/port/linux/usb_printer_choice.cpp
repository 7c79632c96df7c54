/*
 * Decides which of the listed USB printers to open and records why for each one. ChooseUsbPrinter
 * sorts the candidates, tests vendor, product and description in that order, and keeps a judgement
 * even for those it rejects. The description comes from DescriptionOf, which falls back on
 * Ieee1284Field when the product name is blank.
 */
#include "port/linux/usb_printer_choice.h"

#include <algorithm>
#include <cctype>

#include "port/usb_printer_rules.h"

namespace quav {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool SameKey(std::string_view a, std::string_view b)
{
    // The characters are taken as unsigned because toupper is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

}  // namespace

// The first matching pair in the id wins, whatever the order of keys: "MFG:A;MDL:B 1;" asked for
// MDL or MODEL gives "B 1". Only the key is trimmed, not the value.
std::string Ieee1284Field(std::string_view deviceId, std::initializer_list<std::string_view> keys)
{
    while (!deviceId.empty()) {
        // A last field without a semicolon still counts: for "MDL:B1" find gives npos, end becomes
        // 6, and removing min(7, 6) characters ends the loop.
        const std::size_t end = std::min(deviceId.find(';'), deviceId.size());
        const std::string_view pair = deviceId.substr(0, end);
        deviceId.remove_prefix(std::min(end + 1, deviceId.size()));
        // Splitting at the first colon lets the value contain further ones.
        const std::size_t colon = pair.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = Trim(pair.substr(0, colon));
        for (const std::string_view wanted : keys)
            if (SameKey(key, wanted))
                return std::string(pair.substr(colon + 1));
    }
    return {};
}

std::string DescriptionOf(const UsbPrinterCandidate& printer)
{
    if (!Trim(printer.product).empty())
        return printer.product;
    std::string model = Ieee1284Field(printer.ieee1284Id, {"MDL", "MODEL"});
    if (!Trim(model).empty())
        return model;
    return Ieee1284Field(printer.ieee1284Id, {"DES", "DESCRIPTION"});
}

UsbPrinterChoice ChooseUsbPrinter(std::vector<UsbPrinterCandidate> candidates, std::string_view vendorId,
                                  const std::function<bool(const std::string& node)>& writable)
{
    // Equal numbers keep the order they came in, and a candidate left at -1 goes before all
    // numbered ones.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const UsbPrinterCandidate& a, const UsbPrinterCandidate& b) { return a.number < b.number; });

    UsbPrinterChoice choice;
    int firstOurs = -1;
    for (auto& candidate : candidates) {
        UsbPrinterJudgement judgement;
        // This must come before the move below, which empties the candidate.
        judgement.description = DescriptionOf(candidate);
        judgement.printer = std::move(candidate);
        const UsbPrinterCandidate& printer = judgement.printer;

        if (!SameUsbId(printer.vendorId, vendorId)) {
            judgement.verdict = "another maker";
        } else if (!SameUsbId(printer.productId, kUsbPrinterProductId)) {
            judgement.verdict = "another product";
        } else if (Trim(judgement.description).empty()) {
            // Vendor and product already match here, so a blank description is no reason to
            // refuse.
            judgement.ours = true;
            judgement.verdict = "no description; taken";
        } else if (JudgeDescription(judgement.description) == DescriptionVerdict::Take) {
            judgement.ours = true;
            judgement.verdict = "description fits";
        } else {
            judgement.verdict = "description does not fit";
        }

        // The position this judgement gets when it is pushed below.
        const int index = static_cast<int>(choice.printers.size());
        if (judgement.ours) {
            // Without a writable test, each matching printer counts as writable.
            judgement.writable = writable ? writable(printer.node) : true;
            if (!judgement.writable)
                judgement.verdict += "; not writable by this user";
            if (firstOurs < 0)
                firstOurs = index;
            if (choice.chosen < 0 && judgement.writable)
                choice.chosen = index;
        }
        choice.printers.push_back(std::move(judgement));
    }
    // If lp0 and lp1 both fit and only lp1 is writable, chosen is already 1; if neither is, it
    // becomes 0. With no fitting printer it stays -1.
    if (choice.chosen < 0)
        choice.chosen = firstOurs;
    return choice;
}

}  // namespace quav
