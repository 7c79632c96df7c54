#include "cli/terminal_host.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/cli_run.h"
#include "cli/progress_line.h"
#include "cli/terminal_os.h"

namespace quav::cli {

std::atomic<bool> TerminalHost::interrupted{false};
std::atomic<int> TerminalHost::interruptSignal{0};

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Without a terminal nobody answers: the time limits answer for them.
UnattendedLimits::Limits LimitsOf(const TerminalHost::Options& options)
{
    UnattendedLimits::Limits limits;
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
{
    // The gauge goes through set-up values (the last maximum, colour first)
    // before a send starts; what it shows is drawn when the send yields.
    gauge_.SetRepaintHandler([this] { dirty_ = true; });
}

std::optional<std::filesystem::path> TerminalHost::ChooseFile(const FileRequest&)
{
    return file_;
}

void TerminalHost::ShowMessage(const std::string& text, const std::string& detail)
{
    ClearBar();
    failureShown_ = true;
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
    if (!std::getline(std::cin, line) || interrupted) {
        std::cerr << '\n';
        stopReason_ = "Stopped at the \"" + text + "\" question.";
        return false;
    }
    if (!line.empty() && line != "y" && line != "Y" && line != "yes" && line != "ok") {
        stopReason_ = "Stopped at the \"" + text + "\" question.";
        return false;
    }
    return true;
}

void TerminalHost::ShowProgress()
{
    if (!progressShown_) {
        progressShown_ = true;
        progressStart_ = std::chrono::steady_clock::now();
        stall_.Restart(progressStart_);
    }
    dirty_ = true;
}

void TerminalHost::ShowBytesSent(const BytesSent& sent)
{
    sent_ = sent;
    stall_.Update(sent, std::chrono::steady_clock::now());
    dirty_ = true;
}

void TerminalHost::HideProgress()
{
    EndProgress();
}

void TerminalHost::EndProgress()
{
    if (progressShown_)
        Refresh(true);
    // A send that got the whole file through and met no failure keeps its
    // last line, with the rate over the whole send; any other is taken away.
    if (barDrawn_ && !failureShown_ && sent_.complete) {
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
    const int percent = sent_.fileTotal == 0 ? 0 : static_cast<int>(sent_.fileBytes * 100 / sent_.fileTotal);
    if (options_.json && percent != lastJsonPercent_) {
        lastJsonPercent_ = percent;
        run_.EmitJson(Json{{"event", "progress"},
                           {"file_bytes", sent_.fileBytes},
                           {"file_total", sent_.fileTotal},
                           {"wire_bytes", sent_.wireBytes},
                           {"percent", percent}});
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

    const double elapsed = std::chrono::duration<double>(now - progressStart_).count();
    DrawProgressLine(ProgressLineText(sent_, elapsed, stall_.Seconds(now)));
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
    if (interrupted && stopReason_.empty()) {
        stopReason_ = SignalName(interruptSignal);
        stopCause_ = StopCause::User;
        stopCode_ = FailureReason::Cancelled;
    }
    return !interrupted && stopReason_.empty();
}

bool TerminalHost::Yield()
{
    limits_.SendMoved();
    Refresh(false);
    return StillGoing();
}

bool TerminalHost::KeepWaiting()
{
    dirty_ = true;
    Refresh(false);
    if (!StillGoing())
        return false;
    if (limits_.KeepWaiting())
        return true;
    LimitReached();
    return false;
}

void TerminalHost::LimitReached()
{
    stopCause_ = limits_.cause();
    stopCode_ = limits_.reason();
    stopReason_ = limits_.text();
}

void TerminalHost::Pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

bool TerminalHost::AskRetryAfterTimeout()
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

void TerminalHost::ShowUsbNotReady()
{
    ClearBar();
    std::cerr << "quav: USB not ready\n";
}

void TerminalHost::Notice(const std::string& text)
{
    ClearBar();
    run_.Note(text);
}

}  // namespace quav::cli
