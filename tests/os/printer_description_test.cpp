/*
 * Pins how fields are read from a printer's device id string, and which text then describes the
 * printer.
 */
#include <gtest/gtest.h>

#include "discovery/linux/printer_description.h"

namespace quav {
namespace {

TEST(PrinterDescription, DeviceIdFieldsAreFoundByEitherSpelling)
{
    const std::string id = "MANUFACTURER:Quav;COMMAND SET:ZPL;MODEL:LP 200;CLS:PRINTER;DES:Label printer";
    // The id spells this field MODEL, so the second name in the list is the one that matches.
    EXPECT_EQ(Ieee1284Field(id, {"MDL", "MODEL"}), "LP 200");
    EXPECT_EQ(Ieee1284Field(id, {"DES", "DESCRIPTION"}), "Label printer");
    EXPECT_EQ(Ieee1284Field(id, {"SN"}), "");
    EXPECT_EQ(Ieee1284Field("", {"MDL"}), "");
}

TEST(PrinterDescription, ProductNameThenModelThenDescriptionField)
{
    struct Case {
        const char* product;
        const char* deviceId;
        std::optional<std::string> description;
    };
    // A candidate of nothing but spaces or tabs is passed over, yet the one chosen keeps its own
    // whitespace: "\t quav 7" comes back untrimmed.
    const Case cases[] = {
        {"QUAV 1", "MDL:other;", "QUAV 1"},
        {" \t", "MFG:KORVA;MDL:\t quav 7;", "\t quav 7"},
        {"", "MFG:x;DES:KORVA printer;", "KORVA printer"},
        {"", "MDL: ;DES:XJ;", "XJ"},
        {" ", "MFG:x;", std::nullopt},  // nothing to test: the printer is taken
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterDescription(c.product, c.deviceId), c.description) << c.product << " / " << c.deviceId;
}

}  // namespace
}  // namespace quav
