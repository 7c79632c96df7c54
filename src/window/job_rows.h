#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "job/job_plan.h"
#include "job/job_report.h"
#include "window/job_window_host.h"
#include "window/job_window_model.h"

namespace quav::window {

// Where a printer stands, which the count strip counts and the tone shows.
enum class RowState { Waiting, Running, Retrying, Ok, Failed, Cancelled, NotStarted };

// A row as shown, with what it sorts by.
struct JobRow {
    JobWindowModel::Row shown;
    RowState state = RowState::Waiting;
    std::size_t order = 0;  // the plan's
    int wave = 0;
    int step = -1;           // the step's index; -1 before the first
    double rate = 0;         // bytes a second; 0 while not known
    double secondsLeft = -1;  // below 0: not known
};

// What the row of a printer is given.
struct RowSource {
    const job::PlannedPrinter* printer = nullptr;
    std::size_t order = 0;
    int steps = 0;
    int wave = 0;   // from 1; 0 in a job without waves
    int waves = 0;
    bool completeBefore = false;  // a resumed run leaves it out: every step was sent before
    const PrinterFacts* facts = nullptr;        // what the run told; null before it told anything
    const job::PrinterReport* ended = nullptr;  // the run's report of it, once it ended
};

// `now` counts a retry's wait down.
JobRow RowOf(const RowSource& source, std::chrono::steady_clock::time_point now);

// "48.2 KB/s"; empty while not known.
std::string RateText(double bytesPerSecond);
// "0:42", "1:02:03"; empty while not known.
std::string TimeLeftText(double seconds);

// "41 ok · 2 failed · 5 running · 12 waiting", with cancelled, not started
// and retrying where there are any.
std::string CountStrip(const std::vector<JobRow>& rows);

// Stable: rows that sort alike keep the plan's order, either way.
void SortRows(std::vector<JobRow>& rows, JobWindowModel::Column column, bool ascending);

}  // namespace quav::window
