/*
 * Checks the Windows device code against a registry, device files and COM ports instead of fakes.
 * The USB tests seed a printer tree through ScratchKeys, then look it up both in process and
 * through the quav program. Where the found node is linked to a file, the first test also opens
 * it, writes through PrinterPort and compares the file with what was sent; the serial test does
 * the same through COM1. When WineSetupPath gives nothing, the part that needs it is skipped. The
 * last test needs only opens that fail.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "child_process.h"
#include "discovery/device_path.h"
#include "discovery/registry_usb_walk.h"
#include "discovery/system_usb_printers.h"
#include "json_lines.h"
#include "port/port_probe.h"
#include "port/printer_port.h"
#include "port/win32/win32_device.h"
#include "scratch_registry.h"
#include "settings/settings.h"
#include "temp_dir.h"
#include "text/win32/system_error_text.h"
#include "wine_setup.h"

namespace quav {
namespace {

// Stands in for the user: it never ends a wait itself and declines a retry after a timeout. What
// the port reports is kept, so a test can require silence as well as a message.
class RecordingClient : public PortClient {
public:
    bool AskRetryAfterTimeout() override { return false; }
    void ShowUsbNotReady() override { ++usbNotReady; }
    bool KeepWaiting(WaitCause) override { return true; }
    void Notice(const std::string& text) override { notices.push_back(text); }

    int usbNotReady = 0;
    std::vector<std::string> notices;
};

// Both constants lose their first character here, because SeedUsbPrinters uses them as paths below
// the root key given to ScratchKeys.
const std::string kClass = std::string(kUsbPrinterClassKey).substr(1);
const std::string kEnum = std::string(kUsbPrintEnumKey).substr(1);
// The device interface class of USB printers. It ends the seeded key names and the expected nodes
// alike, so both must use this one value.
const std::string kGuid = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// scripts/test-windows.sh links this name, lower-cased, in dosdevices.
const std::string kPresentInstance = "USB\\VID_1A2B&PID_0001\\QUAVTEST01";

// The USB printing support's keys as Windows lays them out: our printer, an
// unplugged one of ours that comes first, another maker's, a second product.
void SeedUsbPrinters(ScratchKeys& keys)
{
    // This list decides what counts as plugged in, and Count must match the numbered values.
    // AAGONE and QUAVTEST02 have an interface below but no entry here, so they are absent.
    keys.Integer(kEnum, "Count", 2);
    keys.Text(kEnum, "0", "USB\\VID_9999&PID_0001\\OTHER");
    keys.Text(kEnum, "1", kPresentInstance);
    const struct {
        std::string instance;
        std::string description;
    } interfaces[] = {
        {"USB\\VID_1A2B&PID_0001\\AAGONE", "QUAV 4T"},
        {kPresentInstance, "  quav 4T label printer"},
        {"USB\\VID_1A2B&PID_0002\\QUAVTEST02", "QUAV 4T"},
        {"USB\\VID_9999&PID_0001\\OTHER", "XJ other"},
    };
    for (const auto& i : interfaces) {
        // A key name cannot hold a backslash, so "USB\VID_1A2B&PID_0001\QUAVTEST01" is stored as
        // "##?#USB#VID_1A2B&PID_0001#QUAVTEST01#" plus the class. The node discovery returns
        // starts with "\\?\" in place of "##?#".
        std::string name = i.instance;
        std::replace(name.begin(), name.end(), '\\', '#');
        const std::string key = kClass + "\\##?#" + name + "#" + kGuid;
        keys.Text(key, "DeviceInstance", i.instance);
        keys.Text(key + "\\#\\Device Parameters", "Port Description", i.description);
    }
}

TEST(WineUsbPrinter, FoundInTheRegistryAndWrittenByteExact)
{
    ScratchKeys keys(HKEY_LOCAL_MACHINE);
    SeedUsbPrinters(keys);
    const std::string expected = "\\\\?\\USB#VID_1A2B&PID_0001#QUAVTEST01#" + kGuid;
    // AAGONE has the same vendor and comes earlier, so a search that ignored the present list
    // would return its node instead.
    const FoundUsbPrinter found = FindSystemUsbPrinter("1A2B");
    EXPECT_EQ(found.node, expected);
    EXPECT_TRUE(found.printerNode);
    EXPECT_EQ(FindSystemUsbPrinter("5555").node, "");
    EXPECT_EQ(ClassifyDevicePath(expected), DeviceKind::UsbPrinter);

    // usb_vendor_id as lsusb prints it or as the registry writes it.
    for (const char* written : {"1A2B", "1a2b"}) {
        SCOPED_TRACE(written);
        // The lower-case form reaches the searches only by way of ParseSettings; the direct calls
        // in this test all pass upper case.
        const Settings settings = ParseSettings(std::string("usb_vendor_id = \"") + written + "\"\n", "c.toml");
        EXPECT_EQ(FindSystemUsbPrinter(settings.usbVendorId).node, expected);
        const std::vector<UsbPrinterListing> listed = ListSystemUsbPrinters(settings.usbVendorId);
        ASSERT_EQ(listed.size(), 2u);  // the unplugged one is not present
        const auto chosen = std::find_if(listed.begin(), listed.end(), [](const auto& p) { return p.chosen; });
        ASSERT_NE(chosen, listed.end());
        EXPECT_EQ(chosen->node, expected);
        // The seeded blanks and lower-case letters come back untouched, and they do not keep the
        // printer from being taken.
        EXPECT_EQ(chosen->description, "  quav 4T label printer");
        EXPECT_EQ(chosen->code, UsbVerdict::Taken);
        for (const UsbPrinterListing& other : listed) {
            if (!other.chosen) {
                EXPECT_EQ(other.code, UsbVerdict::VendorMismatch) << other.node;
            }
        }
    }

    const std::string file = WineSetupPath("QUAV_WINE_USB_FILE");
    // The registry checks have already run by now; only the write below depends on the linked
    // file.
    if (file.empty())
        GTEST_SKIP() << "no USB printer path is linked in this Wine prefix (scripts/test-windows.sh does it)";
    // The final comparison takes the whole file, so bytes left from an earlier run would fail it.
    Truncate(file);
    Win32Device device(DefaultPortMap());
    RecordingClient client;
    // Steps of 7 modulo 256 pass through every byte value, 16 times each in 4096 bytes. Zeros,
    // line ends and control characters are thus all included, and any translation on the way would
    // show.
    std::string bytes = "\r\n~H,TTF,AName,3\r";
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>(i * 7);
    {
        // The target says only USB; the lambda supplies the node. The block ends the port's life
        // before the file is read back.
        PrinterPort port(device, client, [] { return FindSystemUsbPrinter("1A2B"); });
        ASSERT_TRUE(port.Open(PortTargetOfIndex(kPortIndexUsb))) << port.LastFailure().detail;
        EXPECT_EQ(port.PortName(), expected);
        // One byte goes by WriteByte and the rest by Write, so the two ways of sending must join
        // without a gap or a repeat.
        ASSERT_TRUE(port.WriteByte(bytes[0]));
        ASSERT_TRUE(port.Write(bytes.data() + 1, static_cast<std::int32_t>(bytes.size() - 1)));
        EXPECT_TRUE(port.Flush());
    }
    EXPECT_EQ(client.usbNotReady, 0);
    EXPECT_TRUE(client.notices.empty());
    EXPECT_EQ(ReadAll(file), bytes);
}

// quav ports with usb_vendor_id as lsusb prints it or as the registry writes
// it: the same printer marked, each present printer with its verdict.
TEST(WineUsbPrinter, QuavPortsMarksTheSamePrinterForEitherCase)
{
    ScratchKeys keys(HKEY_LOCAL_MACHINE);
    SeedUsbPrinters(keys);
    const testing::TempDir dir;
    for (const char* written : {"1a2b", "1A2B"}) {
        SCOPED_TRACE(written);
        const std::string config = dir.Write("c.toml", std::string("usb_vendor_id = \"") + written + "\"\n");
        const auto run = testing::RunToEnd({QUAV_BIN, "--config", config, "--port", "USB", "--json", "ports"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> verdicts;
        // Each printer row becomes one string, with a star if chosen, so a single comparison
        // covers presence, order, mark and verdict.
        for (const auto& row : testing::JsonLines(run.out))
            if (row.value("kind", "") == "usb_printer")
                verdicts.push_back(row["node"].get<std::string>() + (row["chosen"] == true ? " * " : " ") +
                                   row["verdict_code"].get<std::string>());
        EXPECT_EQ(verdicts,
                  (std::vector<std::string>{"\\\\?\\USB#VID_1A2B&PID_0001#QUAVTEST01#" + kGuid + " * taken",
                                            "\\\\?\\USB#VID_9999&PID_0001#OTHER#" + kGuid + " vendor-mismatch"}))
            << run.out;
    }
}

TEST(WineSerialPort, Com1On115200EightNoneOneWithoutModemLines)
{
    const std::string out = WineSetupPath("QUAV_WINE_COM1_OUT");
    if (out.empty())
        GTEST_SKIP() << "COM1 is not mapped to a terminal in this Wine prefix (scripts/test-windows.sh does it)";
    Win32Device device(DefaultPortMap());
    RecordingClient client;
    const std::string bytes = "\r\n^default\r\n" + std::string(600, 'Q') + "\x7f";
    // This file is not emptied first: its old length is noted, and only what follows it is
    // compared.
    const std::size_t before = ReadAll(out).size();
    {
        PrinterPort port(device, client);
        ASSERT_TRUE(port.Open(PortTargetOfIndex(1))) << port.LastFailure().detail;
        LineSettings line;
        ASSERT_TRUE(device.GetLineSettings(line));
        EXPECT_EQ(line.baudRate, 115200u);
        EXPECT_EQ(line.parity, 0);
        EXPECT_EQ(line.byteSize, 8);
        // Win32 encodes one stop bit as 0, and no parity likewise as 0.
        EXPECT_EQ(line.stopBits, 0);
        // A terminal has no modem lines: the user is told once and the bytes go.
        ASSERT_EQ(client.notices.size(), 1u);
        // The notice continues with a semicolon after the system's message, so the message's
        // closing full stops are dropped before comparing.
        std::string reason = SystemMessageInline(ERROR_NOT_SUPPORTED);
        while (!reason.empty() && reason.back() == '.')
            reason.pop_back();
        EXPECT_EQ(client.notices[0].rfind("COM1: " + reason + "; this port cannot report clear-to-send", 0), 0u)
            << client.notices[0];
        ASSERT_TRUE(port.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())));
        EXPECT_TRUE(port.Flush());
    }
    EXPECT_EQ(client.notices.size(), 1u);
    EXPECT_EQ(ReadWhenComplete(out, before + bytes.size()).substr(before), bytes);
}

TEST(WinePorts, FailedOpensNameTheConnectionAndTheWindowsDevice)
{
    // COM10 and above exist only in the device namespace; COM12 is the
    // adapter the test set-up provides, COM13 is never there.
    Win32Device device({{"COM3", "COM13"}, {"COM4", "COM5"}});
    // COM13 is shown with its device namespace prefix, COM5 without one, and a path that is not in
    // the map stands alone without brackets.
    const struct {
        std::string name;
        std::string detail;
    } cases[] = {
        {"COM3", "COM3 (\\\\.\\COM13): "},
        {"COM4", "COM4 (COM5): "},
        {"\\\\?\\USB#VID_1A2B&PID_0001#NONE#" + kGuid, "\\\\?\\USB#VID_1A2B&PID_0001#NONE#" + kGuid + ": "},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(device.Open(c.name));
        EXPECT_FALSE(device.IsOpen());
        const std::string system = device.SystemErrorText();
        EXPECT_FALSE(system.empty()) << c.name;
        EXPECT_EQ(device.LastErrorDetail().rfind(c.detail, 0), 0u) << device.LastErrorDetail();
        // Only the first line of the system's text is looked for; without a line break, substr
        // takes all of it.
        EXPECT_NE(device.LastErrorDetail().find(system.substr(0, system.find_first_of("\r\n"))), std::string::npos);
    }
    EXPECT_EQ(ProbeSystemPort("COM13").state, PortState::Missing);
}

}  // namespace
}  // namespace quav
