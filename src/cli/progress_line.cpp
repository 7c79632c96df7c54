#include "cli/progress_line.h"

#include <cstdio>

#include "download/figure_text.h"

namespace quav::cli {

std::string FormatDuration(double seconds)
{
    if (seconds < 0 || seconds > 359999)
        return "--:--";
    return ClockDuration(seconds);
}

std::string ClockDuration(double seconds)
{
    return ClockText(seconds);
}

std::string FormatRate(double bytesPerSecond)
{
    return RateText(bytesPerSecond);
}

std::string ProgressLineText(const ProgressFigures& figures, std::uint64_t fileTotal)
{

    // Narrow enough that the whole line fits 80 columns for files up to 100 MB.
    constexpr int kWidth = 20;
    const int filled = figures.percent * kWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
    char numbers[160];
    if (figures.waitingForPrinter)
        std::snprintf(numbers, sizeof numbers, "%3d%%  %s", figures.percent, figures.waiting.c_str());
    else
        std::snprintf(numbers, sizeof numbers, "%3d%%  %llu/%llu bytes  %s  %s left", figures.percent,
                      static_cast<unsigned long long>(figures.taken), static_cast<unsigned long long>(fileTotal),
                      FormatRate(figures.rate).c_str(), FormatDuration(figures.secondsLeft).c_str());
    return line + numbers;
}

std::string JobProgressText(const ProgressFigures& figures)
{
    char numbers[160];
    if (figures.waitingForPrinter)
        std::snprintf(numbers, sizeof numbers, "%3d%%  %s", figures.percent, figures.waiting.c_str());
    else
        std::snprintf(numbers, sizeof numbers, "%3d%%  %s  %s left", figures.percent, FormatRate(figures.rate).c_str(),
                      FormatDuration(figures.secondsLeft).c_str());
    return numbers;
}

}  // namespace quav::cli
