/*
 * Drives the serial port code against a pseudo-terminal posing as /dev/ttyS0. Line settings are
 * read back at its far end, FakeLine decides whether clear-to-send is on and counts writes, and a
 * recording client and a stepping clock take the place of the user and the time. The client's
 * hooks run inside the call under test, so a test can change the wire in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include "port/linux/linux_device.h"
#include "port/printer_port.h"
#include "fixtures.h"
#include "testbed.h"

namespace quav::ostest {
namespace {

// COM1 on a fake /dev/ttyS0 whose clear-to-send wire the test holds.
class SerialPortTest : public ::testing::Test {
protected:
    SerialPortTest()
    {
        // The node must exist before FakeLine can attach to it and before its far end can be
        // fetched.
        bed.AddFromString(kSerialPortTtyS0);
        line = std::make_unique<FakeLine>(bed, "/dev/ttyS0");
        farEnd = bed.FarEnd("/dev/ttyS0");
    }

    // Both ends of a pseudo-terminal share one set of settings, so what the device sets on its
    // side can be read here.
    termios FarEndSettings() const
    {
        termios t{};
        EXPECT_EQ(::tcgetattr(farEnd, &t), 0);
        return t;
    }

    // Members are destroyed from the last up: the device goes before the line, and the line before
    // the bed it is attached to.
    Testbed bed;
    std::unique_ptr<FakeLine> line;
    int farEnd = -1;
    LinuxDevice device{{{"COM1", "/dev/ttyS0"}}};
    RecordingClient client;
    SteppingClock clock;
};

TEST_F(SerialPortTest, OpenSetsRaw115200Line8N1AndNothingGoesOutWhileClearToSendIsOff)
{
    line->clearToSend = false;
    // The third wait turns the line on, so Open must return after exactly three.
    client.onWait = [&] {
        if (client.waits == 3)
            line->clearToSend = true;
    };
    PrinterPort com(device, client, {}, clock.Timing());
    ASSERT_TRUE(com.Open(PortTargetOfIndex(1))) << com.LastFailure().detail;
    EXPECT_EQ(client.waits, 3);
    EXPECT_EQ(client.questions, 0);

    const termios t = FarEndSettings();
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << "output processing would change the bytes";

    // The printer holds the line off in the middle of a send: the write waits.
    FarEndReader reader(farEnd);
    const std::vector<std::uint8_t> first = Pattern(300);
    ASSERT_TRUE(com.Write(first.data(), static_cast<std::int32_t>(first.size())));
    line->clearToSend = false;
    // The waits of Open are already in the count, so the fifth wait of the coming write is this
    // number plus 5.
    const int waitsBefore = client.waits;
    client.onWait = [&] {
        if (client.waits == waitsBefore + 5)
            line->clearToSend = true;
    };
    // Only the low byte goes out: 0x1234 is sent as 0x34.
    ASSERT_TRUE(com.WriteByte(0x1234));
    EXPECT_EQ(client.waits, waitsBefore + 5);
    com.Close();

    std::vector<std::uint8_t> expected = first;
    expected.push_back(0x34);
    EXPECT_EQ(reader.Finish(expected.size()), expected);
    EXPECT_EQ(line->writesWhileClearToSendOff, 0);
    EXPECT_GT(line->modemReads, 0);
}

TEST_F(SerialPortTest, TimeOutQuestionComesAfterTwoSecondsAndNoClosesThePort)
{
    line->clearToSend = false;
    // Each reading moves the clock on by 600 ms, so the fifth reading is 2400 ms after the first,
    // past the two seconds, with no real time spent.
    clock.step = std::chrono::milliseconds(600);
    PrinterPort com(device, client, {}, clock.Timing());
    EXPECT_FALSE(com.Open(PortTargetOfIndex(1)));
    // With no answers queued the client says no, which is what ends the wait.
    EXPECT_EQ(client.questions, 1);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(com.LastFailure().kind, PortFailure::Kind::ClearToSendRefused);
    EXPECT_EQ(line->writes, 0);
}

TEST_F(SerialPortTest, YesToTheQuestionWaitsOnUntilClearToSendComes)
{
    line->clearToSend = false;
    clock.step = std::chrono::milliseconds(600);
    // A single yes is queued, and the hook turns the line on during that question. A second
    // question would be answered no and fail the open.
    client.answers = {true};
    client.onQuestion = [&] { line->clearToSend = true; };
    PrinterPort com(device, client, {}, clock.Timing());
    ASSERT_TRUE(com.Open(PortTargetOfIndex(1)));
    EXPECT_EQ(client.questions, 1);
}

struct LineCase {
    // Speed, parity, data bits and stop bits. The last is a code: 0 is one stop bit, 1 is one and
    // a half, 2 is two.
    LineSettings asked;
    bool accepted;
    tcflag_t flags;  // CSIZE, PARENB, PARODD and CSTOPB as the line then runs
};

TEST_F(SerialPortTest, LineSettingsReachTheLineOrAreRefusedWhole)
{
    // A pseudo-terminal runs any speed and stop bits but always 8 bits
    // without parity, and says yes to a request it only partly carries out.
    const LineCase cases[] = {
        {{115200, 0, 8, 0}, true, CS8}, {{19200, 0, 8, 2}, true, CS8 | CSTOPB},
        {{9600, 2, 7, 0}, false, 0},                                    // the line ignores part of it
        {{57600, 1, 8, 0}, false, 0},                                   // likewise
        {{12345, 0, 8, 0}, false, 0},                                   // no such rate on this system
        {{115200, 0, 9, 0}, false, 0},  {{115200, 0, 8, 1}, false, 0},  // one and a half stop bits
    };
    ASSERT_TRUE(device.Open("COM1"));
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.asked.baudRate);
        // Taken anew for each case, since the settings carry over: after the second case the line
        // runs at 19200 with two stop bits, and each refusal that follows must leave it so.
        const termios before = FarEndSettings();
        EXPECT_EQ(device.SetLineSettings(c.asked), c.accepted);
        const termios after = FarEndSettings();
        if (!c.accepted) {
            EXPECT_EQ(device.SystemErrorText(), "Invalid argument");
            EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
            EXPECT_EQ(after.c_cflag, before.c_cflag);
            continue;
        }
        EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.flags);
        LineSettings read;
        ASSERT_TRUE(device.GetLineSettings(read));
        EXPECT_EQ(read.baudRate, c.asked.baudRate);
        EXPECT_EQ(read.parity, c.asked.parity);
        EXPECT_EQ(read.byteSize, c.asked.byteSize);
        EXPECT_EQ(read.stopBits, c.asked.stopBits);
    }
}

TEST_F(SerialPortTest, RefusedRateRaisesTheLineSettingsErrorWithTheSystemsText)
{
    PrinterPort com(device, client, {}, clock.Timing());
    ASSERT_TRUE(com.Open(PortTargetOfIndex(1)));
    try {
        // The caller's values differ from those in the message: 'n' appears as parity 0, and one
        // stop bit as code 0.
        com.SetLineSettings(12345, 'n', 8, 1);
        FAIL() << "no error";
    } catch (const LineSettingsError& e) {
        EXPECT_STREQ(
            e.what(),
            "Set port state fault because Invalid argument\nBaudrate=12345;Parity=0;Data length=8;Stop bits=0");
    }
}

}  // namespace
}  // namespace quav::ostest
