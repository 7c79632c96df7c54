#include "cli/progress_line.h"

#include <cstdio>

namespace quav::cli {
namespace {

// Too soon for a rate that means anything, while the send runs.
constexpr double kFirstRateAfter = 0.05;

std::string FormatDuration(double seconds)
{
    if (seconds < 0 || seconds > 359999)
        return "--:--";
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace

std::string FormatRate(double bytesPerSecond)
{
    char text[32];
    if (bytesPerSecond >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024 * 1024));
    else if (bytesPerSecond >= 1024)
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

std::string ProgressLineText(std::uint64_t fileBytes, std::uint64_t fileTotal, double elapsedSeconds)
{
    const bool done = fileTotal > 0 && fileBytes >= fileTotal;
    const int percent = done ? 100 : fileTotal == 0 ? 0 : static_cast<int>(fileBytes * 100 / fileTotal);
    const double bytes = static_cast<double>(fileBytes);
    const bool rateKnown = elapsedSeconds > 0 && (done || elapsedSeconds > kFirstRateAfter);
    const double rate = rateKnown ? bytes / elapsedSeconds : 0;
    const double left = done ? 0 : rate > 0 ? (static_cast<double>(fileTotal) - bytes) / rate : -1;

    // Narrow enough that the whole line fits 80 columns for files up to 100 MB.
    constexpr int kWidth = 20;
    const int filled = percent * kWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%3d%%  %llu/%llu bytes  %s  %s left", percent,
                  static_cast<unsigned long long>(fileBytes), static_cast<unsigned long long>(fileTotal),
                  FormatRate(rate).c_str(), FormatDuration(left).c_str());
    return line + numbers;
}

}  // namespace quav::cli
