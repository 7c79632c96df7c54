/*
 * Carries out a plan on several threads and keeps a report of it as it goes. The constructor lays
 * out the report and queues the printers with steps left; Run cuts that queue into waves, and for
 * each one RunWave_ starts threads that take printers in Work and go through their steps in
 * RunPrinter. The calling thread meanwhile ticks the host and hands it checkpoints. One mutex
 * guards the report, the queue position and the host calls made while printers run; it is free
 * during sends, sleeps and checkpoints. A spent failure budget keeps further printers from
 * starting, while a cancel also cuts short those running.
 */
#include "job/job_runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "checksum/sha256.h"
#include "download/seconds_text.h"
#include "download/port_failure_reason.h"
#include "job/job_waves.h"

namespace quav::job {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickInterval = std::chrono::milliseconds(100);
// Bounds how long a sleeping thread takes to notice a cancel: a wait of 5 seconds is slept in
// about 250 slices.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);
constexpr auto kReachableRetry = std::chrono::seconds(1);
constexpr auto kCheckpointInterval = std::chrono::seconds(1);

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a person reads of a step a time limit ended: the limit first.
std::string WithLimit(const StepHost& host, const std::string& detail)
{
    if (!host.limits().reached())
        return detail;
    return host.limits().text() + (detail.empty() ? "" : "\n" + detail);
}

// Sleeps until `end` or a cancel; false when cancelled.
bool SleepUntil(Clock::time_point end, const std::atomic<bool>& cancelled)
{
    // The flag is asked before the time, so a cancel wins over an end already reached. An end in
    // the past returns true without sleeping.
    while (!cancelled) {
        const auto now = Clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(kWaitSlice, end - now));
    }
    return false;
}

// Why a printer that never opened was not reachable. The job's stop is told
// apart before this: an attempt that reads as cancelled was given up at the
// step's deadline, a connection that got no answer in time or a node that
// was not ready.
class Runner {
public:
    // The plan and the host are kept by reference and must outlive the runner; the options are
    // copied. cancelled_ is the plan's own flag, which its connection attempts ask too. Nothing
    // here clears it, so a plan once cancelled starts no printer again.
    Runner(const Plan& plan, const RunOptions& options, JobHost& host) :
        plan_(plan), options_(options), host_(host), cancelled_(*plan.cancelled)
    {
        report_.name = plan.job.name;
        report_.into = options.into;
        for (const auto& file : plan.files)
            report_.files.push_back({file->id, file->pin.file, file->pin.size, Sha256::Hex(file->pin.digest)});
        for (std::size_t i = 0; i < plan.printers.size(); ++i) {
            const PlannedPrinter& printer = plan.printers[i];
            PrinterReport entry{printer.name, printer.port, printer.connection.device, Outcome::NotStarted, {}, 0};
            entry.source = printer.source;
            const auto resume = options.startAt.find(printer.name);
            // Counts the leading steps an earlier run sent. With 5 steps and a value of 2, steps 0
            // and 1 are entered as Ok and earlier, and this run begins at step 2.
            const int startAt = resume == options.startAt.end() ? 0 : resume->second;
            for (const PlannedStep& step : plan.steps) {
                StepReport s;
                s.index = step.index;
                s.kind = step.kind;
                s.file = step.file ? step.file->id : std::string();
                if (step.index < startAt) {
                    s.outcome = Outcome::Ok;
                    s.earlier = true;
                    s.message = "sent by an earlier run";
                } else {
                    s.reason = FailureReason::NotStarted;
                }
                entry.steps.push_back(std::move(s));
            }
            // With nothing left to send the printer is Ok from the outset and is not queued, so it
            // belongs to no wave and takes no part in the failure budget.
            if (startAt >= static_cast<int>(plan.steps.size()))
                entry.outcome = Outcome::Ok;
            else
                queue_.push_back(i);
            report_.printers.push_back(std::move(entry));
        }
        // Taken while queue_ still holds every printer to be started, before Run cuts it down to
        // one wave at a time. A percentage is thus of the whole run: 10 percent of 25 printers is
        // 2.5, rounded up to 3.
        failureLimit_ = options.maxFailed.For(queue_.size());
    }

    // Good for one call: it reuses queue_ for each wave and moves report_ out at the end.
    JobReport Run()
    {
        report_.start = std::chrono::system_clock::now();
        std::vector<std::string> names;
        for (const std::size_t i : queue_)
            names.push_back(plan_.printers[i].name);
        std::vector<RunWave> waves = SplitIntoWaves(plan_.job.waves, names);
        std::erase_if(waves, [](const RunWave& wave) { return wave.members.empty() && wave.number > 0; });
        // A wave's members index this list, which in turn indexes plan_.printers and
        // report_.printers. With printers A, B, C and B finished earlier, the list is {0, 2}, so
        // member 1 is all[1] = 2, which is C. queue_ is overwritten below, hence the copy.
        const std::vector<std::size_t> all = queue_;
        for (const RunWave& wave : waves)
            for (const std::size_t member : wave.members)
                report_.printers[all[member]].wave = wave.number;
        // No printer runs yet: an older run's report never stands for this one.
        host_.Checkpoint(report_);
        // Numbered as the job file numbers them, though --resume may leave
        // a wave with nobody to start.
        const int count = waves.empty() ? 0 : waves.back().number;
        for (std::size_t w = 0; w < waves.size(); ++w) {
            const RunWave& wave = waves[w];
            if (w > 0) {
                const std::string why = WhyNotGoOn(waves[w - 1], all, count);
                if (!why.empty()) {
                    // A stop after one wave ends the run, so the printers of all later waves get
                    // the same reason, not just those of the next.
                    for (std::size_t later = w; later < waves.size(); ++later)
                        for (const std::size_t member : waves[later].members)
                            MarkNotStarted(report_.printers[all[member]], why);
                    break;
                }
            }
            // queue_ and next_ are shared with Work, but no printer thread exists between waves,
            // so they can be set without the lock.
            queue_.clear();
            for (const std::size_t member : wave.members)
                queue_.push_back(all[member]);
            next_ = 0;
            std::vector<std::string> members;
            for (const std::size_t i : queue_)
                members.push_back(plan_.printers[i].name);
            if (wave.number > 0)
                host_.WaveStarted(wave.number, count, members);
            RunWave_();
            if (wave.number > 0)
                host_.WaveEnded(wave.number, count, SummaryOf(wave, all));
        }
        report_.end = std::chrono::system_clock::now();
        // Set after a cancel as well: RunWave_ has joined its threads, so no printer is still
        // under way.
        report_.finished = true;
        return std::move(report_);
    }

private:
    // Copies the wave's printers into a scratch report to let Summarize count them. It reads
    // report_ without the lock, so it may only be called between waves.
    JobReport::Summary SummaryOf(const RunWave& wave, const std::vector<std::size_t>& all) const
    {
        JobReport part;
        for (const std::size_t member : wave.members)
            part.printers.push_back(report_.printers[all[member]]);
        return part.Summarize();
    }

    // Empty when the wave after `done` may start; else why not, for the
    // report of every printer it would have started. Waits its pause.
    std::string WhyNotGoOn(const RunWave& done, const std::vector<std::size_t>& all, int count)
    {
        const std::string after = "not started: wave " + std::to_string(done.number) + " ";
        if (cancelled_)
            return after + "was cancelled";
        const JobReport::Summary summary = SummaryOf(done, all);
        // With a budget, failures below it do not hold up the next wave: a limit of 3 with 2
        // failed goes on. Without one, every printer of the wave must be ok, and 3 ok of 4 stops
        // the run.
        if (failureLimit_ > 0) {
            if (stopStarting_)
                return after + "spent the failure budget (max_failed " + std::to_string(failureLimit_) + ")";
        } else if (summary.ok < static_cast<int>(done.members.size())) {
            return after + "did not complete: " + std::to_string(summary.ok) + " of " +
                   std::to_string(done.members.size()) + " printers ok";
        }
        if (done.ask) {
            // When both are set, ask is followed and the pause is not waited. A no leaves
            // cancelled_ alone; the later printers are only marked as not started.
            if (!host_.GoOnAfterWave(done.number, count, summary)) {
                return "not started: cancelled by the user after wave " + std::to_string(done.number);
            }
        } else if (done.pause) {
            const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(*done.pause));
            // RunWave_ makes no Tick calls between waves, so this loop makes them; a cancel in a
            // long pause would otherwise go unseen until the pause was over. The last sleep is cut
            // to what is left.
            while (Clock::now() < end) {
                host_.WavePause(done.number + 1, count, std::chrono::duration<double>(end - Clock::now()).count());
                if (!host_.Tick())
                    cancelled_ = true;
                if (cancelled_)
                    return "not started: the job was cancelled in the pause after wave " + std::to_string(done.number);
                std::this_thread::sleep_for(std::min<Clock::duration>(kTickInterval, end - Clock::now()));
            }
            host_.WavePause(done.number + 1, count, 0);
        }
        return {};
    }

    // Runs the printers in queue_, at most `parallel` at once.
    void RunWave_()
    {
        // A parallel of 0 or less gives each queued printer a thread of its own.
        const std::size_t wanted = options_.parallel > 0 ? static_cast<std::size_t>(options_.parallel) : queue_.size();
        std::vector<std::thread> workers;
        auto lastCheckpoint = Clock::now();
        {
            // Held while the threads are started. A new thread blocks on it in Work until the wait
            // below lets it go, so none can lower running_ before it has been counted.
            std::unique_lock lock(lock_);
            for (std::size_t i = 0; i < std::min(wanted, queue_.size()); ++i) {
                try {
                    workers.emplace_back([this] { Work(); });
                    ++running_;
                } catch (const std::system_error&) {
                    break;  // the system gives no more threads: those there are share the printers
                }
            }
            // Not even one thread could be started, so nobody would take a printer. The cancel
            // keeps later waves from trying, and the loop after the join marks this wave's
            // printers as not started.
            if (workers.empty() && !queue_.empty())
                cancelled_ = true;
            while (running_ > 0) {
                // Needs no predicate: a timeout, a notification and a spurious wake all lead to a
                // Tick and a fresh look at running_.
                done_.wait_for(lock, kTickInterval);
                if (!host_.Tick())
                    cancelled_ = true;
                if (running_ > 0 && (printerEnded_ || (changed_ && Clock::now() - lastCheckpoint >= kCheckpointInterval))) {
                    // Copied under the lock and handed over without it, so a slow write to disk
                    // does not hold up the printers. The flags are cleared along with the copy; a
                    // change made during the write sets them again and is kept for the next
                    // checkpoint.
                    const JobReport sofar = report_;
                    printerEnded_ = changed_ = false;
                    lock.unlock();
                    host_.Checkpoint(sofar);
                    lock.lock();
                    lastCheckpoint = Clock::now();
                }
            }
        }
        for (std::thread& worker : workers)
            worker.join();
        // Those never taken because of a cancel or a spent budget. With the threads joined, next_
        // and the report can be read without the lock.
        for (std::size_t i = next_; i < queue_.size(); ++i)
            MarkNotStarted(report_.printers[queue_[i]]);
    }

    void Work()
    {
        for (;;) {
            std::size_t printer = 0;
            {
                // This guard ends before RunPrinter, which takes the lock itself, and before the
                // one after the loop; std::mutex cannot be locked twice by one thread.
                const std::lock_guard lock(lock_);
                if (cancelled_ || stopStarting_ || next_ >= queue_.size())
                    break;
                printer = queue_[next_++];
            }
            RunPrinter(printer);
        }
        const std::lock_guard lock(lock_);
        --running_;
        done_.notify_all();
    }

    static void MarkNotStarted(PrinterReport& printer, const std::string& why = {})
    {
        // A printer that has run keeps its results. In one that has not, the steps an earlier run
        // sent stay Ok and only the rest get the reason.
        if (printer.outcome != Outcome::NotStarted)
            return;
        for (StepReport& step : printer.steps) {
            if (step.earlier)
                continue;
            step.outcome = Outcome::NotStarted;
            step.reason = FailureReason::NotStarted;
            step.message = why;
        }
    }

    // Goes through all steps even after one fails, so that each later one is recorded as skipped.
    // The reference into report_.printers stays valid because that vector does not change size
    // after the constructor.
    void RunPrinter(std::size_t index)
    {
        const PlannedPrinter& printer = plan_.printers[index];
        PrinterReport& report = report_.printers[index];
        const auto start = Clock::now();
        Outcome ended = Outcome::Ok;
        {
            const std::lock_guard lock(lock_);
            report.outcome = Outcome::Running;
            changed_ = true;
        }
        for (const PlannedStep& step : plan_.steps) {
            {
                const std::lock_guard lock(lock_);
                StepReport& entry = report.steps[static_cast<std::size_t>(step.index)];
                if (entry.earlier)
                    continue;
                if (ended != Outcome::Ok) {
                    entry.outcome = Outcome::Skipped;
                    entry.reason = FailureReason::Skipped;
                    continue;
                }
                // Only the first step met after a cancel is marked cancelled; the ones behind it
                // become skipped through the test above. With 5 steps and a cancel seen before the
                // third, the report reads ok, ok, cancelled, skipped, skipped.
                if (cancelled_) {
                    entry.outcome = Outcome::Cancelled;
                    entry.reason = FailureReason::Cancelled;
                    entry.message = "The job was cancelled before this step began.";
                    ended = Outcome::Cancelled;
                    host_.StepEnded(report, entry);
                    continue;
                }
                entry.outcome = Outcome::Running;
                // The constructor gave each pending step the reason NotStarted, which a checkpoint
                // would otherwise show beside Running.
                entry.reason = FailureReason::None;
                changed_ = true;
                host_.StepStarted(report, step);
            }
            const auto stepStart = Clock::now();
            // Runs without the lock, so other printers go on and the hooks can take it. The time
            // measured around it includes retries and the waits between them.
            StepReport result = RunStep(report, printer, step);
            result.seconds = SecondsSince(stepStart);
            const std::lock_guard lock(lock_);
            // Replaces the whole entry, so a result has to carry its own index, kind and file;
            // nothing of the running entry is kept.
            report.steps[static_cast<std::size_t>(step.index)] = result;
            changed_ = true;
            if (result.outcome != Outcome::Ok) {
                ended = result.outcome;
                // A printer adds at most one, since its later steps are skipped, and a cancelled
                // step adds none. failed_ is not reset between waves: with a limit of 2, one
                // failure in wave 1 and one in wave 2 spend it. Printers already running finish
                // their steps.
                if (ended == Outcome::Failed && failureLimit_ > 0 && ++failed_ >= failureLimit_)
                    stopStarting_ = true;
            }
            host_.StepEnded(report, result);
        }
        const std::lock_guard lock(lock_);
        report.outcome = ended;
        report.seconds = SecondsSince(start);
        host_.PrinterEnded(report);
        printerEnded_ = true;
        done_.notify_all();
    }

    // The hooks take lock_ themselves, so an action must be run with the lock free. They hold
    // references to the report and the step, both of which outlast the send.
    StepHost::Hooks HooksFor(const PrinterReport& report, const PlannedStep& step)
    {
        return {[this, &report, &step](const SendProgress& progress) {
                    const std::lock_guard lock(lock_);
                    host_.StepProgress(report, step, progress);
                },
                [this, &report](const std::string& text) {
                    const std::lock_guard lock(lock_);
                    host_.Notice(report, text);
                }};
    }

    // A send is tried again only when nothing of it reached the printer: a
    // printer that took part of a firmware may be in any state, and sending
    // the whole again could end worse than the failure.
    StepReport RunStep(const PrinterReport& report, const PlannedPrinter& printer, const PlannedStep& step)
    {
        // The waits are not tried again here: WaitReachable has a retry loop of its own, bounded
        // by the step's seconds.
        if (step.kind == StepKind::Wait || step.kind == StepKind::WaitReachable)
            return RunOnce(report, printer, step);
        const RetryPolicy& retry = LimitsFor(printer).retry;
        std::vector<StepAttempt> attempts;
        for (int tried = 1;; ++tried) {
            // RunPrinter has announced the first try already; the host is told only of the further
            // ones.
            if (tried > 1) {
                const std::lock_guard lock(lock_);
                host_.StepStarted(report, step);
            }
            const auto start = std::chrono::system_clock::now();
            StepReport result = RunOnce(report, printer, step);
            attempts.push_back({start, result.outcome == Outcome::Ok ? FailureReason::None : result.reason,
                                result.message});
            result.attempts = attempts;
            // A failure comes back at once when the tries are used up, when another would not help
            // for this reason, when any byte went out, or when the job is cancelled.
            if (result.outcome != Outcome::Failed || tried >= retry.attempts || !RetryMayHelp(result.reason) ||
                result.wireBytes > 0 || cancelled_)
                return result;
            const double wait = retry.WaitAfter(tried);
            {
                const std::lock_guard lock(lock_);
                host_.StepRetrying(report, result, tried + 1, retry.attempts, wait);
            }
            // With 3 attempts, a backoff of 5 and a maximum of 60, the waits are 5 and then 10
            // seconds; the third result is returned whatever it is.
            if (!SleepUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)),
                            cancelled_)) {
                // The step ends as cancelled, but the last failure stays readable in the message
                // and in the attempts.
                result.outcome = Outcome::Cancelled;
                result.reason = FailureReason::Cancelled;
                result.message = "The job was cancelled while waiting to try again: " + result.message;
                return result;
            }
        }
    }

    StepReport RunOnce(const PrinterReport& report, const PlannedPrinter& printer, const PlannedStep& step)
    {
        StepReport result;
        result.index = step.index;
        result.kind = step.kind;
        result.file = step.file ? step.file->id : std::string();
        // A rehearsal writes to files, so there is no printer whose restart would have to be
        // waited out.
        if (!options_.into.empty() && (step.kind == StepKind::Wait || step.kind == StepKind::WaitReachable)) {
            result.outcome = Outcome::Ok;
            result.message = "not waited for: a rehearsal into files";
            return result;
        }
        if (step.kind == StepKind::Wait) {
            if (SleepUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(step.seconds)),
                           cancelled_)) {
                result.outcome = Outcome::Ok;
            } else {
                result.outcome = Outcome::Cancelled;
                result.reason = FailureReason::Cancelled;
                result.message = "Wait cancelled";
            }
            return result;
        }
        if (step.kind == StepKind::WaitReachable)
            return WaitReachable(report, printer, step);

        StepHost host(cancelled_, LimitsFor(printer).limits, printer.connection.label,
                      step.file ? std::optional(step.file->path) : std::nullopt, HooksFor(report, step));
        // The plan is const and serves the whole run, so the action is given a copy of the setup.
        PortSetup setup = printer.connection.setup;
        // The last member is the private copy made when the file was hashed. It is null for steps
        // without a file and for a plan built without copies.
        ActionContext context{host, host, setup, step.file ? step.file->copy.get() : nullptr};
        ActionResult sent;
        switch (step.kind) {
        case StepKind::Firmware:
            sent = DownloadFirmware(context);
            break;
        case StepKind::DlFirmware:
            sent = DownloadDlFirmware(context);
            break;
        case StepKind::Binary:
            sent = DownloadBinaryFile(context);
            break;
        case StepKind::Font:
            sent = DownloadFont(context, step.font);
            break;
        case StepKind::Init:
            sent = InitializePrinter(context);
            break;
        case StepKind::ChangeMode:
            sent = ChangeMode(context);
            break;
        default:
            break;
        }
        result.fileBytes = sent.fileBytes;
        result.wireBytes = sent.bytesSent;
        result.message = sent.message;
        result.detail = WithLimit(host, sent.detail);
        if (sent.ok()) {
            result.outcome = Outcome::Ok;
        } else {
            result.outcome = sent.outcome == ActionResult::Outcome::Cancelled ? Outcome::Cancelled : Outcome::Failed;
            // A send that failed without giving a reason is put down as OpenFailed, so that an
            // unsuccessful step does not carry None, which stands for success in the attempts.
            result.reason = sent.reason == FailureReason::None ? FailureReason::OpenFailed : sent.reason;
            if (result.message.empty())
                result.message = "Send failed";
        }
        return result;
    }

    // Tries the connection every second until it opens, then closes it
    // without sending anything.
    StepReport WaitReachable(const PrinterReport& report, const PlannedPrinter& printer, const PlannedStep& step)
    {
        StepReport result;
        result.index = step.index;
        result.kind = step.kind;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.seconds));
        // No attempt outlasts the step: a connection that gets no answer is
        // given up at its deadline, not after the whole --net-timeout, and
        // a node that is not ready yet is waited for no longer.
        printer.attemptDeadline->store(deadline);
        // Puts the deadline back on every way out. Left in place it would soon lie in the past,
        // and the connection attempts of the printer's later steps would be told to give up at
        // once.
        struct Restore {
            const PlannedPrinter& printer;
            ~Restore() { printer.attemptDeadline->store(Clock::time_point::max()); }
        } restore{printer};
        FailureReason why = FailureReason::None;
        for (;;) {
            const auto attempt = Clock::now();
            SendLimits limits = LimitsFor(printer).limits;
            // With a stall limit of 30 seconds and 2.5 left, the attempt gets 2500 ms. Rounding up
            // keeps a remainder below one millisecond from becoming a limit of zero.
            limits.stall = std::min(limits.stall, std::chrono::ceil<std::chrono::milliseconds>(deadline - attempt));
            StepHost host(cancelled_, limits, printer.connection.label, std::nullopt, HooksFor(report, step));
            PortSetup setup = printer.connection.setup;
            ActionContext context{host, host, setup};
            const ActionResult reached = ReachPrinter(context);
            if (reached.ok()) {
                result.outcome = Outcome::Ok;
                return result;
            }
            // An attempt cut short at the deadline says nothing of the printer:
            // the last attempt that ended on its own does.
            if (!reached.detail.empty() && (Clock::now() < deadline || result.detail.empty()))
                result.detail = reached.detail;
            // In a step of 10 seconds, a reason from an attempt that ended after 3 is kept when a
            // later one is cut off at 10. If the first attempt is itself cut off it reads as
            // Cancelled, which becomes NetworkTimeout for a network connection and OpenFailed for
            // others.
            if (Clock::now() < deadline || why == FailureReason::None)
                why = reached.reason != FailureReason::Cancelled ? reached.reason
                      : setup.target && setup.target().type == ConnectionType::Network ? FailureReason::NetworkTimeout
                                                                                       : FailureReason::OpenFailed;
            if (cancelled_) {
                result.outcome = Outcome::Cancelled;
                result.reason = FailureReason::Cancelled;
                result.message = "Wait cancelled";
                return result;
            }
            // Another printer at its address stays another printer: waiting
            // longer would only reach it again.
            if (reached.reason == FailureReason::PrinterMismatch) {
                result.outcome = Outcome::Failed;
                result.reason = reached.reason;
                result.message = reached.message;
                return result;
            }
            // The second is counted from the start of the attempt: one that took 0.3 seconds is
            // followed by a sleep of 0.7, one that took 4 by the next attempt at once. The last
            // test is for a sleep that ran up to the deadline, after which no further attempt is
            // made.
            if (Clock::now() >= deadline ||
                !SleepUntil(std::min(deadline, attempt + kReachableRetry), cancelled_) || Clock::now() >= deadline) {
                // SleepUntil returns false on a cancel, which lands in this branch too and must
                // not be reported as an unreachable printer.
                if (cancelled_) {
                    result.outcome = Outcome::Cancelled;
                    result.reason = FailureReason::Cancelled;
                    result.message = "Wait cancelled";
                    return result;
                }
                result.outcome = Outcome::Failed;
                result.reason = why;
                result.message = printer.connection.label + " was not reachable within " + SecondsText(step.seconds);
                return result;
            }
        }
    }

    RunOptions::PrinterLimits LimitsFor(const PlannedPrinter& printer) const
    {
        // An entry for the printer is taken whole and not merged with the run's limits, so it must
        // already hold the values to use for whatever the printer leaves unset.
        const auto own = options_.printerLimits.find(printer.name);
        if (own != options_.printerLimits.end())
            return own->second;
        return {options_.limits, options_.retry};
    }

    const Plan& plan_;
    RunOptions options_;
    JobHost& host_;
    std::atomic<bool>& cancelled_;
    JobReport report_;
    std::vector<std::size_t> queue_;
    // While printer threads run, guards report_, next_, running_, failed_, the flags below and the
    // calls to host_ other than Checkpoint. cancelled_ is atomic and is read without it.
    std::mutex lock_;
    std::condition_variable done_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    // Set once the budget is spent and not cleared between waves, so WhyNotGoOn still finds it
    // after the threads have ended.
    bool stopStarting_ = false;
    int failureLimit_ = 0;  // 0: no budget
    int failed_ = 0;
    // Since the last checkpoint: a printer ended, a step started or ended.
    bool printerEnded_ = false;
    bool changed_ = false;
};

}  // namespace

// Blocks until every thread it started has been joined, so the host gets no calls from this run
// after it returns.
JobReport RunJob(const Plan& plan, const RunOptions& options, JobHost& host)
{
    Runner runner(plan, options, host);
    return runner.Run();
}

}  // namespace quav::job
