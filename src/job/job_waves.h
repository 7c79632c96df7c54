#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "job/job_file.h"

namespace quav::job {

// The printers one wave of a run starts, and what comes after it.
struct RunWave {
    int number = 0;                    // from 1, as the job file counts them; the last is the printers no wave names
    std::vector<std::size_t> members;  // indexes into the names the waves were split from
    std::optional<double> pause;       // seconds before the next wave
    bool ask = false;
};

// Splits the printers a run starts (after --only and --resume, in job-file
// order) into the job's waves: a wave of names takes those of them the run
// starts; counts and percentages (of every printer the run starts, rounded
// up) take the next printers that no list names, in order; the printers left
// form one more wave. Waves that get no printer stay, empty, so the numbers
// stay the job file's. Without waves: one wave of every printer, numbered 0.
std::vector<RunWave> SplitIntoWaves(const std::vector<JobWave>& waves, const std::vector<std::string>& names);

}  // namespace quav::job
