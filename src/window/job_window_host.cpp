/*
 * Collects what a running job reports into one set of facts, which another thread copies when
 * their version has moved on. The job's callbacks change the facts through Record, which locks,
 * changes, counts the version up and wakes the window after unlocking. The one callback that
 * blocks for the window is the question after a wave: it waits on a condition variable until
 * Answer, Release or a stop ends it. Whoever sets the stop flag must also call Release, since
 * setting the flag alone wakes nobody.
 */
#include "window/job_window_host.h"

#include <utility>

namespace quav::window {
namespace {

std::string WaveDone(int wave, int waves, const job::JobReport::Summary& ofWave)
{
    // The ok count is shown even at 0, the others only above it: "wave 1 of 3 done: 4 ok, 1
    // failed; go on?".
    std::string text = "wave " + std::to_string(wave) + " of " + std::to_string(waves) + " done: " +
                       std::to_string(ofWave.ok) + " ok";
    if (ofWave.failed > 0)
        text += ", " + std::to_string(ofWave.failed) + " failed";
    if (ofWave.cancelled > 0)
        text += ", " + std::to_string(ofWave.cancelled) + " cancelled";
    if (ofWave.notStarted > 0)
        text += ", " + std::to_string(ofWave.notStarted) + " not started";
    return text + "; go on?";
}

}  // namespace

JobWindowHost::JobWindowHost(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> cancelled,
                             std::function<void()> wake, std::function<std::string(const job::JobReport&)> keep) :
    stop_(std::move(stop)), cancelled_(std::move(cancelled)), wake_(std::move(wake)), keep_(std::move(keep))
{
}

void JobWindowHost::Changed()
{
    // CopyIfChanged compares this number and nothing else, so a change to the facts that skips it
    // stays unseen until the next one.
    ++facts_.version;
}

// The window's wake is called with no lock of ours held: a toolkit may post
// from it, or poll at once.
template <class Change>
void JobWindowHost::Record(Change change)
{
    {
        const std::lock_guard lock(mutex_);
        change();
        Changed();
    }
    if (wake_)
        wake_();
}

void JobWindowHost::StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step)
{
    Record([&] {
        // The first report about a printer creates its entry here, so printers need no registering
        // beforehand.
        PrinterFacts& facts = facts_.printers[printer.name];
        facts.started = true;
        facts.step = step.index;
        facts.kind = step.kind;
        // What the step before or a failed try left must go, or the new step would show old
        // progress or a countdown.
        facts.progress.reset();
        facts.retry.clear();
    });
}

void JobWindowHost::StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step,
                                 const SendProgress& progress)
{
    Record([&] {
        PrinterFacts& facts = facts_.printers[printer.name];
        facts.started = true;
        facts.step = step.index;
        facts.kind = step.kind;
        facts.progress = progress;
    });
}

void JobWindowHost::StepRetrying(const job::PrinterReport& printer, const job::StepReport& failedTry, int next,
                                 int attempts, double seconds)
{
    Record([&] {
        PrinterFacts& facts = facts_.printers[printer.name];
        facts.step = failedTry.index;
        facts.kind = failedTry.kind;
        // The failed try's progress is dropped, since the next try sends from its own start.
        facts.progress.reset();
        facts.retry = "try " + std::to_string(next) + " of " + std::to_string(attempts);
        facts.retrySeconds = seconds;
        // The moment is kept along with the length of the wait, so the window can count down
        // without being told again.
        facts.retryToldAt = std::chrono::steady_clock::now();
    });
}

void JobWindowHost::PrinterEnded(const job::PrinterReport& printer)
{
    Record([&] {
        PrinterFacts& facts = facts_.printers[printer.name];
        facts.retry.clear();
        facts.ended = printer;
    });
}

void JobWindowHost::Notice(const job::PrinterReport& printer, const std::string& text)
{
    Record([&] { facts_.notices.push_back(printer.name + ": note: " + text); });
}

void JobWindowHost::WaveStarted(int wave, int waves, const std::vector<std::string>& printers)
{
    Record([&] {
        facts_.wave = wave;
        facts_.waves = waves;
        facts_.wavePrinters = static_cast<int>(printers.size());
        facts_.pauseNext = 0;
    });
}

void JobWindowHost::WavePause(int next, int waves, double secondsLeft)
{
    Record([&] {
        facts_.waves = waves;
        // A pause with no time left clears the wave number, which ends the countdown in the status
        // line.
        facts_.pauseNext = secondsLeft > 0 ? next : 0;
        facts_.pauseSecondsLeft = secondsLeft;
    });
}

bool JobWindowHost::GoOnAfterWave(int wave, int waves, const job::JobReport::Summary& ofWave)
{
    Record([&] {
        // An earlier wave's answer is dropped under the same lock that puts up the new question;
        // left in place, it would answer this one at once.
        answer_.reset();
        facts_.question = WaveDone(wave, waves, ofWave);
    });
    bool goOn = false;
    {
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [this] { return answer_.has_value() || released_ || *stop_; });
        // A stop or release outweighs a yes that was already given, and a wait ended without an
        // answer counts as no.
        goOn = answer_.value_or(false) && !released_ && !*stop_;
        facts_.question.reset();
        Changed();
    }
    if (wake_)
        wake_();
    return goOn;
}

void JobWindowHost::Answer(bool goOn)
{
    {
        const std::lock_guard lock(mutex_);
        // An answer to no open question is dropped, so a second click cannot change the first
        // answer.
        if (!facts_.question)
            return;
        answer_ = goOn;
        // Answered, the question is not shown again while the job's thread
        // wakes up to it.
        facts_.question.reset();
        Changed();
    }
    answered_.notify_all();
}

void JobWindowHost::Release()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so it cannot fall between the waiting thread's test of its
        // condition and its going to sleep, where the notification would be lost.
        released_ = true;
    }
    answered_.notify_all();
}

bool JobWindowHost::Tick()
{
    return !*stop_;
}

void JobWindowHost::Checkpoint(const job::JobReport& sofar)
{
    // Writing runs before the lock is taken, so slow storage does not hold up a window that wants
    // to copy the facts.
    const std::string error = keep_ ? keep_(sofar) : std::string();
    // A run whose kept report cannot be written does not start: an older
    // report would stand for it. One under way goes on; the last write tells.
    const bool refuse = !error.empty() && firstCheckpoint_;
    // The flag is raised before this call returns, so the runner can find it set when it carries
    // on.
    if (refuse)
        cancelled_->store(true);
    firstCheckpoint_ = false;
    Record([&] {
        facts_.sofar = sofar;
        facts_.keepError = error;
        if (refuse)
            facts_.startRefused = true;
    });
}

void JobWindowHost::Failed(const std::string& why)
{
    Record([&] {
        facts_.runError = why;
        facts_.question.reset();
        facts_.pauseNext = 0;
        // The checkpoint is copied, not moved, so `sofar` stays whole. Without a checkpoint the
        // report is a default one, and readers must not expect an entry for each printer in it.
        job::JobReport report = facts_.sofar ? *facts_.sofar : job::JobReport{};
        report.finished = false;
        facts_.report = std::move(report);
    });
}

void JobWindowHost::Ended(job::JobReport report, const std::string& keepError)
{
    Record([&] {
        facts_.keepError = keepError;
        facts_.question.reset();
        facts_.pauseNext = 0;
        facts_.report = std::move(report);
    });
}

bool JobWindowHost::CopyIfChanged(std::uint64_t seen, RunFacts& into) const
{
    const std::lock_guard lock(mutex_);
    // On a match `into` is left as it was. Versions start at 0, so a caller that passes 0 gets its
    // first copy once something has been recorded.
    if (facts_.version == seen)
        return false;
    into = facts_;
    return true;
}

}  // namespace quav::window
