#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace quav::testing {

// A program's output, a line at a time, without the line ends.
inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace quav::testing
