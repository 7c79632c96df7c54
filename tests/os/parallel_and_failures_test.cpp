#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "discovery/device_path.h"
#include "discovery/system_usb_printers.h"
#include "fixtures.h"
#include "port/linux/linux_device.h"
#include "port/port_probe.h"
#include "port/printer_port.h"
#include "testbed.h"

namespace quav::ostest {
namespace {

// A serial port, a parallel printer port and a USB printer, side by side.
class DevicesTest : public ::testing::Test {
protected:
    DevicesTest()
    {
        bed.AddFromString(kSerialPortTtyS0);
        bed.AddFromString(kParallelPrinterLp0);
        bed.AddFromString(kUsbPrinterLp0);
    }

    Testbed bed;
    RecordingClient client;
    SteppingClock clock;
    // Port names as the settings map them to nodes. The USB printer has no entry; the tests reach
    // it by its path or by searching for it.
    const std::map<std::string, std::string> ports{{"COM1", "/dev/ttyS0"}, {"LPT1", "/dev/lp0"}};
};

TEST_F(DevicesTest, NodesAreClassifiedByWhatTheSystemKnowsOfThem)
{
    const std::string file = ::testing::TempDir() + "quav-not-a-device";
    std::ofstream(file) << "x";
    const struct {
        std::string path;
        DeviceKind kind;
    } cases[] = {
        {"/dev/ttyS0", DeviceKind::Serial},       {"/dev/lp0", DeviceKind::Parallel},
        {"/dev/usb/lp0", DeviceKind::UsbPrinter}, {file, DeviceKind::Unknown},
        {"/dev/usb/lp9", DeviceKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDevicePath(c.path), c.kind) << c.path;
}

TEST_F(DevicesTest, Lpt1IsTheMappedNodeAndGetsNoLineSettingsAndNoWait)
{
    FakeLine line(bed, "/dev/lp0");
    line.clearToSend = false;  // a parallel port has no such wire; it must not matter
    FarEndReader reader(bed.FarEnd("/dev/lp0"));
    LinuxDevice device(ports);
    PrinterPort com(device, client, {}, clock.Timing());
    ASSERT_TRUE(com.Open(PortTargetOfIndex(kPortIndexLpt1))) << com.LastFailure().detail;
    EXPECT_EQ(device.Node(), "/dev/lp0");
    EXPECT_EQ(device.Kind(), DeviceKind::Parallel);

    const std::vector<std::uint8_t> data = Pattern(5000);
    ASSERT_TRUE(com.Write(data.data(), static_cast<std::int32_t>(data.size())));
    com.Close();
    EXPECT_EQ(reader.Finish(data.size()), data);
    EXPECT_EQ(line.modemReads, 0);
    EXPECT_EQ(client.waits, 0);

    LineSettings settings;
    ASSERT_TRUE(device.Open("LPT1"));
    EXPECT_FALSE(device.GetLineSettings(settings));
    EXPECT_FALSE(device.SetLineSettings({115200, 0, 8, 0}));
    EXPECT_EQ(device.SystemErrorText(), "Inappropriate ioctl for device");
}

// An errno value for the failing write and the full message expected from it.
struct WriteFailureCase {
    int error;
    const char* detail;
};

TEST_F(DevicesTest, PrinterFailingMidSendEndsTheSendNamingTheDeviceAndHowFarItGot)
{
    const WriteFailureCase cases[] = {
        {EIO, "/dev/usb/lp0: Input/output error"},
        {ENODEV, "/dev/usb/lp0: No such device (the printer was unplugged or switched off)"},
    };
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.detail);
        FakeLine line(bed, "/dev/usb/lp0");
        line.writesBeforeFailure = 1;
        line.failureError = c.error;
        FarEndReader reader(bed.FarEnd("/dev/usb/lp0"));
        LinuxDevice device(ports);
        PrinterPort com(
            device, client, [] { return FindSystemUsbPrinter("1A2B"); }, clock.Timing());
        ASSERT_TRUE(com.Open(PortTargetOfIndex(kPortIndexUsb))) << com.LastFailure().detail;

        const std::vector<std::uint8_t> data = Pattern(30);
        ASSERT_TRUE(com.Write(data.data(), 10));
        EXPECT_FALSE(com.Write(data.data() + 10, 20));
        EXPECT_EQ(com.LastFailure().kind, PortFailure::Kind::WriteFailed);
        EXPECT_EQ(com.LastFailure().detail, c.detail);
        EXPECT_EQ(com.BytesSent(), 10u);
        com.Close();
        EXPECT_EQ(reader.Finish(10), std::vector<std::uint8_t>(data.begin(), data.begin() + 10));
        umockdev_testbed_detach_ioctl(bed.get(), "/dev/usb/lp0", nullptr);
    }
}

TEST_F(DevicesTest, SecondSenderOnTheSameDeviceIsTurnedAwayAsBusy)
{
    // Two names that go through the port map and one plain path, since the lock has to hold for
    // both ways of naming a device.
    for (const std::string name : {"COM1", "LPT1", "/dev/usb/lp0"}) {
        SCOPED_TRACE(name);
        LinuxDevice first(ports);
        LinuxDevice second(ports);
        ASSERT_TRUE(first.Open(name)) << first.LastErrorDetail();
        // The busy message names the node, not the name used to open it: for COM1 it speaks of
        // /dev/ttyS0.
        const std::string node = first.Node();
        EXPECT_FALSE(second.Open(name));
        EXPECT_EQ(second.LastErrorDetail(), node + " is busy: another program is sending to it");
        EXPECT_EQ(ProbeSystemPort(node).state, PortState::Busy);

        // Closing must release the device, first for the probe and then for the second sender.
        first.Close();
        EXPECT_EQ(ProbeSystemPort(node).state, PortState::Ok);
        EXPECT_TRUE(second.Open(name)) << second.LastErrorDetail();
    }
}

TEST_F(DevicesTest, MissingDeviceIsNamed)
{
    LinuxDevice device(std::map<std::string, std::string>{{"COM2", "/dev/ttyS1"}});
    EXPECT_FALSE(device.Open("COM2"));
    EXPECT_EQ(device.LastErrorDetail(), "/dev/ttyS1: no such device");
    EXPECT_EQ(ProbeSystemPort("/dev/ttyS1").state, PortState::Missing);

    EXPECT_FALSE(device.Open("LPT2"));
    EXPECT_EQ(device.LastErrorDetail(), "LPT2 is not mapped to a device node in the settings");

    PrinterPort com(device, client, {}, clock.Timing());
    EXPECT_FALSE(com.Open(PortTargetOfIndex(2)));
    EXPECT_EQ(com.LastFailure().detail, "/dev/ttyS1: no such device");
}

}  // namespace
}  // namespace quav::ostest
