#pragma once

#include <string>

namespace quav {

// A rate as every front end shows it: "512 B/s", "3.2 KiB/s", "1.1 MiB/s".
std::string RateText(double bytesPerSecond);

// A duration on a clock's face, hours only when needed: "0:07", "1:02:03".
std::string ClockText(double seconds);

}  // namespace quav
