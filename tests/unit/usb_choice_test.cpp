/*
 * Runs the choice of a USB printer on made-up candidates, without any device. ChooseUsbPrinter
 * puts the candidates in order, gives each a verdict and marks at most one as chosen; the tests
 * compare the chosen node, the sequence of verdict codes and the wording shown to people. A
 * printer that loses stays in the result with its reason, so the listing can explain the choice.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "discovery/usb_printer_choice.h"

namespace quav {
namespace {

// Makes a candidate that has a node. A description of nullopt means there is none to test, which
// the choice accepts, unlike a description that fails the test.
UsbPrinterCandidate Printer(int order, std::string vendor, std::string product, std::optional<std::string> description,
                            bool writable = true)
{
    UsbPrinterCandidate printer;
    // The node is named after the order, so the chosen name tells which order won: order 2 gives
    // lp2.
    printer.node = "lp" + std::to_string(order);
    printer.order = order;
    printer.vendorId = std::move(vendor);
    printer.productId = std::move(product);
    printer.description = std::move(description);
    printer.writable = writable;
    return printer;
}

// Its order of -1 is lower than that of any other candidate here, yet the table expects it last:
// lacking a node counts before the order does.
UsbPrinterCandidate WithoutNode(std::string vendor)
{
    UsbPrinterCandidate printer = Printer(-1, std::move(vendor), "0001", "QUAV 1");
    printer.node.clear();
    printer.hasPrinterNode = false;
    return printer;
}

// The verdict codes in the order the printers were considered.
std::vector<std::string> Codes(const UsbPrinterChoice& choice)
{
    std::vector<std::string> codes;
    for (const UsbPrinterListing& printer : choice.printers)
        codes.push_back(UsbVerdictCode(printer.code));
    return codes;
}

// The codes follow the order of consideration, not the order given: candidates 5 and 2 come back
// as 2, taken, then 5, not-first.
TEST(UsbPrinterChoice, JudgesEveryCandidateAndPicksOne)
{
    struct Case {
        const char* what;
        std::vector<UsbPrinterCandidate> printers;
        std::string chosen;  // "" when none
        std::vector<std::string> codes;
    };
    // Being chosen and having the code "taken" are not the same. When neither lp0 nor lp1 can be
    // written to, both keep "not-writable" and lp0 is chosen all the same.
    const Case cases[] = {
        {"nothing present", {}, "", {}},
        {"vendor id case does not count", {Printer(0, "1a2b", "0001", "QUAV 1")}, "lp0", {"taken"}},
        {"another maker", {Printer(0, "04b8", "0001", "QUAV 1")}, "", {"vendor-mismatch"}},
        {"another product", {Printer(0, "1A2B", "0002", "QUAV 1")}, "", {"product-mismatch"}},
        {"maker's name passes over even after the brand",
         {Printer(0, "1A2B", "0001", "QUAV by KORVA")},
         "",
         {"description-mismatch"}},
        {"an empty description is one and fits nothing",
         {Printer(0, "1A2B", "0001", "")},
         "",
         {"description-mismatch"}},
        {"no description at all is taken", {Printer(0, "1A2B", "0001", std::nullopt)}, "lp0", {"taken"}},
        {"second mark anywhere", {Printer(0, "1A2B", "0001", "Label XJ 9")}, "lp0", {"taken"}},
        {"order decides, not the listing",
         {Printer(5, "1A2B", "0001", "QUAV 5"), Printer(2, "1A2B", "0001", "QUAV 2")},
         "lp2",
         {"taken", "not-first"}},
        {"one this user cannot write to gives way",
         {Printer(0, "1A2B", "0001", "QUAV 0", false), Printer(1, "1A2B", "0001", "QUAV 1")},
         "lp1",
         {"not-writable", "taken"}},
        {"when none can be written to, the first is still chosen, so that opening it tells why",
         {Printer(0, "1A2B", "0001", "QUAV 0", false), Printer(1, "1A2B", "0001", "QUAV 1", false)},
         "lp0",
         {"not-writable", "not-writable"}},
        {"a printer without a node comes last and is never chosen",
         {WithoutNode("1A2B"), Printer(3, "04b8", "0001", "QUAV 3")},
         "",
         {"vendor-mismatch", "no-lp-node"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UsbPrinterChoice choice = ChooseUsbPrinter(c.printers, "1A2B");
        EXPECT_EQ(choice.Node(), c.chosen);
        EXPECT_EQ(Codes(choice), c.codes);
        for (const UsbPrinterListing& printer : choice.printers) {
            // Exactly the chosen node may carry the flag. The test for an empty choice is needed
            // because a candidate without a node has an empty name too, and would otherwise match
            // when nothing is chosen.
            EXPECT_EQ(printer.chosen, !c.chosen.empty() && printer.node == c.chosen) << printer.node;
            EXPECT_FALSE(printer.verdict.empty()) << printer.node;
        }
    }
}

TEST(UsbPrinterChoice, VerdictTextsSayWhatDiffers)
{
    // The second printer's description would fit, but its product differs, and that is the reason
    // given. The third passes with no description and is the one opened.
    const UsbPrinterChoice choice =
        ChooseUsbPrinter({Printer(0, "04b8", "0001", "QUAV"), Printer(1, "1A2B", "0002", "QUAV"),
                          Printer(2, "1A2B", "0001", std::nullopt)},
                         "1A2B");
    // Stops the test here if the count is wrong, since the lines below index the list.
    ASSERT_EQ(choice.printers.size(), 3u);
    EXPECT_EQ(choice.printers[0].verdict, "another maker's printer (vendor 04b8, not 1A2B)");
    EXPECT_EQ(choice.printers[1].verdict, "another product (0002, not 0001)");
    EXPECT_EQ(choice.printers[2].verdict, "ours (no description to test); the USB connection opens this one");
    EXPECT_TRUE(choice.printers[2].qualifies);
    EXPECT_FALSE(choice.printers[0].qualifies);
}

}  // namespace
}  // namespace quav
