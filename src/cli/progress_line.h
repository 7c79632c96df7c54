#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "download/progress_rule.h"

namespace quav::cli {

// A rate as the progress lines show it: "512 B/s", "3.2 KiB/s", "1.1 MiB/s".
std::string FormatRate(double bytesPerSecond);

// Hours only when needed: "0:07", "1:02:03"; "--:--" when not known.
std::string FormatDuration(double seconds);
// The same for a time that is known, however long.
std::string ClockDuration(double seconds);

// The single send's line: bar, percent, bytes, rate and time left.
std::string ProgressLineText(const ProgressFigures& figures, std::uint64_t fileTotal);

// The figures on a job's live line: percent, rate and time left.
std::string JobProgressText(const ProgressFigures& figures);

}  // namespace quav::cli
