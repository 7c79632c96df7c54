#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "job/job_host.h"

namespace quav::window {

// What a running job told about one printer, as far as it got.
struct PrinterFacts {
    bool started = false;
    int step = 0;  // the running step's index
    job::StepKind kind = job::StepKind::Init;
    std::optional<SendProgress> progress;  // of the running step, once told
    // Waiting to try the step again: "try 2 of 3", in `retrySeconds` from `retryToldAt`.
    std::string retry;
    double retrySeconds = 0;
    std::chrono::steady_clock::time_point retryToldAt{};
    std::optional<job::PrinterReport> ended;
};

// Everything the window draws of a run, copied out whole at each Poll.
struct RunFacts {
    std::map<std::string, PrinterFacts> printers;  // by name
    int wave = 0;  // under way, from 1; 0 in a job without waves
    int waves = 0;
    int wavePrinters = 0;
    int pauseNext = 0;         // the wave a pause waits for; 0: none
    double pauseSecondsLeft = 0;
    std::optional<std::string> question;
    std::optional<job::JobReport> sofar;  // the last checkpoint
    std::optional<job::JobReport> report;  // the run's own, once it returned
    std::vector<std::string> notices;
    std::string keepError;  // the kept files could not be written
    bool startRefused = false;  // so before anything was sent
    std::string runError;  // the run ended by an exception, which says why
    std::uint64_t version = 0;  // counts every change
};

// The job window's JobHost: records what the job's threads tell under a lock
// of its own, for the window thread to copy at its pace, and holds the job's
// thread at an "ask" pause until the window answers.
class JobWindowHost : public job::JobHost {
public:
    // `stop` is the window's stop request, which the check's and the run's
    // waits read too; `cancelled` the plan's flag; `keep` writes the kept
    // files, giving why not.
    JobWindowHost(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> cancelled,
                  std::function<void()> wake, std::function<std::string(const job::JobReport&)> keep);

    void StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step) override;
    void StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step,
                      const SendProgress& progress) override;
    void StepRetrying(const job::PrinterReport& printer, const job::StepReport& failedTry, int next, int attempts,
                      double seconds) override;
    void PrinterEnded(const job::PrinterReport& printer) override;
    void Notice(const job::PrinterReport& printer, const std::string& text) override;
    void WaveStarted(int wave, int waves, const std::vector<std::string>& printers) override;
    void WavePause(int next, int waves, double secondsLeft) override;
    bool GoOnAfterWave(int wave, int waves, const job::JobReport::Summary& ofWave) override;
    bool Tick() override;
    void Checkpoint(const job::JobReport& sofar) override;

    // The run returned this report; `keepError` says why the kept files
    // could not be written last.
    void Ended(job::JobReport report, const std::string& keepError);
    // The run ended by what it threw (the system gave no memory or no
    // thread): the report stands as the last checkpoint left it, unfinished.
    void Failed(const std::string& why);
    // The answer to the question asked; a stop answers no.
    void Answer(bool goOn);
    // Ends a wait for an answer with no, as a stop or the window's end does.
    void Release();

    // Copies the facts when they changed since `seen`; false when not.
    bool CopyIfChanged(std::uint64_t seen, RunFacts& into) const;

private:
    void Changed();  // with the lock held
    template <class Change>
    void Record(Change change);

    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::function<void()> wake_;
    std::function<std::string(const job::JobReport&)> keep_;
    bool firstCheckpoint_ = true;

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<bool> answer_;
    bool released_ = false;
    RunFacts facts_;
};

}  // namespace quav::window
