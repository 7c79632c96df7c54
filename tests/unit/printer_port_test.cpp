/*
 * Exercises PrinterPort against a scripted FakeDevice, a RecordingHost that notes questions and
 * notices, and a ManualClock. Control runs from Open, which picks the device, sets up a serial
 * line and checks clear-to-send, through Write, which may have to wait for that line again, to
 * LastFailure and BytesSent for the outcome. A test sets the fakes' hooks and limits, acts, and
 * then judges by the recorded calls and events. One state outlives a port object: the memory of
 * notices already given.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "port/notice_memory.h"
#include "port/printer_port.h"

namespace quav {
namespace {

using testing::FakeDevice;
using testing::ManualClock;
using testing::RecordingHost;

const std::string kUsbPath = "\\\\?\\USB#VID_1A2B&PID_0001#5&2c3f7a&0&1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

struct Fixture {
    FakeDevice device;
    RecordingHost host;
    ManualClock clock;
    std::string usbPath = kUsbPath;
    bool usbPrinterNode = true;  // what the USB choice says of the node it found
    // Declared last because it is built from the members above; they exist before it and are
    // destroyed after it. The lambda reads usbPath and usbPrinterNode when it is called, so a test
    // can change them after the fixture is made, as long as it does so before Open.
    PrinterPort com{device, host, [this] { return FoundUsbPrinter{usbPath, usbPrinterNode}; }, clock.Timing()};
};

TEST(PrinterPortOpen, PortIndexChoosesDeviceAndSetUp)
{
    struct Case {
        int index;
        bool opens;
        std::string name;
        int lineSets;    // line settings written
        int lineReads;   // line settings read
        int modemReads;  // clear-to-send readings
    };
    // COM5 and COM7 are both serial and both have clear-to-send read, but only COM5 has its line
    // settings read and written. LPT1 and the USB printer get neither.
    const Case cases[] = {
        {0, true, "LPT1", 0, 0, 0},
        {5, true, "COM5", 1, 1, 1},
        {7, true, "COM7", 0, 0, 1},
        {300, true, kUsbPath, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each row, so the call counts start from zero.
        Fixture f;
        EXPECT_EQ(f.com.Open(PortTargetOfIndex(c.index)), c.opens) << c.index;
        EXPECT_EQ(f.com.PortName(), c.name);
        EXPECT_EQ(f.device.CountCalls("set"), c.lineSets) << c.index;
        EXPECT_EQ(f.device.CountCalls("get"), c.lineReads) << c.index;
        EXPECT_EQ(f.device.CountCalls("modem"), c.modemReads) << c.index;
        EXPECT_EQ(f.device.CountCalls("prepare"), 1);
        EXPECT_TRUE(f.host.events.empty()) << c.index;
    }
}

// A connection's own rules decide the open, whatever its name: only a serial
// line gets line settings and clear-to-send, and only the one designed COM
// port keeps its settings.
TEST(PrinterPortOpen, ConnectionTypeDecidesTheSetUp)
{
    struct Case {
        PortTarget target;
        std::string opened;  // the name the device is opened by
        int lineSets;
        int modemReads;
    };
    using enum ConnectionType;
    // Compare ttyUSB0 with COM7: both are serial and gated by clear-to-send, but
    // AsTheSystemHasThem leaves COM7's settings unwritten. A network connection named LPT1 and a
    // serial line named lpt3 show that the name plays no part.
    const Case cases[] = {
        {{"ttyUSB0", Serial, LineRules::Serial115200}, "ttyUSB0", 1, 1},
        {{"COM7", Serial, LineRules::AsTheSystemHasThem}, "COM7", 0, 1},
        {{"/dev/ttyS6", Serial, LineRules::Serial115200}, "/dev/ttyS6", 1, 1},
        {{"lpt3", Serial, LineRules::Serial115200}, "lpt3", 1, 1},  // a serial line, whatever it is called
        {{"LPT1", Parallel, LineRules::None}, "LPT1", 0, 0},
        {{"LPT2", Parallel, LineRules::None}, "LPT2", 0, 0},
        {{"Shipping desk", Network, LineRules::None}, "Shipping desk", 0, 0},
        {{"LPT1", Network, LineRules::None}, "LPT1", 0, 0},
        {{"out.bin", File, LineRules::None}, "out.bin", 0, 0},
        {{"/dev/usb/lp0", Usb, LineRules::None, true}, "/dev/usb/lp0", 0, 0},  // given by its node
        {{"", Usb, LineRules::None}, kUsbPath, 0, 0},                        // found when it opens
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_TRUE(f.com.Open(c.target)) << c.opened;
        // The open has to be the first call of all, with the name passed on unchanged; for the USB
        // target without a name it is the path that the USB choice found.
        EXPECT_EQ(f.device.calls.front(), "open " + c.opened);
        EXPECT_EQ(f.device.CountCalls("prepare"), 1) << c.opened;
        EXPECT_EQ(f.com.PortName(), c.opened);
        EXPECT_EQ(f.device.CountCalls("set"), c.lineSets) << c.opened;
        EXPECT_EQ(f.device.CountCalls("modem"), c.modemReads) << c.opened;
        EXPECT_TRUE(f.host.events.empty()) << c.opened;
        if (c.modemReads == 0) {
            // No gate: a write goes out though the device's lines read off.
            f.device.modem = [] { return ModemStatus{ModemStatus::Result::Read, false}; };
            EXPECT_TRUE(f.com.WriteByte('A')) << c.opened;
            EXPECT_EQ(f.device.CountCalls("modem"), 0) << c.opened;
        }
    }
    Fixture none;
    // A default target is refused before the device is touched, so no open is recorded.
    EXPECT_FALSE(none.com.Open(PortTarget{}));
    EXPECT_EQ(none.com.LastFailure().detail, "no connection port is chosen");
    EXPECT_EQ(none.device.CountCalls("open"), 0);
}

TEST(PrinterPortOpen, SerialLineIs115200EightNoneOne)
{
    Fixture f;
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(3)));
    // The codes are those of ParityCode and StopBitsCode: parity 0 is what N gives, and stop bits
    // 0 is what a count of one gives.
    EXPECT_EQ(f.device.line.baudRate, 115200u);
    EXPECT_EQ(f.device.line.parity, 0);
    EXPECT_EQ(f.device.line.byteSize, 8);
    EXPECT_EQ(f.device.line.stopBits, 0);
}

TEST(PrinterPortOpen, FailuresLeaveTheObjectClosedAndSayNothing)
{
    {
        // An empty path means that the USB choice found nothing, and Open fails without trying the
        // device.
        Fixture f;
        f.usbPath.clear();
        EXPECT_FALSE(f.com.Open(PortTargetOfIndex(kPortIndexUsb)));
        EXPECT_FALSE(f.com.IsOpen());
        EXPECT_EQ(f.device.CountCalls("open"), 0);
        EXPECT_TRUE(f.host.events.empty());
        EXPECT_EQ(f.com.LastFailure().kind, PortFailure::Kind::OpenFailed);
    }
    {
        Fixture f;
        // No port index: nothing is opened, and what was open is let go.
        ASSERT_TRUE(f.com.Open(PortTargetOfIndex(4)));
        EXPECT_FALSE(f.com.Open(PortTargetOfIndex(kPortIndexNone)));
        EXPECT_FALSE(f.com.IsOpen());
        // The single open is COM4's; the second Open call added none.
        EXPECT_EQ(f.device.CountCalls("open"), 1);
        EXPECT_EQ(f.com.LastFailure().detail, "no connection port is chosen");
    }
    {
        Fixture f;
        f.device.openResult = [](const std::string&) { return false; };
        EXPECT_FALSE(f.com.Open(PortTargetOfIndex(2)));
        // The name of the port that was tried stays readable after the failure, although the
        // object is closed.
        EXPECT_EQ(f.com.PortName(), "COM2");
        EXPECT_FALSE(f.com.IsOpen());
        EXPECT_EQ(f.com.LastFailure().detail, "fake-port: Input/output error");
    }
}

TEST(PrinterPortOpen, OpeningAnOpenObjectReleasesTheFirstHandleFirst)
{
    Fixture f;
    EXPECT_TRUE(f.com.Open({"LPT2", ConnectionType::Parallel, LineRules::None}));
    EXPECT_TRUE(f.com.Open(PortTargetOfIndex(kPortIndexLpt1)));
    // The whole call list is compared because the order matters: the close has to stand before the
    // second open, not merely somewhere in the list.
    const std::vector<std::string> expected{"open LPT2", "prepare", "close", "open LPT1", "prepare"};
    EXPECT_EQ(f.device.calls, expected);
}

TEST(PrinterPortOpen, LongUsbPathIsUsedWhole)
{
    Fixture f;
    f.usbPath = kUsbPath + std::string(120, 'x');
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(kPortIndexUsb)));
    EXPECT_EQ(f.device.calls.front(), "open " + f.usbPath);
}

TEST(PrinterPortOpen, UsbChoiceOfNoPrinterNodeSaysUsbNotReadyAndGoesOn)
{
    Fixture f;
    f.usbPath = "\\\\?\\HID#VID_1A2B&PID_0001#1";
    f.usbPrinterNode = false;
    // An unexpected node is only remarked on: the host hears of it once, and the path is still
    // opened, without any serial set-up.
    EXPECT_TRUE(f.com.Open(PortTargetOfIndex(kPortIndexUsb)));
    EXPECT_EQ(f.device.calls.front(), "open " + f.usbPath);
    EXPECT_EQ(f.host.events, std::vector<std::string>{"USB not ready"});
    EXPECT_EQ(f.device.CountCalls("set"), 0);
    EXPECT_EQ(f.device.CountCalls("modem"), 0);
}

TEST(PrinterPortLineSettings, RefusedSettingsRaiseTheSystemTextAndTheBlock)
{
    Fixture f;
    f.device.setLineResult = false;
    f.device.errorText = "The parameter is incorrect.\r\n";
    // Refused settings come as an exception, not as a false result, so a caller of Open has to be
    // ready for both.
    try {
        f.com.Open(PortTargetOfIndex(1));
        FAIL() << "no error raised";
    } catch (const LineSettingsError& error) {
        // The system's text keeps its own line end and a further newline follows, which leaves a
        // blank line before the block of settings.
        EXPECT_STREQ(error.what(),
                     "Set port state fault because The parameter is incorrect.\r\n\n"
                     "Baudrate=115200;Parity=0;Data length=8;Stop bits=0");
    }
    EXPECT_TRUE(f.com.IsOpen());  // the caller's destruction closes it
}

TEST(PrinterPortLineSettings, ParityAndStopBitCodes)
{
    // Either case of a letter is accepted, and an unknown letter such as x falls back to 0, the
    // same as N.
    const std::pair<char, int> parities[] = {{'E', 2}, {'e', 2}, {'O', 1}, {'o', 1}, {'N', 0}, {'n', 0}, {'x', 0}};
    for (auto [letter, code] : parities)
        EXPECT_EQ(PrinterPort::ParityCode(letter), code) << letter;
    // Only a count of two gives 2; counts that make no sense, such as 3 and 0, are treated as one
    // stop bit.
    const std::pair<int, int> stops[] = {{1, 0}, {2, 2}, {3, 0}, {0, 0}};
    for (auto [count, code] : stops)
        EXPECT_EQ(PrinterPort::StopBitsCode(count), code) << count;
}

TEST(PrinterPortWrite, ZeroCountClosedObjectAndLowByte)
{
    Fixture f;
    // Nothing to send is a success even on a closed port, and the device is not called; a single
    // byte on the same closed port fails.
    EXPECT_TRUE(f.com.Write("x", 0));
    EXPECT_TRUE(f.device.calls.empty());
    EXPECT_FALSE(f.com.Write("x", 1));

    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(0)));
    // Only the low eight bits go out, so 0x1234 is sent as 0x34.
    EXPECT_TRUE(f.com.WriteByte(0x1234));
    EXPECT_EQ(f.device.received, "\x34");
}

TEST(PrinterPortWrite, PartialWritesContinueAsOneWrite)
{
    Fixture f;
    struct Recorder : WireObserver {
        std::vector<std::size_t> sizes;
        void OnWrite(const unsigned char*, std::size_t count) override { sizes.push_back(count); }
        void OnPause(int) override {}
    } recorder;
    f.com.SetObserver(&recorder);
    // Ten bytes at three a time take four device writes, 3 + 3 + 3 + 1, while the observer is told
    // of one write of 10.
    f.device.acceptPerWrite = 3;
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(0)));
    const std::string data = "0123456789";
    ASSERT_TRUE(f.com.Write(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(f.device.received, data);
    EXPECT_EQ(recorder.sizes, std::vector<std::size_t>{10});
    EXPECT_EQ(f.device.CountCalls("write"), 4);
    EXPECT_EQ(f.com.BytesSent(), 10u);
}

TEST(PrinterPortWrite, FailedWriteReportsDeviceAndBytes)
{
    Fixture f;
    f.device.failAfterBytes = 4;
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(0)));
    EXPECT_FALSE(f.com.Write("abcdefgh", 8));
    EXPECT_EQ(f.com.LastFailure().kind, PortFailure::Kind::WriteFailed);
    EXPECT_EQ(f.com.LastFailure().detail, "fake-port: Input/output error");
    // BytesSent counts what the device took, not what was asked for: 4 of the 8 bytes here.
    EXPECT_EQ(f.com.BytesSent(), 4u);
}

TEST(PrinterPortWrite, CancelWhileTheDeviceHoldsBack)
{
    Fixture f;
    // The device takes no bytes but reports no failure either, so it is the host's cancel that
    // ends this write.
    f.device.acceptPerWrite = 0;
    f.host.yieldsBeforeCancel = 3;
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(0)));
    EXPECT_FALSE(f.com.Write("abc", 3));
    EXPECT_TRUE(f.com.Cancelled());
}

TEST(PrinterPortClearToSend, NoWaitForClosedParallelOrUsb)
{
    // LPT1 and the USB printer.
    for (int index : {0, 300}) {
        Fixture f;
        ASSERT_TRUE(f.com.Open(PortTargetOfIndex(index)));
        EXPECT_TRUE(f.com.WaitClearToSend());
        EXPECT_EQ(f.device.CountCalls("modem"), 0) << index;
    }
    Fixture closed;
    EXPECT_TRUE(closed.com.WaitClearToSend());
    EXPECT_EQ(closed.device.CountCalls("modem"), 0);
}

TEST(PrinterPortClearToSend, QuestionAfterTwoWholeSecondsAndNoFailsTheOpen)
{
    Fixture f;
    // Each reading moves the manual clock on by 100 ms, so the time-out is reached without any
    // real waiting. The hook has to be set before Open, which does the first wait itself.
    f.device.modem = [&] {
        f.clock.now += std::chrono::milliseconds(100);
        return ModemStatus{ModemStatus::Result::Read, false};
    };
    EXPECT_FALSE(f.com.Open(PortTargetOfIndex(2)));
    EXPECT_EQ(f.host.events, std::vector<std::string>{"Time-out"});
    EXPECT_FALSE(f.com.IsOpen());
    EXPECT_EQ(f.com.LastFailure().kind, PortFailure::Kind::ClearToSendRefused);
    // The question came with the first reading at 2 s or later, not at 1.x s.
    const auto elapsed = f.clock.now - std::chrono::steady_clock::time_point{};
    EXPECT_GE(elapsed, std::chrono::seconds(2));
    // The upper bound leaves room for about two more readings, so a question that comes clearly
    // late fails as well.
    EXPECT_LT(elapsed, std::chrono::milliseconds(2200));
}

TEST(PrinterPortClearToSend, LineComingOnAfterYesNeedsNoSecondQuestion)
{
    Fixture f;
    int readings = 0;
    f.device.modem = [&] {
        f.clock.now += std::chrono::milliseconds(100);
        // The line comes on at the 26th reading, when the readings alone have used 2.6 s: after
        // the question at 2 s, but before a second wait of that length could run out.
        return ModemStatus{ModemStatus::Result::Read, ++readings > 25};
    };
    f.host.retryAnswers = {true};
    EXPECT_TRUE(f.com.Open(PortTargetOfIndex(6)));
    EXPECT_EQ(f.host.events, std::vector<std::string>{"Time-out"});
}

TEST(PrinterPortClearToSend, NothingIsWrittenWhileTheLineIsOff)
{
    // COM1 and a connection offered after the designed ones (a serial adapter).
    for (const int portIndex : {1, 12}) {
        Fixture f;
        // The line has to be on for Open to succeed; it is switched off only afterwards, so the
        // wait under test belongs to the write.
        bool clear = true;
        f.device.modem = [&] {
            f.clock.now += std::chrono::milliseconds(100);
            return ModemStatus{ModemStatus::Result::Read, clear};
        };
        ASSERT_TRUE(f.com.Open(PortTargetOfIndex(portIndex)));
        clear = false;
        int waits = 0;
        // The line comes back after a few seconds; during a write, No to the
        // question only starts a new wait.
        f.host.onKeepWaiting = [&] {
            // Checked during the wait itself, since a count taken after WriteByte could not tell
            // an early write from a proper one.
            EXPECT_EQ(f.device.CountCalls("write"), 0);
            // Sixty waits, with 100 ms passing at each reading, outlast the 2 s time-out more than
            // once, so the question is repeated before the line returns.
            if (++waits == 60)
                clear = true;
        };
        EXPECT_TRUE(f.com.WriteByte('A')) << portIndex;
        EXPECT_EQ(f.device.received, "A");
        EXPECT_GE(f.host.events.size(), 2u) << portIndex;  // asked more than once, answered No
    }
}

TEST(PrinterPortClearToSend, UnreadableLineIsToldOncePerPortAndRunAndSendingGoesOn)
{
    // The memory is shared by the whole process; without this, a notice given in an earlier test
    // could silence the one expected here.
    NoticeMemory::Forget();
    Fixture f;
    f.device.modem = [] { return ModemStatus{ModemStatus::Result::Unsupported, false}; };
    ASSERT_TRUE(f.com.Open(PortTargetOfIndex(1)));
    EXPECT_TRUE(f.com.Write("ab", 2));
    EXPECT_TRUE(f.com.WriteByte('c'));
    EXPECT_EQ(f.device.received, "abc");
    // Open, Write and WriteByte all meet the unreadable line, yet one notice results. The
    // assertion stops the test here if there is none, because the next check reads the first
    // event.
    ASSERT_EQ(f.host.events.size(), 1u);
    EXPECT_EQ(f.host.events[0],
              "notice fake-port: Input/output error; this port cannot report clear-to-send, so the data goes out "
              "without waiting for it");

    // The next action on the same port says nothing; another port is told.
    const auto openAndWrite = [](int portIndex) {
        // A new port object with a new host: if it stays silent, that can come only from the
        // shared memory, not from anything the first object kept.
        Fixture next;
        next.device.modem = [] { return ModemStatus{ModemStatus::Result::Unsupported, false}; };
        EXPECT_TRUE(next.com.Open(PortTargetOfIndex(portIndex)));
        EXPECT_TRUE(next.com.Write("d", 1));
        return next.host.events.size();
    };
    EXPECT_EQ(openAndWrite(1), 0u);
    EXPECT_EQ(openAndWrite(2), 1u);
}

}  // namespace
}  // namespace quav
