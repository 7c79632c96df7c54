#pragma once

#include <chrono>
#include <string>

namespace quav {

// A number of seconds in a message, as the user would have written it:
// "0.5 s", "10 s", never "0 s" for half a second.
std::string SecondsText(double seconds);
std::string SecondsText(std::chrono::milliseconds duration);

}  // namespace quav
