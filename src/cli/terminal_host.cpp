#include "cli/terminal_host.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/cli_run.h"
#include "cli/progress_line.h"
#include "cli/terminal_os.h"
#include "download/status_text.h"

namespace quav::cli {

// Static because a signal handler has no object to reach. The number is stored before the flag, so
// code that sees `interrupted` can already name the signal.
std::atomic<bool> TerminalHost::interrupted{false};
std::atomic<int> TerminalHost::interruptSignal{0};

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Without a terminal nobody answers: the time limits answer for them.
UnattendedLimits::Limits LimitsOf(const TerminalHost::Options& options)
{
    UnattendedLimits::Limits limits;
    // Set with a terminal too, but there AskRetryAfterTimeout lets the user's answer decide.
    limits.clearToSend = options.clearToSendTimeout;
    if (!options.interactive)
        limits.stall = options.stallTimeout;
    return limits;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "Stopped (SIGTERM).";
#ifdef SIGHUP
    case SIGHUP:
        return "Stopped (SIGHUP: the terminal went away).";
#endif
    default:
        return "Interrupted (Ctrl+C).";
    }
}

}  // namespace

TerminalHost::TerminalHost(CliRun& run, std::optional<std::filesystem::path> file, Options options) :
    run_(run), file_(std::move(file)), options_(options), limits_(LimitsOf(options), options.device)
{}

std::optional<std::filesystem::path> TerminalHost::ChooseFile(const FileRequest&)
{
    return file_;
}

void TerminalHost::On(const SendEvent& event)
{
    using Kind = SendEvent::Kind;
    switch (event.kind) {
    case Kind::Opening:
        break;
    case Kind::Started:
        progress_ = event.progress;
        progressShown_ = true;
        dirty_ = true;
        break;
    case Kind::Progress:
        Stepped(event.progress);
        break;
    case Kind::Waiting:
        progress_ = event.progress;
        dirty_ = true;
        Refresh(false);
        break;
    case Kind::Checksum:
        checksum_ = event.checksum;
        break;
    case Kind::Notice:
        Notice(event.text);
        break;
    case Kind::Message:
        Message(event.text, event.detail);
        break;
    case Kind::Stopped:
        progress_.bytes.queued = event.progress.bytes.queued;
        EndProgress();
        break;
    case Kind::Ended:
        // A DL-mode download's red countdown has no place on a terminal: the send is over.
        EndProgress();
        break;
    }
}

void TerminalHost::Stepped(const SendProgress& progress)
{
    limits_.SendMoved();
    progress_ = progress;
    if (progress.IsStep()) {
        stepCount_ = StepCount(progress.bytes);
        checksum_.reset();
    }
    dirty_ = true;
    Refresh(false);
}

std::string TerminalHost::status() const
{
    const std::string count = stepCount_ ? ByteCountText(*stepCount_) : std::string();
    return checksum_ ? count + ChecksumText(*checksum_) : count;
}

void TerminalHost::Message(const std::string& text, const std::string& detail)
{
    ClearBar();
    failureShown_ = true;
    StillGoing();  // a signal's stop is told with the message
    std::string fullDetail = detail;
    if (!stopReason_.empty())
        fullDetail = stopReason_ + (fullDetail.empty() ? "" : "\n" + fullDetail);
    run_.Fail(FailureReason::None, text, fullDetail);
}

bool TerminalHost::ConfirmStart(const std::string& text)
{
    if (!options_.interactive)
        return true;
    ClearBar();
    std::cerr << text << " - press Enter to send, or n to stop: " << std::flush;
    std::string line;
    // End of input counts as a refusal, not as Enter. The flag is tested as well, for a signal
    // that came although a line was read.
    if (!std::getline(std::cin, line) || interrupted) {
        std::cerr << '\n';
        stopReason_ = "Stopped at the \"" + text + "\" question.";
        return false;
    }
    // The match is exact: "Yes" or "y " stops the send.
    if (!line.empty() && line != "y" && line != "Y" && line != "yes" && line != "ok") {
        stopReason_ = "Stopped at the \"" + text + "\" question.";
        return false;
    }
    return true;
}

void TerminalHost::EndProgress()
{
    if (progressShown_)
        Refresh(true);
    // A send that got the whole file through and met no failure keeps its
    // last line, with the rate over the whole send; any other is taken away.
    if (barDrawn_ && !failureShown_ && progress_.bytes.complete) {
        std::cerr << '\n' << std::flush;
        barDrawn_ = false;
    }
    ClearBar();
    progressShown_ = false;
}

void TerminalHost::Refresh(bool force)
{
    if (!progressShown_ || !(dirty_ || force))
        return;
    const ProgressFigures& figures = progress_.figures;
    const BytesSent& sent = progress_.bytes;
    if (options_.json && figures.percent != lastJsonPercent_) {
        lastJsonPercent_ = figures.percent;
        Json event{{"event", "progress"},
                   {"file_bytes", sent.fileBytes},
                   {"file_total", sent.fileTotal},
                   {"wire_bytes", sent.wireBytes},
                   {"percent", figures.percent}};
        if (sent.queued)
            event["bytes_queued"] = *sent.queued;
        event["waiting"] = figures.waitingForPrinter;
        run_.EmitJson(event);
    }
    if (!options_.showBar) {
        dirty_ = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // While the printer holds back, the rate keeps falling and is redrawn.
    if (!force && barDrawn_ && now - lastDraw_ < kRedrawInterval)
        return;
    lastDraw_ = now;
    dirty_ = false;
    DrawProgressLine(ProgressLineText(figures, sent.fileTotal));
    barDrawn_ = true;
}

void TerminalHost::ClearBar()
{
    if (barDrawn_) {
        ClearProgressLine();
        barDrawn_ = false;
    }
}

bool TerminalHost::StillGoing()
{
    // The first reason is kept: a signal after a refused question or a reached limit does not
    // replace it.
    if (interrupted && stopReason_.empty()) {
        stopReason_ = SignalName(interruptSignal);
        stopCause_ = StopCause::User;
        stopCode_ = FailureReason::Cancelled;
    }
    return !interrupted && stopReason_.empty();
}

bool TerminalHost::KeepWaiting(const SendWait& wait)
{
    dirty_ = true;
    Refresh(false);
    if (!StillGoing())
        return false;
    // A printer still reading what its system took is slow, not stalled.
    if (limits_.KeepWaiting(wait.cause, wait.nothingMoved, wait.printerSilent))
        return true;
    LimitReached();
    return false;
}

// Call only after the limits have refused to go on; it copies their verdict into the stop fields.
void TerminalHost::LimitReached()
{
    stopCause_ = limits_.cause();
    stopCode_ = limits_.reason();
    stopReason_ = limits_.text();
}

void TerminalHost::Pause(std::chrono::milliseconds duration)
{
    // A signal does not shorten this sleep; the stop is noticed at the next Yield or KeepWaiting.
    std::this_thread::sleep_for(duration);
}

bool TerminalHost::RetryAfterTimeout()
{
    const bool mayHoldOff = limits_.KeepHoldingOff();
    if (!options_.interactive) {
        if (mayHoldOff)
            return true;
        LimitReached();
        return false;
    }
    ClearBar();
    std::cerr << "Time-out: Retry again? [y/N] " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line) || interrupted) {
        std::cerr << '\n';
        stopReason_ = "Stopped while waiting for clear-to-send.";
        return false;
    }
    if (!line.empty() && (line[0] == 'y' || line[0] == 'Y'))
        return true;
    stopReason_ = "Stopped while waiting for clear-to-send.";
    return false;
}

void TerminalHost::Notice(const std::string& text)
{
    ClearBar();
    run_.Note(text);
}

}  // namespace quav::cli
