/*
 * Turns what is known of a printer into the row a window shows, and counts and sorts such rows.
 * RowOf picks the best source it has: the final report, then completion in an earlier run, then
 * the facts told while running, and failing these a row that waits. Beside the display text a row
 * keeps raw numbers for wave, step, rate and time left, so that sorting by these does not compare
 * formatted strings. The functions keep no state, and the caller passes in the current time.
 */
#include "window/job_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quav::window {
namespace {

using Tone = JobWindowModel::Tone;
using Column = JobWindowModel::Column;

std::string StepText(int index, int steps, job::StepKind kind)
{
    // The index counts from 0 and the text from 1: index 1 of 4 steps starts with "2/4".
    return std::to_string(index + 1) + "/" + std::to_string(steps) + " " + std::string(job::StepKindKey(kind));
}

// As the terminal's last line of a printer says it, with the reason's
// message, which the terminal leaves to its table.
void Ended(JobRow& row, const job::PrinterReport& printer, int steps)
{
    JobWindowModel::Row& shown = row.shown;
    const job::StepReport* failed = printer.Failure();
    // Done before the outcome is looked at, so a failed step is named for the other outcomes too;
    // Ok replaces it with the last step.
    if (failed) {
        row.step = failed->index;
        shown.step = StepText(failed->index, steps, failed->kind);
    }
    switch (printer.outcome) {
    case job::Outcome::Ok:
        row.state = RowState::Ok;
        shown.tone = Tone::Ok;
        shown.outcome = "ok";
        shown.percent = 100;
        // A report without steps keeps step at -1 and its text empty, rather than indexing before
        // the first.
        if (!printer.steps.empty()) {
            row.step = static_cast<int>(printer.steps.size()) - 1;
            shown.step = StepText(row.step, steps, printer.steps.back().kind);
        }
        return;
    case job::Outcome::Failed:
        row.state = RowState::Failed;
        shown.tone = Tone::Failed;
        shown.outcome = "failed";
        if (failed)
            shown.outcome += " at step " + std::to_string(failed->index + 1) + " (" +
                             std::string(job::StepKindKey(failed->kind)) + "): " +
                             std::string(FailureReasonCode(failed->reason)) +
                             (failed->message.empty() ? "" : ": " + failed->message);
        return;
    case job::Outcome::Cancelled:
        row.state = RowState::Cancelled;
        shown.tone = Tone::Cancelled;
        shown.outcome = "cancelled";
        return;
    // A printer still marked Running in a report that ended it is shown as not started too. The
    // text stays "not started" unless a step of this run has a message beginning with those words,
    // and the first such message wins.
    case job::Outcome::NotStarted:
    case job::Outcome::Skipped:
    case job::Outcome::Running: {
        row.state = RowState::NotStarted;
        shown.tone = Tone::Cancelled;
        shown.outcome = "not started";
        // The runner says why in the steps it did not start: a wave that did
        // not complete, a stop in a pause, a no to the question.
        for (const job::StepReport& step : printer.steps)
            if (!step.earlier && step.message.rfind("not started", 0) == 0) {
                shown.outcome = step.message;
                break;
            }
        return;
    }
    }
}

}  // namespace

std::string RateText(double bytesPerSecond)
{
    // Written as a negated comparison so that NaN, which compares false with everything, gives an
    // empty text as zero and negative rates do.
    if (!(bytesPerSecond > 0))
        return {};
    char text[32];
    // Units step by 1024: 49357 bytes a second is below 1048576, so it is divided by 1024 and
    // shown as "48.2 KB/s".
    if (bytesPerSecond >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024 * 1024));
    else if (bytesPerSecond >= 1024)
        std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

std::string TimeLeftText(double seconds)
{
    // Catches NaN as well as the negative value that stands for not known; zero passes and shows
    // as "0:00".
    if (!(seconds >= 0))
        return {};
    // Rounded once to whole seconds before splitting, so no part can show 60: 59.7 becomes 60 and
    // reads "1:00". From an hour on there are three parts: 3723 gives 1, 62 % 60 = 2 and 3, so
    // "1:02:03".
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

JobRow RowOf(const RowSource& source, std::chrono::steady_clock::time_point now)
{
    JobRow row;
    row.order = source.order;
    row.wave = source.wave;
    JobWindowModel::Row& shown = row.shown;
    shown.name = source.printer->name;
    shown.connection = source.printer->connection.label;
    if (source.wave > 0)
        shown.wave = std::to_string(source.wave) + " of " + std::to_string(source.waves);
    shown.outcome = "waiting";
    shown.tone = Tone::Waiting;

    // The report comes first because facts of the last running step or retry may still be there
    // after the printer ended, and would show it as busy.
    if (source.ended) {
        Ended(row, *source.ended, source.steps);
        return row;
    }
    if (source.completeBefore) {
        row.state = RowState::Ok;
        shown.tone = Tone::Ok;
        shown.outcome = "ok";
        shown.percent = 100;
        return row;
    }
    const PrinterFacts* facts = source.facts;
    // Facts can exist before a step has started, for instance when only a retry was told; the row
    // then stays waiting.
    if (!facts || !facts->started)
        return row;
    row.step = facts->step;
    shown.step = StepText(facts->step, source.steps, facts->kind);
    if (!facts->retry.empty()) {
        // The wait is told once, so the remainder is worked out from the clock: 10 s told 3.2 s
        // ago leaves 6.8, rounded up to "7 s". The lower bound of 0 holds the text at "0 s" if the
        // next try is late.
        const double waited = std::chrono::duration<double>(now - facts->retryToldAt).count();
        const double left = std::max(0.0, facts->retrySeconds - waited);
        row.state = RowState::Retrying;
        shown.tone = Tone::Retrying;
        shown.outcome = facts->retry + " in " + std::to_string(static_cast<long long>(std::ceil(left))) + " s";
        return row;
    }
    row.state = RowState::Running;
    shown.tone = Tone::Running;
    shown.outcome = "running";
    // Without a known total the percentage is left at its default.
    if (facts->progress && facts->progress->bytes.fileTotal > 0) {
        const ProgressFigures& figures = facts->progress->figures;
        shown.percent = figures.percent;
        // Waiting for the printer to take the last bytes: no rate or time
        // left, which belong to a send still handing bytes over.
        if (!figures.waitingForPrinter) {
            row.rate = figures.rate;
            row.secondsLeft = figures.secondsLeft;
            shown.rate = RateText(figures.rate);
            shown.timeLeft = TimeLeftText(figures.secondsLeft);
        }
    }
    return row;
}

std::string CountStrip(const std::vector<JobRow>& rows)
{
    int ok = 0, failed = 0, cancelled = 0, notStarted = 0, running = 0, retrying = 0, waiting = 0;
    for (const JobRow& row : rows) {
        switch (row.state) {
        case RowState::Ok: ++ok; break;
        case RowState::Failed: ++failed; break;
        case RowState::Cancelled: ++cancelled; break;
        case RowState::NotStarted: ++notStarted; break;
        case RowState::Running: ++running; break;
        case RowState::Retrying: ++retrying; break;
        case RowState::Waiting: ++waiting; break;
        }
    }
    const std::string dot = " \u00B7 ";
    std::string text = std::to_string(ok) + " ok" + dot + std::to_string(failed) + " failed";
    if (cancelled > 0)
        text += dot + std::to_string(cancelled) + " cancelled";
    if (notStarted > 0)
        text += dot + std::to_string(notStarted) + " not started";
    text += dot + std::to_string(running) + " running";
    if (retrying > 0)
        text += dot + std::to_string(retrying) + " retrying";
    return text + dot + std::to_string(waiting) + " waiting";
}

void SortRows(std::vector<JobRow>& rows, Column column, bool ascending)
{
    // Unknown values sort as the numbers that stand for them: a time left of -1 comes before a
    // known 0, and a step of -1 before the first step.
    auto before = [column](const JobRow& a, const JobRow& b) {
        switch (column) {
        case Column::Name: return a.shown.name < b.shown.name;
        case Column::Connection: return a.shown.connection < b.shown.connection;
        case Column::Wave: return a.wave < b.wave;
        case Column::Step: return a.step < b.step;
        case Column::Progress: return a.shown.percent < b.shown.percent;
        case Column::Rate: return a.rate < b.rate;
        case Column::TimeLeft: return a.secondsLeft < b.secondsLeft;
        case Column::Outcome: return a.shown.outcome < b.shown.outcome;
        }
        return false;
    };
    // Puts the rows back in plan order first, whatever order they came in; the stable sort below
    // then leaves ties in that order.
    std::sort(rows.begin(), rows.end(), [](const JobRow& a, const JobRow& b) { return a.order < b.order; });
    // Descending swaps the arguments instead of negating the result. A negated "less" would call
    // equal rows smaller than each other, which std::sort and std::stable_sort do not allow, and
    // reversing the list would turn ties round.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), before);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const JobRow& a, const JobRow& b) { return before(b, a); });
}

}  // namespace quav::window
