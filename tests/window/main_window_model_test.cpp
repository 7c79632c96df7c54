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

TEST_F(Waiting, IsNeverSaidOutsideAnAction)
{
    Stall(3s);
    EXPECT_EQ(model.Progress().WaitingText(), "");
    EXPECT_TRUE(parts.empty());
}

}  // namespace
}  // namespace quav::window
