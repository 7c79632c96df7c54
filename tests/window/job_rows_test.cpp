/*
 * Feeds hand-made facts and reports to RowOf and compares the finished table row, text by text, so
 * no printer, thread or real run is needed. Facts stand for a printer under way and a report for
 * one that has ended; a case may give either, both or neither. The current time is passed in,
 * which keeps the retry countdown the same on each run. The second test covers the two formatting
 * functions for rate and time left by themselves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "window/job_rows.h"

namespace quav::window {
namespace {

using Tone = JobWindowModel::Tone;

// A row's words come from the one progress rule's figures and the runner's
// report; the window computes no percent or rate of its own.
TEST(JobRowsTest, ARowSaysWhatTheRunToldOfItsPrinter)
{
    job::PlannedPrinter printer;
    printer.name = "line3-a";
    printer.connection.label = "tcp:127.0.0.1:9100";
    const auto now = std::chrono::steady_clock::now();

    // Steps count from 0 here and from 1 in the row, so step 0 of 2 is expected as "1/2 firmware".
    auto sending = [](ProgressFigures figures) {
        PrinterFacts facts;
        facts.started = true;
        facts.step = 0;
        facts.kind = job::StepKind::Firmware;
        SendProgress progress;
        progress.bytes.fileTotal = 70000;
        progress.figures = figures;
        facts.progress = progress;
        return facts;
    };
    PrinterFacts retrying;
    retrying.started = true;
    retrying.step = 1;
    retrying.kind = job::StepKind::Init;
    retrying.retry = "try 2 of 3";
    retrying.retrySeconds = 8;
    // 300 ms of the 8 s have gone, leaving 7.7 s, and the row must still say "in 8 s": the
    // countdown does not drop the fraction.
    retrying.retryToldAt = now - std::chrono::milliseconds(300);

    job::PrinterReport failed;
    failed.name = "line3-a";
    failed.outcome = job::Outcome::Failed;
    failed.steps.resize(2);
    failed.steps[0].kind = job::StepKind::Firmware;
    failed.steps[0].outcome = job::Outcome::Failed;
    failed.steps[0].reason = FailureReason::Stalled;
    failed.steps[0].message = "Send timed out";
    failed.steps[1].index = 1;
    failed.steps[1].kind = job::StepKind::Init;
    failed.steps[1].outcome = job::Outcome::Skipped;
    // Copied from the failed report, so outcome, reason and message are all set anew on both
    // steps; the expected row shows that message as its outcome text.
    job::PrinterReport notStarted = failed;
    notStarted.outcome = job::Outcome::NotStarted;
    for (job::StepReport& step : notStarted.steps) {
        step.outcome = job::Outcome::NotStarted;
        step.reason = FailureReason::NotStarted;
        step.message = "not started: wave 1 did not complete: 0 of 1 printers ok";
    }

    // 29400 of 70000 bytes is 42 percent, and 42.4 s left reads "0:42".
    ProgressFigures handing{42, 29400, 48.2 * 1024, 42.4, false, ""};
    // 69000 of 70000 bytes leaves the 1000 the text speaks of. The rate is the same as above, yet
    // the row must leave rate and time blank while the printer is waited for.
    ProgressFigures waiting{99, 69000, 48.2 * 1024, -1, true, "the printer has 1000 bytes to take"};
    const PrinterFacts sendingFacts = sending(handing);
    const PrinterFacts waitingFacts = sending(waiting);

    // Null facts mean nothing was heard of the printer yet, null ended that it has no final
    // report. The "failed" case gives both, and the report wins: percent is 0, not the 42 of the
    // last progress.
    struct Case {
        const char* what;
        const PrinterFacts* facts;
        const job::PrinterReport* ended;
        int wave;
        JobWindowModel::Row expected;
        RowState state;
    };
    const std::string name = printer.name;
    const std::string label = printer.connection.label;
    const std::vector<Case> cases{
        {"before the start", nullptr, nullptr, 2, {name, label, "2 of 3", "", 0, "", "", "waiting", Tone::Waiting},
         RowState::Waiting},
        {"handing bytes over", &sendingFacts, nullptr, 0,
         {name, label, "", "1/2 firmware", 42, "48.2 KB/s", "0:42", "running", Tone::Running}, RowState::Running},
        {"waiting for the printer to take the last bytes", &waitingFacts, nullptr, 0,
         {name, label, "", "1/2 firmware", 99, "", "", "running", Tone::Running}, RowState::Running},
        {"waiting to try again", &retrying, nullptr, 0,
         {name, label, "", "2/2 init", 0, "", "", "try 2 of 3 in 8 s", Tone::Retrying}, RowState::Retrying},
        {"failed", &sendingFacts, &failed, 0,
         {name, label, "", "1/2 firmware", 0, "", "", "failed at step 1 (firmware): stalled: Send timed out",
          Tone::Failed},
         RowState::Failed},
        {"never started", nullptr, &notStarted, 2,
         {name, label, "2 of 3", "", 0, "", "", "not started: wave 1 did not complete: 0 of 1 printers ok",
          Tone::Cancelled},
         RowState::NotStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowSource source;
        source.printer = &printer;
        source.steps = 2;
        // Waves count from 1, and 0 leaves the column empty even though there are 3 waves.
        source.wave = c.wave;
        source.waves = 3;
        source.facts = c.facts;
        source.ended = c.ended;
        const JobRow row = RowOf(source, now);
        const JobWindowModel::Row& shown = row.shown;
        EXPECT_EQ(shown.name, c.expected.name);
        EXPECT_EQ(shown.connection, c.expected.connection);
        EXPECT_EQ(shown.wave, c.expected.wave);
        EXPECT_EQ(shown.step, c.expected.step);
        EXPECT_EQ(shown.percent, c.expected.percent);
        EXPECT_EQ(shown.rate, c.expected.rate);
        EXPECT_EQ(shown.timeLeft, c.expected.timeLeft);
        EXPECT_EQ(shown.outcome, c.expected.outcome);
        EXPECT_EQ(shown.tone, c.expected.tone);
        EXPECT_EQ(row.state, c.state);
    }
}

TEST(JobRowsTest, RatesAndTimesLeftAsTheColumnsShowThem)
{
    // No rate is shown as blank, not as "0 B/s". Units step by 1024, and plain bytes have no
    // decimal.
    EXPECT_EQ(RateText(0), "");
    EXPECT_EQ(RateText(900), "900 B/s");
    EXPECT_EQ(RateText(48.2 * 1024), "48.2 KB/s");
    EXPECT_EQ(RateText(3.5 * 1024 * 1024), "3.5 MB/s");
    // A negative time means unknown and is blank, while 0 is a real answer. 3723 s is 3600 + 2 *
    // 60 + 3, so hours appear and the minutes get two digits.
    EXPECT_EQ(TimeLeftText(-1), "");
    EXPECT_EQ(TimeLeftText(0), "0:00");
    EXPECT_EQ(TimeLeftText(42.4), "0:42");
    EXPECT_EQ(TimeLeftText(3723), "1:02:03");
}

}  // namespace
}  // namespace quav::window
