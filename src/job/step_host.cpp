#include "job/step_host.h"

#include <cstdio>
#include <thread>

namespace quav::job {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// The port asks whether to go on once the line has been held off this long.
constexpr auto kQuestionDelay = std::chrono::seconds(2);
// A pause is slept in slices this long, so that a cancel ends it soon.
constexpr auto kPauseSlice = std::chrono::milliseconds(20);

std::string SecondsText(std::chrono::milliseconds duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(duration).count());
    return text;
}

}  // namespace

StepHost::StepHost(const std::atomic<bool>& cancelled, SendLimits limits, std::string device,
                   std::optional<std::filesystem::path> file, Hooks hooks) :
    cancelled_(cancelled), limits_(limits), device_(std::move(device)), file_(std::move(file)), hooks_(std::move(hooks))
{}

void StepHost::ShowMessage(const std::string& text, const std::string& detail)
{
    std::string full = detail;
    if (!stopReason_.empty())
        full = stopReason_ + (full.empty() ? "" : "\n" + full);
    if (message_.empty()) {
        message_ = text;
        detail_ = full;
        return;
    }
    detail_ += (detail_.empty() ? "" : "\n") + text + (full.empty() ? "" : ": " + full);
}

bool StepHost::Yield()
{
    holdStart_.reset();
    stallStart_.reset();
    return StillGoing();
}

void StepHost::Pause(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!cancelled_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPauseSlice, end - now));
    }
}

void StepHost::ShowBytesSent(const BytesSent& sent)
{
    if (!hooks_.progress)
        return;
    const int percent = sent.fileTotal == 0 ? 0 : static_cast<int>(sent.fileBytes * 100 / sent.fileTotal);
    const auto now = std::chrono::steady_clock::now();
    if (percent == lastPercent_ && now - lastProgress_ < kProgressInterval)
        return;
    lastPercent_ = percent;
    lastProgress_ = now;
    hooks_.progress(sent);
}

bool StepHost::KeepWaiting()
{
    if (!StillGoing())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!stallStart_)
        stallStart_ = now;
    if (now - *stallStart_ < limits_.stall)
        return true;
    stopped_ = true;
    stopCause_ = StopCause::Stalled;
    stopReason_ = device_ + " took no data for " + SecondsText(limits_.stall) + " s (--stall-timeout).";
    return false;
}

bool StepHost::AskRetryAfterTimeout()
{
    const auto now = std::chrono::steady_clock::now();
    if (!holdStart_)
        holdStart_ = now - kQuestionDelay;
    // A printer that holds clear-to-send off is governed by its own limit.
    stallStart_.reset();
    if (cancelled_)
        return false;
    if (now - *holdStart_ < limits_.clearToSend)
        return true;
    stopped_ = true;
    stopCause_ = StopCause::ClearToSendTimeout;
    stopReason_ = device_ + " held clear-to-send off for " + SecondsText(limits_.clearToSend) + " s (--cts-timeout).";
    return false;
}

void StepHost::Notice(const std::string& text)
{
    if (hooks_.notice)
        hooks_.notice(text);
}

}  // namespace quav::job
