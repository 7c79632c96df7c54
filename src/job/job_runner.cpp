#include "job/job_runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "checksum/sha256.h"
#include "download/seconds_text.h"
#include "download/port_failure_reason.h"

namespace quav::job {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickInterval = std::chrono::milliseconds(100);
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
    Runner(const Plan& plan, const RunOptions& options, JobHost& host) :
        plan_(plan), options_(options), host_(host), cancelled_(*plan.cancelled)
    {
        report_.name = plan.job.name;
        for (const auto& file : plan.files)
            report_.files.push_back({file->id, file->pin.file, file->pin.size, Sha256::Hex(file->pin.digest)});
        for (std::size_t i = 0; i < plan.printers.size(); ++i) {
            const PlannedPrinter& printer = plan.printers[i];
            PrinterReport entry{printer.name, printer.port, printer.connection.device, Outcome::NotStarted, {}, 0};
            entry.source = printer.source;
            const auto resume = options.startAt.find(printer.name);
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
            if (startAt >= static_cast<int>(plan.steps.size()))
                entry.outcome = Outcome::Ok;
            else
                queue_.push_back(i);
            report_.printers.push_back(std::move(entry));
        }
    }

    JobReport Run()
    {
        report_.start = std::chrono::system_clock::now();
        const std::size_t wanted = options_.parallel > 0 ? static_cast<std::size_t>(options_.parallel) : queue_.size();
        std::vector<std::thread> workers;
        // No printer runs yet: an older run's report never stands for this one.
        host_.Checkpoint(report_);
        auto lastCheckpoint = Clock::now();
        {
            std::unique_lock lock(lock_);
            for (std::size_t i = 0; i < std::min(wanted, queue_.size()); ++i) {
                try {
                    workers.emplace_back([this] { Work(); });
                    ++running_;
                } catch (const std::system_error&) {
                    break;  // the system gives no more threads: those there are share the printers
                }
            }
            if (workers.empty() && !queue_.empty())
                cancelled_ = true;
            while (running_ > 0) {
                done_.wait_for(lock, kTickInterval);
                if (!host_.Tick())
                    cancelled_ = true;
                if (running_ > 0 && (printerEnded_ || (changed_ && Clock::now() - lastCheckpoint >= kCheckpointInterval))) {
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
        report_.end = std::chrono::system_clock::now();
        for (std::size_t i = next_; i < queue_.size(); ++i)
            MarkNotStarted(report_.printers[queue_[i]]);
        report_.finished = true;
        return std::move(report_);
    }

private:
    void Work()
    {
        for (;;) {
            std::size_t printer = 0;
            {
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

    static void MarkNotStarted(PrinterReport& printer)
    {
        if (printer.outcome != Outcome::NotStarted)
            return;
        for (StepReport& step : printer.steps) {
            if (step.earlier)
                continue;
            step.outcome = Outcome::NotStarted;
            step.reason = FailureReason::NotStarted;
        }
    }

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
                if (cancelled_) {
                    entry.outcome = Outcome::Cancelled;
                    entry.reason = FailureReason::Cancelled;
                    entry.message = "The job was cancelled before this step began.";
                    ended = Outcome::Cancelled;
                    host_.StepEnded(report, entry);
                    continue;
                }
                entry.outcome = Outcome::Running;
                entry.reason = FailureReason::None;
                changed_ = true;
                host_.StepStarted(report, step);
            }
            const auto stepStart = Clock::now();
            StepReport result = RunStep(report, printer, step);
            result.seconds = SecondsSince(stepStart);
            const std::lock_guard lock(lock_);
            report.steps[static_cast<std::size_t>(step.index)] = result;
            changed_ = true;
            if (result.outcome != Outcome::Ok) {
                ended = result.outcome;
                if (ended == Outcome::Failed && options_.onFailure == OnFailure::Stop)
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

    StepReport RunStep(const PrinterReport& report, const PlannedPrinter& printer, const PlannedStep& step)
    {
        StepReport result;
        result.index = step.index;
        result.kind = step.kind;
        result.file = step.file ? step.file->id : std::string();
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

        StepHost host(cancelled_, options_.limits, printer.connection.label,
                      step.file ? std::optional(step.file->path) : std::nullopt, HooksFor(report, step));
        PortSetup setup = printer.connection.setup;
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
        struct Restore {
            const PlannedPrinter& printer;
            ~Restore() { printer.attemptDeadline->store(Clock::time_point::max()); }
        } restore{printer};
        FailureReason why = FailureReason::None;
        for (;;) {
            const auto attempt = Clock::now();
            SendLimits limits = options_.limits;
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
            if (Clock::now() >= deadline ||
                !SleepUntil(std::min(deadline, attempt + kReachableRetry), cancelled_) || Clock::now() >= deadline) {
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

    const Plan& plan_;
    RunOptions options_;
    JobHost& host_;
    std::atomic<bool>& cancelled_;
    JobReport report_;
    std::vector<std::size_t> queue_;
    std::mutex lock_;
    std::condition_variable done_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    bool stopStarting_ = false;
    // Since the last checkpoint: a printer ended, a step started or ended.
    bool printerEnded_ = false;
    bool changed_ = false;
};

}  // namespace

JobReport RunJob(const Plan& plan, const RunOptions& options, JobHost& host)
{
    Runner runner(plan, options, host);
    return runner.Run();
}

}  // namespace quav::job
