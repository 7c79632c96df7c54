#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "job/job_host.h"

namespace quav::cli {

// Shows a running job: with --json a JSON line per progress step, step and
// notice, each naming its printer; on a terminal one live line per running
// printer (name, step, percent, rate, time left), as many as the terminal has
// rows, then "N more"; finished printers and notices are printed above them.
class ConsoleJobHost : public job::JobHost {
public:
    struct Options {
        bool json = false;
        bool live = false;  // standard error is a terminal and not --quiet
        int steps = 0;      // steps per printer
    };

    ConsoleJobHost(CliRun& run, Options options);

    void StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step) override;
    void StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step, const BytesSent& sent) override;
    void StepEnded(const job::PrinterReport& printer, const job::StepReport& step) override;
    void PrinterEnded(const job::PrinterReport& printer) override;
    void Notice(const job::PrinterReport& printer, const std::string& text) override;
    bool Tick() override;

    // Clears the live lines, before the final table.
    void Finish();

private:
    struct Running {
        int step = 0;
        std::string kind;
        BytesSent sent;
        std::chrono::steady_clock::time_point stepStart;
        int lastJsonPercent = -1;
        std::uint64_t order = 0;
    };

    // A line printed above the live lines.
    void Say(const std::string& line);
    void Clear();
    void Draw();
    std::string LiveLine(const std::string& name, const Running& running) const;

    CliRun& run_;
    Options options_;
    std::map<std::string, Running> running_;
    std::uint64_t started_ = 0;
    int drawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace quav::cli
