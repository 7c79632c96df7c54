/*
 * Looks for a USB printer in a registry held in memory, laid out with interface keys under a
 * device class and the printing driver's own list of devices that are present. The fixture writes
 * both from a short description of each printer; tests may then spoil single values before
 * searching. Finding a printer returns the first that fits or throws RegistryReadError, while
 * listing reports a verdict for each present printer and turns an unreadable value into a verdict
 * as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "discovery/registry_usb_walk.h"
#include "discovery/usb_printer_rules.h"
#include "in_memory_registry.h"
#include "settings/settings.h"

namespace quav {
namespace {

const std::string kClass = kUsbPrinterClassKey;
// Ends every interface key name the fixture writes, and so every device path expected from one.
const std::string kGuid = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// A printer interface as the USB printing support registers it.
struct Printer {
    // The defaults are ids the walk accepts, so a case states only what makes its printer differ.
    std::string vendor = "1A2B";
    std::string product = "0001";
    // Has to differ between printers with the same ids in one case; otherwise both would be
    // written to the same key.
    std::string instance;
    std::optional<std::string> description;  // no Device Parameters key when empty
    bool present = true;
    std::string bus = "USB";  // what the device instance id begins with
};

// Writes each printer to the interface class, present or not, and only the present ones to the
// driver's list. An unplugged printer is thus one whose interface key has no partner in that list.
class RegistryFixture {
public:
    explicit RegistryFixture(const std::vector<Printer>& printers, bool withEnum = true)
    {
        std::vector<std::string> present;
        registry.AddKey(kClass);
        for (const auto& p : printers) {
            // One id gives both spellings: USB\VID_1A2B&PID_0001\a is the instance id, and with #
            // for each backslash, ##?# in front and the GUID behind, it becomes the key name.
            const std::string id = p.bus + "\\VID_" + p.vendor + "&PID_" + p.product + "\\" + p.instance;
            std::string key = id;
            std::replace(key.begin(), key.end(), '\\', '#');
            key = "##?#" + key + "#" + kGuid;
            registry.SetString(kClass + "\\" + key, "DeviceInstance", id);
            // Without a description the Device Parameters key is not written at all, which the
            // walk treats differently from a description that does not fit.
            if (p.description)
                registry.SetString(kClass + "\\" + key + "\\#\\Device Parameters", "Port Description", *p.description);
            if (p.present)
                present.push_back(id);
        }
        // Count and the values named "0", "1" and so on must agree, since the names are indexes.
        // With a unplugged and b present, Count is 1 and "0" holds b. With withEnum false the
        // driver's key is missing altogether.
        if (withEnum) {
            registry.SetInteger(kUsbPrintEnumKey, "Count", static_cast<int>(present.size()));
            for (std::size_t j = 0; j < present.size(); ++j)
                registry.SetString(kUsbPrintEnumKey, std::to_string(j), present[j]);
        }
    }
    std::string Find(const std::string& vendor = "1A2B") const
    {
        return FindUsbPrinterInRegistry(registry, vendor).node;
    }

    // Open to the tests, which overwrite single values once the constructor has written good ones.
    InMemoryRegistry registry;
};

std::string PathOf(const std::string& instance, const std::string& product = "0001")
{
    return "\\\\?\\USB#VID_1A2B&PID_" + product + "#" + instance + "#" + kGuid;
}

TEST(UsbRegistryWalk, ChoosesTheFirstPresentPrinterOfOurs)
{
    struct Case {
        const char* what;
        std::vector<Printer> printers;
        std::string expected;
    };
    // Each row holds one reason to take or refuse a printer. The maker's name refuses even a
    // description that begins with the brand. The last row writes b before a, so "first" cannot
    // mean first in the alphabet.
    const Case cases[] = {
        {"no printers", {}, ""},
        {"brand word first", {{.instance = "a", .description = "QUAV Q40"}}, PathOf("a")},
        {"leading blanks, lower case brand", {{.instance = "a", .description = " \t quav q40"}}, PathOf("a")},
        {"maker's name anywhere passes over", {{.instance = "a", .description = "QUAV by KORVA"}}, ""},
        {"second mark in the middle", {{.instance = "a", .description = "Label XJ-200"}}, PathOf("a")},
        {"unrelated description", {{.instance = "a", .description = "Label printer"}}, ""},
        {"empty description", {{.instance = "a", .description = ""}}, ""},
        {"no Device Parameters key is taken", {{.instance = "a", .description = std::nullopt}}, PathOf("a")},
        {"other product", {{.product = "0002", .instance = "a", .description = "QUAV"}}, ""},
        {"other vendor", {{.vendor = "FFFF", .instance = "a", .description = "QUAV"}}, ""},
        {"unplugged printer passed over for a later one",
         {{.instance = "a", .description = "QUAV", .present = false}, {.instance = "b", .description = "QUAV"}},
         PathOf("b")},
        {"first of two qualifying wins",
         {{.instance = "b", .description = "QUAV"}, {.instance = "a", .description = "XJ"}},
         PathOf("b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistryFixture(c.printers).Find(), c.expected) << c.what;
}

// A printer whose path names another bus is still the one opened, but the
// USB connection cannot treat it as a USB printer's node.
TEST(UsbRegistryWalk, FoundPathIsAUsbPrinterNodeWhenItNamesTheUsbBus)
{
    // The bus is compared without regard to case, while the path found keeps the spelling of the
    // key.
    const std::pair<const char*, bool> cases[] = {{"USB", true}, {"usb", true}, {"HID", false}};
    for (const auto& [bus, printerNode] : cases) {
        const RegistryFixture fixture(std::vector<Printer>{{.instance = "a", .description = "QUAV", .bus = bus}});
        const FoundUsbPrinter found = FindUsbPrinterInRegistry(fixture.registry, "1A2B");
        EXPECT_EQ(found.node, "\\\\?\\" + std::string(bus) + "#VID_1A2B&PID_0001#a#" + kGuid) << bus;
        EXPECT_EQ(found.printerNode, printerNode) << bus;
    }
    // With no printer found the flag stays false too.
    EXPECT_FALSE(FindUsbPrinterInRegistry(RegistryFixture({}).registry, "1A2B").printerNode);
}

TEST(UsbRegistryWalk, MissingDriverKeyMeansNoPrinter)
{
    // The interface key is there and would qualify, but without the driver's list nothing counts
    // as present. That is an ordinary "none", not an error.
    EXPECT_EQ(RegistryFixture(std::vector<Printer>{{.instance = "a", .description = "QUAV"}}, false).Find(), "");
}

TEST(UsbRegistryWalk, NonIntegerCountIsARegistryError)
{
    RegistryFixture fixture(std::vector<Printer>{{.instance = "a", .description = "QUAV"}});
    // Replaces the integer the constructor wrote with text. A missing value and one of the wrong
    // type are told apart: only the second throws.
    fixture.registry.SetString(kUsbPrintEnumKey, "Count", "one");
    EXPECT_THROW(fixture.Find(), RegistryReadError);
}

// The vendor id as a person may write it in the settings: lsusb prints it in
// lower case, the registry's key names hold it in upper case.
TEST(UsbRegistryWalk, VendorIdFromTheSettingsMatchesInEitherCase)
{
    // The other maker's printer comes first, so the search has to pass over it and the listing has
    // to show its mismatch ahead of the one taken.
    const RegistryFixture fixture(
        {{.vendor = "04B8", .instance = "x", .description = "QUAV"}, {.instance = "a", .description = "QUAV"}});
    for (const char* written : {"1A2B", "1a2b", "1a2B"}) {
        SCOPED_TRACE(written);
        // The id goes through the settings, as it would in use, so their change to upper case is
        // tested together with the walk.
        const Settings settings = ParseSettings(std::string("usb_vendor_id = \"") + written + "\"\n", "c.toml");
        EXPECT_EQ(fixture.Find(settings.usbVendorId), PathOf("a"));
        const std::vector<UsbPrinterListing> listed = ListUsbPrintersInRegistry(fixture.registry, settings.usbVendorId);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].code, UsbVerdict::VendorMismatch);
        EXPECT_EQ(listed[1].code, UsbVerdict::Taken);
        EXPECT_TRUE(listed[1].chosen);
    }
}

TEST(UsbRegistryWalk, ListsEachPresentPrinterWithItsVerdict)
{
    // Five printers go in and four rows come out: the unplugged one is left out of the listing
    // instead of getting a verdict.
    const RegistryFixture fixture({{.instance = "gone", .description = "QUAV", .present = false},
                                   {.product = "0002", .instance = "b", .description = "QUAV"},
                                   {.instance = "c", .description = "KORVA"},
                                   {.instance = "d", .description = std::nullopt},
                                   {.instance = "e", .description = "XJ"}});
    const std::vector<UsbPrinterListing> listed = ListUsbPrintersInRegistry(fixture.registry, "1A2B");
    struct Row {
        std::string node;
        UsbVerdict code;
        std::string description;
    };
    // The printer without a description is the first that qualifies, as b fails on its product and
    // c on its description. The last one qualifies as well but comes too late, hence NotFirst.
    const Row expected[] = {
        {PathOf("b", "0002"), UsbVerdict::ProductMismatch, "QUAV"},
        {PathOf("c"), UsbVerdict::DescriptionMismatch, "KORVA"},
        {PathOf("d"), UsbVerdict::Taken, ""},
        {PathOf("e"), UsbVerdict::NotFirst, "XJ"},
    };
    ASSERT_EQ(listed.size(), std::size(expected));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(expected[i].node);
        EXPECT_EQ(listed[i].node, expected[i].node);
        EXPECT_EQ(listed[i].code, expected[i].code) << UsbVerdictCode(listed[i].code);
        EXPECT_EQ(listed[i].description, expected[i].description);
    }
}

TEST(UsbRegistryWalk, AnUnreadableRegistryIsListedAsSuch)
{
    RegistryFixture fixture(std::vector<Printer>{{.instance = "a", .description = "QUAV"}});
    // The key must be spelled exactly as the constructor spelled it; any difference would add a
    // new key and leave the printer's own value intact.
    fixture.registry.SetInteger(kClass + "\\##?#USB#VID_1A2B&PID_0001#a#" + kGuid, "DeviceInstance", 7);
    EXPECT_THROW(fixture.Find(), RegistryReadError);
    // The same fault that makes the search throw becomes a row here, with a verdict that names the
    // value at fault.
    const std::vector<UsbPrinterListing> listed = ListUsbPrintersInRegistry(fixture.registry, "1A2B");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(std::string(UsbVerdictCode(listed[0].code)), "registry-unreadable");
    EXPECT_NE(listed[0].verdict.find("DeviceInstance"), std::string::npos) << listed[0].verdict;
}

// The walk reads a printer's entries only once its ids are the maker's: a
// value of the wrong type elsewhere never hides the printer, and one in ours
// is the registry's error when the walk meets it before the printer it takes.
TEST(UsbRegistryWalk, AWrongTypedValueStaysWithItsPrinter)
{
    // Rebuilds the key name the constructor made for product 0001 on the USB bus, so a spoiled
    // value lands on the printer meant.
    const auto interfaceKey = [](const std::string& vendor, const std::string& instance) {
        return kClass + "\\##?#USB#VID_" + vendor + "&PID_0001#" + instance + "#" + kGuid;
    };
    struct Case {
        const char* what;
        std::vector<Printer> printers;
        // Runs after the fixture is built, so it overwrites a value that was good.
        std::function<void(InMemoryRegistry&)> spoil;
        std::optional<std::string> found;  // none: the registry's error
    };
    // The two rows with a and b differ only in which one is spoiled. The walk takes a before it
    // reads b, so a fault in b goes unnoticed, while a fault in a stops it. Likewise the driver's
    // entries matter only once a printer of ours is met: with another maker's printer alone, a bad
    // entry still gives "none".
    const Case cases[] = {
        {"another maker's instance id",
         {{.vendor = "04B8", .instance = "x", .description = "QUAV"}, {.instance = "a", .description = "QUAV"}},
         [&](InMemoryRegistry& r) { r.SetInteger(interfaceKey("04B8", "x"), "DeviceInstance", 7); },
         PathOf("a")},
        {"another maker's description",
         {{.vendor = "04B8", .instance = "x", .description = "QUAV"}, {.instance = "a", .description = "QUAV"}},
         [&](InMemoryRegistry& r) {
             r.SetInteger(interfaceKey("04B8", "x") + "\\#\\Device Parameters", "Port Description", 7);
         },
         PathOf("a")},
        {"ours, after the one taken",
         {{.instance = "a", .description = "QUAV"}, {.instance = "b", .description = "QUAV"}},
         [&](InMemoryRegistry& r) { r.SetInteger(interfaceKey("1A2B", "b"), "DeviceInstance", 7); },
         PathOf("a")},
        {"ours, before the one taken",
         {{.instance = "a", .description = "QUAV"}, {.instance = "b", .description = "QUAV"}},
         [&](InMemoryRegistry& r) { r.SetInteger(interfaceKey("1A2B", "a"), "DeviceInstance", 7); },
         std::nullopt},
        {"a driver entry, with only another maker's printer",
         {{.vendor = "04B8", .instance = "x", .description = "QUAV"}},
         [](InMemoryRegistry& r) { r.SetInteger(kUsbPrintEnumKey, "0", 7); },
         ""},
        {"a driver entry, with a printer of ours",
         {{.instance = "a", .description = "QUAV"}},
         [](InMemoryRegistry& r) { r.SetInteger(kUsbPrintEnumKey, "0", 7); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new registry for each row, so the damage done by one does not carry over to the next.
        RegistryFixture fixture(c.printers);
        c.spoil(fixture.registry);
        if (c.found)
            EXPECT_EQ(fixture.Find(), *c.found);
        else
            EXPECT_THROW(fixture.Find(), RegistryReadError);
        // The listing names every printer all the same.
        EXPECT_EQ(ListUsbPrintersInRegistry(fixture.registry, "1A2B").size(), c.printers.size());
    }
}

TEST(UsbRegistryWalk, DevicePathFromKeyName)
{
    const std::string key = "##?#USB#VID_1A2B&PID_0001#7&1a&0&2#" + kGuid;
    // The instance id, with # for its backslashes, occurs in the key name, so the name is turned
    // into a path; only the first four characters change, from ##?# to \\?\.
    EXPECT_EQ(UsbDevicePathFromKey(key, "USB\\VID_1A2B&PID_0001\\7&1a&0&2"), PathOf("7&1a&0&2"));
    // An instance that does not occur in the name leaves the name as it is.
    EXPECT_EQ(UsbDevicePathFromKey(key, "USB\\VID_9999&PID_0001\\x"), key);
}

TEST(UsbIds, VendorIdsAndComparison)
{
    // A vendor id is exactly four hexadecimal digits in either case: 1A2 is too short, and the G
    // in 1A2G is not a digit.
    EXPECT_TRUE(IsUsbVendorId("1a2B"));
    EXPECT_FALSE(IsUsbVendorId("1A2"));
    EXPECT_FALSE(IsUsbVendorId("1A2G"));
    EXPECT_TRUE(SameUsbId("1a2b", "1A2B"));
    EXPECT_FALSE(SameUsbId("1a2b", "1a2c"));
}

}  // namespace
}  // namespace quav
