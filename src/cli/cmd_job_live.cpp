/*
 * Shows a running job in one of three ways: JSON events, live lines redrawn in place on a
 * terminal, or plain lines on stderr. The step calls keep one entry per printer in running_, and
 * Draw turns those entries into rows. The count in drawn_ ties drawing together: Clear moves the
 * cursor up by that many rows, so it must match what Draw wrote, and other output to stderr has to
 * call Clear first. Finish ends the display and must come before anything else is printed.
 */
#include "cli/cmd_job_live.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>

#include "cli/cmd_job_output.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "cli/terminal_text.h"
#include "download/seconds_text.h"

namespace quav::cli {
namespace {

// Limits the redraws that come from Tick to about four a second. Events such as a retry or a
// printer's end draw at once.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

ConsoleJobHost::ConsoleJobHost(CliRun& run, Options options) : run_(run), options_(options) {}

void ConsoleJobHost::StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step)
{
    Running& running = running_[printer.name];
    // 0 means the printer has no place yet. It keeps the one it gets here, so its row holds its
    // position among the others from step to step.
    if (running.order == 0)
        running.order = ++started_;
    running.step = step.index;
    running.kind = std::string(job::StepKindKey(step.kind));
    // Everything from the step before is dropped, or the row would show its progress or retry
    // countdown. The -1 equals no percentage, so the first progress event goes out even at 0
    // percent.
    running.progress = {};
    running.lastJsonPercent = -1;
    running.retry.clear();
}

// Tells of a try that failed and will be made again. In live mode the text stays on the printer's
// row, counting down, until StepStarted clears it.
void ConsoleJobHost::StepRetrying(const job::PrinterReport& printer, const job::StepReport& failedTry, int next,
                                  int attempts, double seconds)
{
    const std::string tryText = "try " + std::to_string(next) + " of " + std::to_string(attempts);
    if (options_.json) {
        run_.EmitJson(Json{{"event", "retry"},
                           {"printer", printer.name},
                           {"step", StepJson(failedTry.index, failedTry.kind)},
                           {"reason", FailureReasonCode(failedTry.reason)},
                           {"message", failedTry.message},
                           {"attempt", next},
                           {"attempts", attempts},
                           {"seconds", seconds}});
        return;
    }
    if (!options_.live) {
        // Steps are counted from 0 inside and shown from 1, here and in the other messages.
        Say(printer.name + ": step " + std::to_string(failedTry.index + 1) + " (" +
            std::string(job::StepKindKey(failedTry.kind)) + ") " + std::string(FailureReasonCode(failedTry.reason)) +
            ": " + failedTry.message + "; " + tryText + " in " + SecondsText(seconds));
        return;
    }
    Running& running = running_[printer.name];
    running.retry = tryText;
    // Kept as a point in time, not as a number of seconds, so that each redraw can work out what
    // is left. The cast is needed because fractional seconds do not turn into clock ticks by
    // themselves.
    running.retryAt = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    Draw();
}

void ConsoleJobHost::StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step,
                                  const SendProgress& progress)
{
    Running& running = running_[printer.name];
    running.progress = progress;
    const int percent = progress.figures.percent;
    // One event for each change of the percentage: calls with 41, 41 and 42 give two events. In
    // live mode only the figures are stored, and the next redraw shows them.
    if (options_.json && percent != running.lastJsonPercent) {
        running.lastJsonPercent = percent;
        Json event{{"event", "progress"},
                   {"printer", printer.name},
                   {"step", StepJson(step.index, step.kind)},
                   {"file_bytes", progress.bytes.fileBytes},
                   {"file_total", progress.bytes.fileTotal},
                   {"wire_bytes", progress.bytes.wireBytes},
                   {"percent", percent}};
        // The key is left out when the number of queued bytes is not known.
        if (progress.bytes.queued)
            event["bytes_queued"] = *progress.bytes.queued;
        event["waiting"] = progress.figures.waitingForPrinter;
        run_.EmitJson(event);
    }
}

void ConsoleJobHost::StepEnded(const job::PrinterReport& printer, const job::StepReport& step)
{
    if (options_.json) {
        Json event{{"event", "step"},
                   {"printer", printer.name},
                   {"step", StepJson(step.index, step.kind)},
                   {"outcome", job::OutcomeCode(step.outcome)},
                   {"reason", FailureReasonCode(step.reason)},
                   {"retry", RetryMayHelp(step.reason)},
                   {"file_bytes", step.fileBytes},
                   {"wire_bytes", step.wireBytes}};
        if (!step.message.empty())
            event["message"] = step.message;
        if (!step.detail.empty())
            event["detail"] = step.detail;
        run_.EmitJson(event);
    }
    // On a terminal the printer's live line tells the outcome, the final
    // table the message.
    if (!options_.live && (step.outcome == job::Outcome::Failed || step.outcome == job::Outcome::Cancelled)) {
        std::string line = printer.name + ": step " + std::to_string(step.index + 1) + " (" +
                           std::string(job::StepKindKey(step.kind)) + ") " + std::string(job::OutcomeCode(step.outcome)) +
                           ", " + std::string(FailureReasonCode(step.reason)) + ": " + step.message;
        if (!step.detail.empty())
            line += "\n  " + step.detail;
        Say(line);
    }
}

void ConsoleJobHost::PrinterEnded(const job::PrinterReport& printer)
{
    // Without live rows the entry has no more use. Only a printer that ended well gets a line
    // here; a failed or cancelled step was told by StepEnded.
    if (!options_.live) {
        running_.erase(printer.name);
        if (printer.outcome == job::Outcome::Ok)
            Say(printer.name + (options_.into ? ": every step written" : ": every step sent"));
        return;
    }
    Running& running = running_[printer.name];
    // A printer can end without a step having started, and then gets its place only now.
    if (running.order == 0)
        running.order = ++started_;
    // Anything above 0 marks the printer as ended, and the lower number is the one that ended
    // earlier. Draw relies on both.
    running.endedOrder = ++ended_;
    running.outcome = std::string(job::OutcomeCode(printer.outcome));
    if (printer.outcome == job::Outcome::Ok) {
        running.outcome = options_.into ? "every step written" : "every step sent";
    } else if (const job::StepReport* failed = printer.Failure()) {
        // A failed step with index 2 in a job of five steps reads "at step 3/5", followed by its
        // kind and the reason.
        running.outcome += " at step " + std::to_string(failed->index + 1) + "/" + std::to_string(options_.steps) +
                           " " + std::string(job::StepKindKey(failed->kind)) + ": " +
                           std::string(FailureReasonCode(failed->reason));
    }
    Draw();
}

void ConsoleJobHost::Notice(const job::PrinterReport& printer, const std::string& text)
{
    if (options_.json)
        run_.EmitJson(Json{{"event", "notice"}, {"printer", printer.name}, {"text", text}});
    else if (options_.live)
        notices_.push_back(printer.name + ": note: " + text);
    else
        Say(printer.name + ": note: " + text);
}

namespace {

std::string WaveText(int wave, int waves)
{
    return "wave " + std::to_string(wave) + " of " + std::to_string(waves);
}

// The ok count is given even at 0, the others only when above 0: three ok and one failed give "3
// ok, 1 failed".
std::string WaveCounts(const job::JobReport::Summary& ofWave)
{
    std::string text = std::to_string(ofWave.ok) + " ok";
    if (ofWave.failed > 0)
        text += ", " + std::to_string(ofWave.failed) + " failed";
    if (ofWave.cancelled > 0)
        text += ", " + std::to_string(ofWave.cancelled) + " cancelled";
    if (ofWave.notStarted > 0)
        text += ", " + std::to_string(ofWave.notStarted) + " not started";
    return text;
}

}  // namespace

void ConsoleJobHost::WaveStarted(int wave, int waves, const std::vector<std::string>& printers)
{
    if (options_.json) {
        run_.EmitJson(Json{{"event", "wave"}, {"state", "started"}, {"wave", wave}, {"waves", waves}, {"printers", printers}});
        return;
    }
    // In live mode a wave's start and end get no line of their own.
    if (!options_.live)
        Say(WaveText(wave, waves) + ": " + std::to_string(printers.size()) +
            (printers.size() == 1 ? " printer" : " printers"));
}

void ConsoleJobHost::WaveEnded(int wave, int waves, const job::JobReport::Summary& ofWave)
{
    if (options_.json) {
        run_.EmitJson(Json{{"event", "wave"},
                           {"state", "ended"},
                           {"wave", wave},
                           {"waves", waves},
                           {"ok", ofWave.ok},
                           {"failed", ofWave.failed},
                           {"cancelled", ofWave.cancelled},
                           {"not_started", ofWave.notStarted}});
        return;
    }
    if (!options_.live)
        Say(WaveText(wave, waves) + " done: " + WaveCounts(ofWave));
}

void ConsoleJobHost::WavePause(int next, int waves, double secondsLeft)
{
    // Zero or less ends the pause. Clearing the text also lets the next pause be told, since the
    // plain line below is written only while it is empty.
    if (secondsLeft <= 0) {
        pause_.clear();
        return;
    }
    // Rounded up, so 4.2 seconds left reads "5 s" and 0 is not shown while time remains.
    const std::string text = WaveText(next, waves) + " starts in " +
                             std::to_string(static_cast<long long>(std::ceil(secondsLeft))) + " s (Ctrl+C stops)";
    if (!options_.live && !options_.json && pause_.empty())
        Say(text);
    // Live mode draws this text under the printers' rows. In plain mode it only marks the pause as
    // told, so repeated calls do not write a line each.
    pause_ = text;
}

// Asked on the terminal alone: a job whose waves ask is refused without one.
bool ConsoleJobHost::GoOnAfterWave(int wave, int waves, const job::JobReport::Summary& ofWave)
{
    if (!StdinIsTerminal())
        return false;
    // The question has to start on a row of its own, with the live rows gone; they are drawn again
    // below the answer.
    Clear();
    std::cerr << WaveText(wave, waves) << " done: " << WaveCounts(ofWave) << "; go on? [y/N] " << std::flush;
    std::string line;
    // End of input and Ctrl+C both count as no. The line break ends the question's row, as no
    // Enter may have done so.
    if (!std::getline(std::cin, line) || TerminalHost::interrupted) {
        std::cerr << '\n' << std::flush;
        return false;
    }
    // Just these three answers go on; an empty line or "Yes" stops.
    const bool yes = line == "y" || line == "Y" || line == "yes";
    if (options_.live)
        Draw();
    return yes;
}

// Redraws when the interval has passed, which keeps countdowns moving while no event comes. The
// result turns false once the user has interrupted.
bool ConsoleJobHost::Tick()
{
    if (options_.live && std::chrono::steady_clock::now() - lastDraw_ >= kRedrawInterval)
        Draw();
    return !TerminalHost::interrupted;
}

void ConsoleJobHost::Checkpoint(const job::JobReport& sofar)
{
    if (options_.checkpoint)
        options_.checkpoint(sofar);
}

void ConsoleJobHost::Finish()
{
    Clear();
    for (const std::string& notice : notices_)
        std::cerr << EscapeControls(notice) << '\n';
    std::cerr << std::flush;
    notices_.clear();
}

void ConsoleJobHost::Say(const std::string& line)
{
    if (options_.json)
        return;
    // The line takes the place of the live rows, which are then drawn again beneath it, so that it
    // stays on the screen above them.
    Clear();
    // The detail's own line breaks stay.
    std::cerr << EscapeLines(line) << '\n' << std::flush;
    if (options_.live)
        Draw();
}

void ConsoleJobHost::Clear()
{
    // The test is needed because terminals take a count of 0 in the move up as 1, which would wipe
    // a row that is not ours.
    if (drawn_ == 0)
        return;
    // Up to the first live line, and everything below it away.
    std::cerr << "\r\x1b[" << drawn_ << "A\x1b[J" << std::flush;
    drawn_ = 0;
}

// One row without its line break. An outcome wins over all else, then a retry countdown, then the
// step with its progress.
std::string ConsoleJobHost::LiveLine(const std::string& name, const Running& running) const
{
    const std::string who = EscapeControls(name) + "  ";
    if (!running.outcome.empty())
        return who + running.outcome;
    std::string line = who + "step " + std::to_string(running.step + 1) + "/" + std::to_string(options_.steps) + " " +
                       running.kind;
    if (!running.retry.empty()) {
        // May be below 0 when the time has passed and the next try has not started yet; the row
        // then stays at "0 s".
        const double left = std::chrono::duration<double>(running.retryAt - std::chrono::steady_clock::now()).count();
        return line + "  " + running.retry + " in " + std::to_string(static_cast<long long>(std::ceil(std::max(0.0, left)))) +
               " s";
    }
    // Without a file size there is no progress to show, and the row ends with the step's kind.
    if (running.progress.bytes.fileTotal > 0)
        line += "  " + JobProgressText(running.progress.figures);
    return line;
}

void ConsoleJobHost::Draw()
{
    lastDraw_ = std::chrono::steady_clock::now();
    Clear();
    // The pointers lead to the map's own keys, which stay put as long as running_ is not changed,
    // and nothing here changes it. Sorting puts the printers in the order they started.
    std::vector<std::pair<std::uint64_t, const std::string*>> order;
    for (const auto& [name, running] : running_)
        order.emplace_back(running.order, &name);
    std::sort(order.begin(), order.end());
    // Two rows are held back, one for the pause text and one for the cursor below it: 24 rows
    // leave room for 22. The least is 2, so that one printer still fits beside the "more" row.
    const std::size_t room = static_cast<std::size_t>(std::max(2, StderrTerminalRows() - 2));
    // Printers that ended give up their lines to running ones, the longest
    // ended first.
    if (order.size() > room) {
        std::vector<std::pair<std::uint64_t, const std::string*>> ended;
        for (const auto& entry : order)
            if (const Running& running = running_.at(*entry.second); running.endedOrder > 0)
                ended.emplace_back(running.endedOrder, entry.second);
        std::sort(ended.begin(), ended.end());
        // No more are dropped than needed: with 25 printers, room for 22 and five ended, the three
        // that ended first go. The others keep their rows.
        ended.resize(std::min(ended.size(), order.size() - room));
        std::set<const std::string*> dropped;
        for (const auto& entry : ended)
            dropped.insert(entry.second);
        std::erase_if(order, [&](const auto& entry) { return dropped.count(entry.second) > 0; });
    }
    // When the running printers alone are too many, the last row is given up for a count: 30 of
    // them in room for 22 show 21 rows and "9 more". Ended printers dropped above are not in that
    // count.
    const std::size_t shown = order.size() <= room ? order.size() : room - 1;
    std::string text;
    for (std::size_t i = 0; i < shown; ++i)
        text += LiveLine(*order[i].second, running_.at(*order[i].second)) + "\x1b[K\n";
    if (shown < order.size())
        text += std::to_string(order.size() - shown) + " more\x1b[K\n";
    if (!pause_.empty())
        text += pause_ + "\x1b[K\n";
    // Without wrapping, each live line takes one row however long it is.
    std::cerr << "\x1b[?7l" << text << "\x1b[?7h" << std::flush;
    // Has to equal the number of line breaks just written, since Clear goes up by it: 21 printers,
    // the "more" row and a pause make 23.
    drawn_ = static_cast<int>(shown + (shown < order.size() ? 1 : 0) + (pause_.empty() ? 0 : 1));
}

}  // namespace quav::cli
