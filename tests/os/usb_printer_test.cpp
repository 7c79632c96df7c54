#include <gtest/gtest.h>

#include "discovery/system_usb_printers.h"
#include "port/linux/linux_device.h"
#include "port/printer_port.h"
#include "settings/settings.h"
#include "testbed.h"

namespace quav::ostest {
namespace {

constexpr const char* kVendor = "1A2B";  // as the settings file writes it; the system says 1a2b

// Five USB printers, listed in this order by the device tree:
//   lp4  ours: "XJ-100 Label", but a later printer number
//   lp0  another maker's vendor id, though its name begins with the brand
//   lp1  our vendor id with another product id
//   lp2  product 0001 whose name holds the maker's name
//   lp3  ours: no product name, its device id's model "   quav LP-200"
class UsbPrinterTest : public ::testing::Test {
protected:
    UsbPrinterTest() { bed.AddFromFile(QUAV_OS_FIXTURES "/usb_printers.umockdev"); }

    Testbed bed;
    RecordingClient client;
    SteppingClock clock;
};

TEST_F(UsbPrinterTest, FindsTheLowestNumberedPrinterOfOursAmongDecoys)
{
    const FoundUsbPrinter found = FindSystemUsbPrinter(kVendor);
    EXPECT_EQ(found.node, "/dev/usb/lp3");
    EXPECT_TRUE(found.printerNode);
    EXPECT_EQ(FindSystemUsbPrinter("FFFF").node, "");
}

TEST_F(UsbPrinterTest, ListingTellsWhyEachPrinterIsTakenOrPassedOver)
{
    const std::vector<UsbPrinterListing> printers = ListSystemUsbPrinters(kVendor);
    ASSERT_EQ(printers.size(), 5u);
    struct Row {
        const char* node;
        const char* vendor;
        const char* product;
        const char* description;
        bool chosen;
        const char* code;
        const char* verdict;
    };
    const Row expected[] = {
        {"/dev/usb/lp0", "04b8", "0001", "QUAV 200", false, "vendor-mismatch",
         "another maker's printer (vendor 04b8, not 1A2B)"},
        {"/dev/usb/lp1", "1a2b", "0002", "QUAV 300", false, "product-mismatch", "another product (0002, not 0001)"},
        {"/dev/usb/lp2", "1a2b", "0001", "KORVA QUAV 400", false, "description-mismatch",
         "its description is not one of ours"},
        {"/dev/usb/lp3", "1a2b", "0001", "   quav LP-200", true, "taken", "ours; the USB connection opens this one"},
        {"/dev/usb/lp4", "1a2b", "0001", "XJ-100 Label", false, "not-first",
         "ours, but the USB connection opens one listed before it"},
    };
    for (std::size_t i = 0; i < printers.size(); ++i) {
        SCOPED_TRACE(expected[i].node);
        EXPECT_EQ(printers[i].node, expected[i].node);
        EXPECT_EQ(printers[i].vendorId, expected[i].vendor);
        EXPECT_EQ(printers[i].productId, expected[i].product);
        EXPECT_EQ(printers[i].description, expected[i].description);
        EXPECT_EQ(printers[i].chosen, expected[i].chosen);
        EXPECT_EQ(UsbVerdictCode(printers[i].code), std::string(expected[i].code));
        EXPECT_EQ(printers[i].verdict, expected[i].verdict);
    }
}

// The vendor id as the settings file may hold it: the system writes it in
// lower case, the registry in upper case, a person either way.
TEST_F(UsbPrinterTest, VendorIdFromTheSettingsMatchesInEitherCase)
{
    for (const char* written : {"1A2B", "1a2b", "1a2B"}) {
        SCOPED_TRACE(written);
        const Settings settings = ParseSettings(std::string("usb_vendor_id = \"") + written + "\"\n", "c.toml");
        EXPECT_EQ(FindSystemUsbPrinter(settings.usbVendorId).node, "/dev/usb/lp3");
        const std::vector<UsbPrinterListing> printers = ListSystemUsbPrinters(settings.usbVendorId);
        ASSERT_EQ(printers.size(), 5u);
        EXPECT_TRUE(printers[3].chosen);
        EXPECT_EQ(printers[3].code, UsbVerdict::Taken);
    }
}

TEST_F(UsbPrinterTest, UsbConnectionWritesEveryByteToTheChosenPrinterOnly)
{
    const int chosen = bed.FarEnd("/dev/usb/lp3");
    FarEndReader reader(chosen);
    LinuxDevice device({});
    PrinterPort com(
        device, client, [] { return FindSystemUsbPrinter(kVendor); }, clock.Timing());
    ASSERT_TRUE(com.Open(PortTargetOfIndex(kPortIndexUsb))) << com.LastFailure().detail;
    EXPECT_EQ(com.PortName(), "/dev/usb/lp3");
    EXPECT_EQ(device.Kind(), DeviceKind::UsbPrinter);
    EXPECT_EQ(client.usbNotReady, 0);

    // More than the far end holds at once, so writes are taken in parts.
    const std::vector<std::uint8_t> data = Pattern(70000);
    ASSERT_TRUE(com.Write(data.data(), 1));
    ASSERT_TRUE(com.Write(data.data() + 1, static_cast<std::int32_t>(data.size() - 2)));
    ASSERT_TRUE(com.WriteByte(data.back()));
    com.Close();

    EXPECT_EQ(reader.Finish(data.size()), data);
    EXPECT_EQ(com.BytesSent(), data.size());
    for (const char* decoy : {"/dev/usb/lp0", "/dev/usb/lp1", "/dev/usb/lp2", "/dev/usb/lp4"})
        EXPECT_EQ(BytesWaiting(bed.FarEnd(decoy)), 0u) << decoy;
}

TEST_F(UsbPrinterTest, NoPrinterOfTheMakerMeansTheUsbConnectionDoesNotOpen)
{
    LinuxDevice device({});
    PrinterPort com(
        device, client, [] { return FindSystemUsbPrinter("FFFF"); }, clock.Timing());
    EXPECT_FALSE(com.Open(PortTargetOfIndex(kPortIndexUsb)));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(client.usbNotReady, 0);
}

}  // namespace
}  // namespace quav::ostest
