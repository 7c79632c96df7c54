#include <gtest/gtest.h>

#include "window/main_window_model.h"

namespace quav::window {
namespace {

using namespace std::chrono_literals;

TEST(Actions, AreDisabledWhileOneRunsAndASecondIsRefused)
{
    MainWindowModel model({});
    model.TypeOnFirmwareButton("fentowlarby");
    int actionChanges = 0;
    model.SetListener([&](MainWindowModel::Part part) { actionChanges += part == MainWindowModel::Part::Actions; });

    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    EXPECT_EQ(actionChanges, 1);
    for (Action action : kActions)
        EXPECT_FALSE(model.IsEnabled(action));
    EXPECT_FALSE(model.BeginAction(Action::Initialize));
    EXPECT_EQ(model.Running(), Action::Firmware);

    EXPECT_EQ(model.EndAction(), MainWindowModel::AfterAction::Stay);
    EXPECT_EQ(actionChanges, 2);
    for (Action action : kActions)
        EXPECT_TRUE(model.IsEnabled(action));
    EXPECT_TRUE(model.IsShown(Action::ChangeMode));
    EXPECT_FALSE(model.IsShown(Action::DlFirmware));
}

TEST(Actions, CancelLastsUntilTheActionEnds)
{
    MainWindowModel model({});
    model.Cancel();  // nothing runs: nothing to remember
    ASSERT_TRUE(model.BeginAction(Action::BinaryFile));
    EXPECT_FALSE(model.CancelRequested());
    model.Cancel();
    EXPECT_TRUE(model.CancelRequested());
    model.EndAction();
    ASSERT_TRUE(model.BeginAction(Action::BinaryFile));
    EXPECT_FALSE(model.CancelRequested());  // the next send starts afresh
}

TEST(Actions, ClosingDuringASendCancelsItAndClosesAfterwards)
{
    MainWindowModel model({});
    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    model.ShowProgress();
    EXPECT_EQ(model.RequestClose(), MainWindowModel::CloseDecision::AfterTheSend);
    EXPECT_TRUE(model.CancelRequested());
    EXPECT_EQ(model.EndAction(), MainWindowModel::AfterAction::CloseWindow);
    EXPECT_FALSE(model.Progress().Visible());
}

TEST(Actions, AnEndedDownloadTakesItsWindowAlong)
{
    // However the action ended (an error escaping it included).
    MainWindowModel model({});
    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    model.ShowProgress();
    model.EndAction();
    EXPECT_FALSE(model.Progress().Visible());
}

// Each action shows its own figures and colour from its start, never the
// last action's: the gauge starts blue at 0 of 100, and a download's status
// bar counts from "0 Bytes" once its data begins.
TEST(Actions, StartWithTheirOwnFigures)
{
    const struct {
        const char* what;
        bool countdownBefore;
        Action action;
        GaugeColor color;
        std::int64_t max, progress;
    } cases[] = {
        {"a download after a full gauge", false, Action::BinaryFile, GaugeColor::Blue, 100, 0},
        {"a font download after the countdown", true, Action::Font, GaugeColor::Blue, 100, 0},
        {"a binary download after the countdown", true, Action::BinaryFile, GaugeColor::Blue, 100, 0},
        {"a set-up command", false, Action::Initialize, GaugeColor::Blue, 100, 0},
        // A set-up command leaves a running countdown as it is.
        {"a set-up command during the countdown", true, Action::Initialize, GaugeColor::Red, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowModel model({});
        Gauge& gauge = model.Progress().gauge();
        gauge.SetMaxValue(52428800);
        gauge.SetProgress(52428800);
        model.SetStatusText("52428800 Bytes");
        if (c.countdownBefore) {
            gauge.SetProgress(0);
            gauge.SetMaxValue(5);
            gauge.SetForeColor(GaugeColor::Red);
            model.Progress().StartCountdown();
        }
        ASSERT_TRUE(model.BeginAction(c.action));
        EXPECT_EQ(gauge.ForeColor(), c.color);
        EXPECT_EQ(gauge.MaxValue(), c.max);
        EXPECT_EQ(gauge.Progress(), c.progress);
        EXPECT_EQ(model.StatusText(), "52428800 Bytes");  // nothing of this action's shown yet
        if (MainWindowModel::ShowsProgress(c.action)) {
            model.ShowProgress();
            EXPECT_EQ(model.StatusText(), "0 Bytes");
            model.SetStatusText("300 Bytes");
            model.ShowProgress();  // shown again (the countdown): the count stays
            EXPECT_EQ(model.StatusText(), "300 Bytes");
        }
        model.EndAction();
    }
}

// A printer that takes nothing, on a clock the test moves.
struct Waiting : testing::Test {
    std::chrono::steady_clock::time_point now{};
    MainWindowModel model{{}, [this] { return now; }};
    std::vector<MainWindowModel::Part> parts;

    void SetUp() override
    {
        model.SetConnections({{"LPT1", "/dev/lp0", quav::ConnectionType::Parallel, quav::LineRules::None}});
        model.SetStatusText("700 Bytes  CRC=1234");
        model.SetListener([this](MainWindowModel::Part part) { parts.push_back(part); });
    }
    // The port asks every 100 ms for `duration`.
    void Stall(std::chrono::milliseconds duration)
    {
        for (auto end = now + duration; now <= end; now += 100ms)
            model.PortWaiting();
        now -= 100ms;
    }
    std::string Words() const { return std::string(kWaitingForPrinter) + " (LPT1, /dev/lp0)"; }
};

TEST_F(Waiting, IsSaidAfterASecondWithTheDeviceAndTheWindowUp)
{
    for (Action action : {Action::Firmware, Action::Initialize}) {
        ASSERT_TRUE(model.BeginAction(action));
        model.PortOpening("LPT1");
        Stall(900ms);
        EXPECT_EQ(model.Progress().WaitingText(), "");
        EXPECT_FALSE(model.Progress().Visible());
        Stall(200ms);
        EXPECT_EQ(model.Progress().WaitingText(), Words());
        EXPECT_TRUE(model.Progress().Visible());
        EXPECT_STREQ(model.Progress().ButtonCaption(), "Cancel");
        // The last send's count is not shown as if it were this one's.
        EXPECT_EQ(model.StatusText(), Words());

        model.Cancel();
        model.EndAction();
        EXPECT_FALSE(model.Progress().Visible());
        EXPECT_EQ(model.Progress().WaitingText(), "");
        EXPECT_EQ(model.StatusText(), "700 Bytes  CRC=1234");
    }
}

TEST_F(Waiting, EndsWhenThePrinterTakesData)
{
    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    model.PortOpening("COM3");
    Stall(1500ms);
    EXPECT_EQ(model.StatusText(), std::string(kWaitingForPrinter) + " (COM3)");
    model.PortTookData();
    EXPECT_EQ(model.Progress().WaitingText(), "");
    EXPECT_EQ(model.StatusText(), "700 Bytes  CRC=1234");
    // The window stays up for the rest of the action rather than flicker.
    EXPECT_TRUE(model.Progress().Visible());
    model.SetStatusText("513 Bytes");
    EXPECT_EQ(model.StatusText(), "513 Bytes");

    // A printer that is slow but takes something within each second is not waited for.
    for (int i = 0; i < 30; ++i) {
        Stall(800ms);
        model.PortTookData();
    }
    EXPECT_EQ(model.Progress().WaitingText(), "");
}

TEST_F(Waiting, CountsTheStatusTheActionSetMeanwhile)
{
    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    Stall(1500ms);
    EXPECT_EQ(model.StatusText(), std::string(kWaitingForPrinter) + " (the printer's port)");
    model.SetStatusText("9 Bytes");
    EXPECT_NE(model.StatusText(), "9 Bytes");
    model.PortTookData();
    EXPECT_EQ(model.StatusText(), "9 Bytes");
}

// The message that ends a stalled send speaks of the count the status bar
// shows, so the waiting words are gone by then, and the progress window they
// held up goes with them, for a download and for a set-up command alike.
TEST_F(Waiting, EndsBeforeTheMessageThatEndsTheSend)
{
    const struct {
        const char* what;
        Action action;
        bool hidden;  // the action hides its window before the message
    } cases[] = {
        {"a download, cancelled", Action::BinaryFile, true},
        {"a set-up command, cancelled", Action::Initialize, true},
        {"an open that fails after a wait", Action::Firmware, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(model.BeginAction(c.action));
        model.PortOpening("LPT1");
        Stall(1500ms);
        ASSERT_EQ(model.StatusText(), Words());
        ASSERT_TRUE(model.Progress().Visible());
        if (c.hidden)
            model.HideProgress();
        model.SetStatusText("2000 Bytes");
        model.MessageShown();
        EXPECT_EQ(model.StatusText(), "2000 Bytes");
        EXPECT_EQ(model.Progress().WaitingText(), "");
        EXPECT_FALSE(model.Progress().Visible());
        model.EndAction();
    }
}

// A chosen file that gives its bytes slowly is named after a second; the
// port's opening ends the words, which are the port's from then on.
TEST_F(Waiting, ForAFileItIsNamed)
{
    ASSERT_TRUE(model.BeginAction(Action::Firmware));
    for (auto end = now + 1100ms; now <= end; now += 100ms)
        model.ReadingFile("/tmp/pipe");
    EXPECT_EQ(model.StatusText(), "Reading /tmp/pipe\xE2\x80\xA6");
    EXPECT_EQ(model.Progress().WaitingText(), model.StatusText());
    EXPECT_TRUE(model.Progress().Visible());
    EXPECT_STREQ(model.Progress().ButtonCaption(), "Cancel");

    model.PortOpening("LPT1");
    EXPECT_EQ(model.StatusText(), "700 Bytes  CRC=1234");
    EXPECT_EQ(model.Progress().WaitingText(), "");
    Stall(900ms);  // the port's own second starts at its opening
    EXPECT_EQ(model.Progress().WaitingText(), "");
    Stall(200ms);
    EXPECT_EQ(model.Progress().WaitingText(), Words());
    model.EndAction();
}

TEST_F(Waiting, IsNeverSaidOutsideAnAction)
{
    Stall(3s);
    EXPECT_EQ(model.Progress().WaitingText(), "");
    EXPECT_TRUE(parts.empty());
}

}  // namespace
}  // namespace quav::window

namespace quav::window {
namespace {

// A connection still coming up is said as such, and the words turn to the
// printer's once the connection is up and the printer takes nothing.
TEST(WaitingToConnect, IsSaidAsConnectingThenAsWaitingForThePrinter)
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    MainWindowModel model{{}, [&now] { return now; }};
    model.SetConnections({{"LPT1", "tcp:printer-3:9100", quav::ConnectionType::Network, quav::LineRules::None}});
    ASSERT_TRUE(model.BeginAction(Action::Initialize));
    model.PortOpening("LPT1");
    for (auto end = now + 1200ms; now <= end; now += 100ms)
        model.PortConnecting();
    const std::string connecting = std::string(kConnecting) + "LPT1 at tcp:printer-3:9100" + std::string(kEllipsis);
    EXPECT_EQ(model.Progress().WaitingText(), connecting);
    EXPECT_EQ(model.StatusText(), connecting);
    EXPECT_STREQ(model.Progress().ButtonCaption(), "Cancel");
    model.PortWaiting();
    EXPECT_EQ(model.Progress().WaitingText(), std::string(kWaitingForPrinter) + " (LPT1, tcp:printer-3:9100)");
    model.EndAction();
}

}  // namespace
}  // namespace quav::window
