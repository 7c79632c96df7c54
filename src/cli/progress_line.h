#pragma once

#include <cstdint>
#include <string>

namespace quav::cli {

// The progress bar's text: bar, percent, bytes, rate and time left. While a
// send runs, its first moments show no rate rather than a wild one; once every
// byte of the file is out, the rate is over the whole send however short it was.
// A rate as the progress lines show it: "512 B/s", "3.2 KiB/s", "1.1 MiB/s".
std::string FormatRate(double bytesPerSecond);

std::string ProgressLineText(std::uint64_t fileBytes, std::uint64_t fileTotal, double elapsedSeconds);

}  // namespace quav::cli
