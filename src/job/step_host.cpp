#include "job/step_host.h"

#include <thread>

namespace quav::job {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// A pause is slept in slices this long, so that a cancel ends it soon.
constexpr auto kPauseSlice = std::chrono::milliseconds(20);

}  // namespace

StepHost::StepHost(const std::atomic<bool>& cancelled, SendLimits limits, std::string device,
                   std::optional<std::filesystem::path> file, Hooks hooks) :
    cancelled_(cancelled),
    limits_({limits.clearToSend, limits.stall}, device),
    device_(std::move(device)),
    file_(std::move(file)),
    hooks_(std::move(hooks)),
    skipPauses_(limits.skipPauses)
{}

void StepHost::On(const SendEvent& event)
{
    using Kind = SendEvent::Kind;
    switch (event.kind) {
    case Kind::Progress:
        if (event.progress.IsStep())
            limits_.SendMoved();
        Progress(event.progress);
        break;
    case Kind::Started:
    case Kind::Waiting:
        Progress(event.progress);
        break;
    case Kind::Notice:
        if (hooks_.notice)
            hooks_.notice(event.text);
        break;
    default:
        break;
    }
}

void StepHost::Progress(const SendProgress& progress)
{
    if (!hooks_.progress || !progress.carriesFile)
        return;
    const auto now = std::chrono::steady_clock::now();
    // How the send ended is always told; counts only a few times a second.
    if (!progress.bytes.complete && progress.figures.percent == lastPercent_ && now - lastProgress_ < kProgressInterval)
        return;
    lastPercent_ = progress.figures.percent;
    lastProgress_ = now;
    hooks_.progress(progress);
}

void StepHost::Pause(std::chrono::milliseconds duration)
{
    if (skipPauses_)
        return;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!cancelled_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPauseSlice, end - now));
    }
}

bool StepHost::KeepWaiting(const SendWait& wait)
{
    // Nobody watches a job's printer: one that only says it is still busy
    // with what its system took has taken nothing new.
    return StillGoing() && limits_.KeepWaiting(wait.cause, wait.nothingTaken, wait.printerSilent);
}

bool StepHost::RetryAfterTimeout()
{
    if (cancelled_)
        return false;
    return limits_.KeepHoldingOff();
}

}  // namespace quav::job
