#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/progress_line.h"
#include "job/job_host.h"

namespace quav::cli {

// Shows a running job: with --json a JSON line per progress step, step and
// notice, each naming its printer. On a terminal, nothing but the live block:
// one line per printer (name, step, percent, rate, time left), as many as the
// terminal has rows, then "N more"; a printer that ends keeps its line, turned
// into its outcome, while there is room; notices wait until the block is gone.
// Otherwise a line per failed step, finished printer and notice as they come.
class ConsoleJobHost : public job::JobHost {
public:
    struct Options {
        bool json = false;
        bool live = false;  // standard error is a terminal and not --quiet
        int steps = 0;      // steps per printer
        bool into = false;  // a rehearsal: steps are written into files, not sent
        // Keeps the report as the run goes (the job's Checkpoint).
        std::function<void(const job::JobReport&)> checkpoint;
    };

    ConsoleJobHost(CliRun& run, Options options);

    void StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step) override;
    void StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step,
                      const SendProgress& progress) override;
    void StepRetrying(const job::PrinterReport& printer, const job::StepReport& failedTry, int next, int attempts,
                      double seconds) override;
    void StepEnded(const job::PrinterReport& printer, const job::StepReport& step) override;
    void PrinterEnded(const job::PrinterReport& printer) override;
    void Notice(const job::PrinterReport& printer, const std::string& text) override;
    void WaveStarted(int wave, int waves, const std::vector<std::string>& printers) override;
    void WaveEnded(int wave, int waves, const job::JobReport::Summary& ofWave) override;
    void WavePause(int next, int waves, double secondsLeft) override;
    bool GoOnAfterWave(int wave, int waves, const job::JobReport::Summary& ofWave) override;
    bool Tick() override;
    void Checkpoint(const job::JobReport& sofar) override;

    // Clears the live lines and tells the notices they held back, before
    // the final table.
    void Finish();

private:
    struct Running {
        int step = 0;
        std::string kind;
        SendProgress progress;
        int lastJsonPercent = -1;
        // Waiting to try the step again: "try 2 of 3", and when.
        std::string retry;
        std::chrono::steady_clock::time_point retryAt{};
        std::uint64_t order = 0;
        // Once the printer has ended: its outcome, as its line now reads.
        std::string outcome;
        std::uint64_t endedOrder = 0;
    };

    // A line printed above the live lines.
    void Say(const std::string& line);
    void Clear();
    void Draw();
    std::string LiveLine(const std::string& name, const Running& running) const;

    CliRun& run_;
    Options options_;
    std::map<std::string, Running> running_;
    std::vector<std::string> notices_;  // held back until the live block is gone
    std::string pause_;  // the live block's last line while the next wave waits
    std::uint64_t started_ = 0;
    std::uint64_t ended_ = 0;
    int drawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace quav::cli
