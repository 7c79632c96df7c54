#include "download/seconds_text.h"

#include <cstdio>

namespace quav {

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string SecondsText(std::chrono::milliseconds duration)
{
    return SecondsText(std::chrono::duration<double>(duration).count());
}

}  // namespace quav
