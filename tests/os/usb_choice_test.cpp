/*
 * Hands made-up printer lists to ChooseUsbPrinter and checks which node it names, so no device
 * tree is needed. One table drives the choice: each row holds the printers, the nodes that refuse
 * writing and the node expected. The second test looks up device id fields on their own, the
 * source of a description when the product name is missing.
 */
#include <gtest/gtest.h>

#include <set>

#include "port/linux/usb_printer_choice.h"

namespace quav {
namespace {

// Node path and number come from the same integer, so a row cannot make them disagree: 5 gives
// "/dev/usb/lp5" and 5.
UsbPrinterCandidate Printer(int number, std::string vendor, std::string product, std::string name,
                            std::string deviceId = {})
{
    return {"/dev/usb/lp" + std::to_string(number),
            number,
            std::move(vendor),
            std::move(product),
            std::move(name),
            std::move(deviceId)};
}

struct ChoiceCase {
    const char* what;
    std::vector<UsbPrinterCandidate> printers;
    // Nodes for which the access callback below answers false.
    std::set<std::string> notWritable;
    const char* chosen;  // "" when none
};

TEST(UsbPrinterChoice, PicksByVendorProductDescriptionNumberAndAccess)
{
    // An empty description is taken, but one that is present must match. The "\t quav 7" row shows
    // that leading blanks and letter case do not count in that match.
    const ChoiceCase cases[] = {
        {"nothing present", {}, {}, ""},
        {"vendor id case does not count", {Printer(0, "1a2b", "0001", "QUAV 1")}, {}, "/dev/usb/lp0"},
        {"another maker", {Printer(0, "04b8", "0001", "QUAV 1")}, {}, ""},
        {"another product", {Printer(0, "1A2B", "0002", "QUAV 1")}, {}, ""},
        {"maker's name passes over even after the brand", {Printer(0, "1A2B", "0001", "QUAV by KORVA")}, {}, ""},
        {"second mark anywhere", {Printer(0, "1A2B", "0001", "Label XJ 9")}, {}, "/dev/usb/lp0"},
        {"brand not at the start", {Printer(0, "1A2B", "0001", "The QUAV")}, {}, ""},
        {"no description at all is taken", {Printer(0, "1A2B", "0001", "")}, {}, "/dev/usb/lp0"},
        {"model from the device id when the name is missing",
         {Printer(0, "1A2B", "0001", "", "MFG:KORVA;MDL:\t quav 7;")},
         {},
         "/dev/usb/lp0"},
        {"description field when there is no model",
         {Printer(0, "1A2B", "0001", "", "MFG:x;DES:KORVA printer;")},
         {},
         ""},
        {"lowest printer number wins, not listing order",
         {Printer(5, "1A2B", "0001", "QUAV 5"), Printer(2, "1A2B", "0001", "QUAV 2")},
         {},
         "/dev/usb/lp2"},
        {"one this user cannot write to gives way",
         {Printer(0, "1A2B", "0001", "QUAV 0"), Printer(1, "1A2B", "0001", "QUAV 1")},
         {"/dev/usb/lp0"},
         "/dev/usb/lp1"},
        {"when none can be written to, the first is still named",
         {Printer(0, "1A2B", "0001", "QUAV 0"), Printer(1, "1A2B", "0001", "QUAV 1")},
         {"/dev/usb/lp0", "/dev/usb/lp1"},
         "/dev/usb/lp0"},
    };
    for (const ChoiceCase& c : cases) {
        const UsbPrinterChoice choice = ChooseUsbPrinter(
            c.printers, "1A2B", [&](const std::string& node) { return c.notWritable.count(node) == 0; });
        EXPECT_EQ(choice.Node(), c.chosen) << c.what;
        // Printers passed over stay in the result, so its size equals the input's even when none
        // is chosen.
        EXPECT_EQ(choice.printers.size(), c.printers.size()) << c.what;
    }
}

TEST(UsbPrinterChoice, DeviceIdFieldsAreFoundByEitherSpelling)
{
    // Mixes the long MODEL with the short DES, so each lookup succeeds by a different one of its
    // two spellings. The last field has no closing semicolon, and an absent field gives an empty
    // string.
    const std::string id = "MANUFACTURER:Quav;COMMAND SET:ZPL;MODEL:LP 200;CLS:PRINTER;DES:Label printer";
    EXPECT_EQ(Ieee1284Field(id, {"MDL", "MODEL"}), "LP 200");
    EXPECT_EQ(Ieee1284Field(id, {"DES", "DESCRIPTION"}), "Label printer");
    EXPECT_EQ(Ieee1284Field(id, {"SN"}), "");
    EXPECT_EQ(Ieee1284Field("", {"MDL"}), "");
}

}  // namespace
}  // namespace quav
