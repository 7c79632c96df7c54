#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quav::testing {

// Every line of a program's output as JSON; a line that does not parse fails
// the test that reads it.
inline std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        try {
            objects.push_back(nlohmann::json::parse(line));
        } catch (const nlohmann::json::parse_error& error) {
            ADD_FAILURE() << "not JSON: " << line << "\n" << error.what();
        }
    }
    return objects;
}

}  // namespace quav::testing
