/*
 * Checks the countdown that fills the gauge after a download, first on a ProgressModel alone and
 * then inside MainWindowModel. StartCountdown shows the window, each Tick adds a step, and the
 * last step or StopCountdown hides it again. Within the main window, the kind of action decides: a
 * set-up command leaves the countdown running, while a download, a cancel with nothing running or
 * closing the window ends it.
 */
#include <gtest/gtest.h>

#include "window/main_window_model.h"
#include "window/progress_model.h"

namespace quav::window {
namespace {

// What the DL-mode download does once its data is out.
void StartCountdown(ProgressModel& progress)
{
    // The old progress goes before the maximum shrinks, so that a full gauge of 1000 is not set
    // against a maximum of 5.
    progress.gauge().SetProgress(0);
    progress.gauge().SetMaxValue(ProgressModel::kCountdownSteps);
    progress.gauge().SetForeColor(GaugeColor::Red);
    progress.StartCountdown();
}

TEST(Countdown, FillsFiveStepsOneATickThenHides)
{
    ProgressModel progress;
    EXPECT_EQ(progress.gauge().MaxValue(), 100);
    EXPECT_FALSE(progress.Visible());
    progress.gauge().SetMaxValue(1000);
    progress.gauge().SetProgress(1000);

    StartCountdown(progress);
    EXPECT_TRUE(progress.CountdownRunning());
    EXPECT_TRUE(progress.Visible());
    EXPECT_EQ(progress.gauge().ForeColor(), GaugeColor::Red);
    EXPECT_EQ(progress.gauge().MaxValue(), 5);
    EXPECT_EQ(progress.gauge().Progress(), 0);
    EXPECT_STREQ(progress.ButtonCaption(), "Close");  // the download is done
    // One step of five is 20 percent. The loop stops at four because the fifth tick also hides the
    // window.
    for (int tick = 1; tick <= 4; ++tick) {
        progress.Tick();
        EXPECT_EQ(progress.gauge().Percent(), tick * 20);
        EXPECT_TRUE(progress.Visible() && progress.CountdownRunning());
    }
    progress.Tick();
    EXPECT_EQ(progress.gauge().Progress(), 5);
    EXPECT_FALSE(progress.Visible() || progress.CountdownRunning());
    progress.Tick();  // a tick already queued changes nothing
    EXPECT_EQ(progress.gauge().Progress(), 5);
    EXPECT_EQ(progress.gauge().ForeColor(), GaugeColor::Red);  // kept until a download sets blue
}

TEST(Countdown, TellsTheViewWhatToRedraw)
{
    ProgressModel progress;
    std::vector<ProgressModel::Part> parts;
    bool gaugeRedrawn = false;
    progress.SetListener([&](ProgressModel::Part part) {
        // Gauge redraws are only noted, not counted, so the list below checks the order of the
        // window's own changes and nothing else.
        gaugeRedrawn = gaugeRedrawn || part == ProgressModel::Part::Gauge;
        if (part != ProgressModel::Part::Gauge)
            parts.push_back(part);
    });
    StartCountdown(progress);
    EXPECT_TRUE(gaugeRedrawn);
    progress.Show();  // shown again: brought to the front
    progress.StopCountdown();
    EXPECT_EQ(parts,
              (std::vector{ProgressModel::Part::Raise, ProgressModel::Part::Raise, ProgressModel::Part::Window}));
    // No tick has run, yet the gauge is full: stopping early fills it just as the last tick would.
    EXPECT_EQ(progress.gauge().Progress(), 5);
    EXPECT_FALSE(progress.Visible());
}

// The main window's model decides what the actions do to the countdown.
struct CountdownInTheMainWindow : testing::Test {
    MainWindowModel model{{}};
    // Refers into the model, so it has to be declared after it.
    ProgressModel& progress = model.Progress();

    void SetUp() override
    {
        ASSERT_TRUE(model.BeginAction(Action::DlFirmware));
        model.ShowProgress();
        StartCountdown(progress);
        EXPECT_STREQ(progress.ButtonCaption(), "Cancel");  // the action still runs
        // Ending an action normally hides the progress window; the running countdown keeps it up.
        model.EndAction();
        // Leaves the gauge at 1 of 5, the value from which the tests below count.
        progress.Tick();
    }
};

TEST_F(CountdownInTheMainWindow, OffersCloseOnceTheDownloadHasEnded)
{
    EXPECT_TRUE(progress.Visible());
    EXPECT_STREQ(progress.ButtonCaption(), "Close");
    // With no action running there is nothing to cancel, so the button closes the countdown
    // instead.
    model.Cancel();
    EXPECT_FALSE(progress.CountdownRunning() || progress.Visible());
}

TEST_F(CountdownInTheMainWindow, SetUpCommandsLeaveItRunning)
{
    for (Action command : {Action::Initialize, Action::ChangeMode}) {
        ASSERT_TRUE(model.BeginAction(command));
        EXPECT_STREQ(progress.ButtonCaption(), "Cancel");
        // Has no effect while the countdown runs; without one, as after a download has ended it,
        // the same call hides the window.
        model.HideProgress();  // what a finished send asks for
        EXPECT_EQ(model.EndAction(), MainWindowModel::AfterAction::Stay);
        EXPECT_TRUE(progress.CountdownRunning());
        EXPECT_TRUE(progress.Visible());
        EXPECT_EQ(progress.gauge().Progress(), 1);
    }
    // Four ticks and the one from SetUp make the five steps.
    for (int tick = 0; tick < 4; ++tick)
        progress.Tick();
    EXPECT_FALSE(progress.Visible());
}

TEST_F(CountdownInTheMainWindow, ADownloadEndsItFirst)
{
    ASSERT_TRUE(model.BeginAction(Action::BinaryFile));
    EXPECT_FALSE(progress.CountdownRunning());
    // The download's own gauge: blue, from 0.
    EXPECT_EQ(progress.gauge().ForeColor(), GaugeColor::Blue);
    EXPECT_EQ(progress.gauge().Progress(), 0);
    model.ShowProgress();
    progress.Tick();  // a tick queued before the send moves nothing
    EXPECT_EQ(progress.gauge().Progress(), 0);
    EXPECT_TRUE(progress.Visible());
    model.HideProgress();
    model.EndAction();
    EXPECT_FALSE(progress.Visible());
}

TEST_F(CountdownInTheMainWindow, ClosingTheMainWindowStopsIt)
{
    EXPECT_EQ(model.RequestClose(), MainWindowModel::CloseDecision::CloseNow);
    EXPECT_FALSE(progress.CountdownRunning());
}

}  // namespace
}  // namespace quav::window
