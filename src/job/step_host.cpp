/*
 * Answers a download action's questions when nobody is there to do it, and keeps what the action
 * says for the step's report. The action's calls feed the time limits in limits_, and a reached
 * limit or the job's cancel flag makes Yield and KeepWaiting return false. Messages gather in
 * message_ and detail_, to be read once the action has returned.
 */
#include "job/step_host.h"

#include <thread>

namespace quav::job {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// A pause is slept in slices this long, so that a cancel ends it soon.
constexpr auto kPauseSlice = std::chrono::milliseconds(20);

}  // namespace

// limits_ is declared before device_, so it gets the device name before device_ moves it away.
StepHost::StepHost(const std::atomic<bool>& cancelled, SendLimits limits, std::string device,
                   std::optional<std::filesystem::path> file, Hooks hooks) :
    cancelled_(cancelled),
    limits_({limits.clearToSend, limits.stall}, device),
    device_(std::move(device)),
    file_(std::move(file)),
    hooks_(std::move(hooks))
{}

void StepHost::ShowMessage(const std::string& text, const std::string& detail)
{
    std::string full = detail;
    if (limits_.reached())
        full = limits_.text() + (full.empty() ? "" : "\n" + full);
    if (message_.empty()) {
        message_ = text;
        detail_ = full;
        return;
    }
    // Only the first message becomes the headline; a later one is added to the detail as its own
    // "text: detail" entry.
    detail_ += (detail_.empty() ? "" : "\n") + text + (full.empty() ? "" : ": " + full);
}

bool StepHost::Yield()
{
    limits_.SendMoved();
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
    // Comes before the hook test because the limits need the queued count even when nobody follows
    // the progress.
    limits_.Held(sent.queued);
    if (!hooks_.progress)
        return;
    // 300 of 1200 bytes gives 25; a total of 0 gives 0 instead of a division by zero.
    const int percent = sent.fileTotal == 0 ? 0 : static_cast<int>(sent.fileBytes * 100 / sent.fileTotal);
    const auto now = std::chrono::steady_clock::now();
    // How the send ended is always told; counts only a few times a second.
    if (!sent.complete && percent == lastPercent_ && now - lastProgress_ < kProgressInterval)
        return;
    lastPercent_ = percent;
    lastProgress_ = now;
    hooks_.progress(sent);
}

bool StepHost::KeepWaiting()
{
    return StillGoing() && limits_.KeepWaiting();
}

bool StepHost::AskRetryAfterTimeout()
{
    if (cancelled_)
        return false;
    return limits_.KeepHoldingOff();
}

void StepHost::Notice(const std::string& text)
{
    if (hooks_.notice)
        hooks_.notice(text);
}

}  // namespace quav::job
