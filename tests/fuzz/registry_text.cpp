/*
 * Turns the fuzz targets' readable text into an in-memory registry, one line at a time, skipping
 * lines that are neither a heading nor an assignment.
 */
#include "registry_text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace quav::fuzz {

InMemoryRegistry ReadRegistryText(std::string_view text)
{
    InMemoryRegistry registry;
    // Values that come before the first heading go under this key.
    std::string key = "\\";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            key = std::string(line.substr(1, line.size() - 2));
            registry.AddKey(key);
            continue;
        }
        // The first '=' splits the line, so a text value may itself contain one.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string name(line.substr(0, equals));
        const std::string_view value = line.substr(equals + 1);
        constexpr std::string_view kDword = "dword:";
        if (value.substr(0, kDword.size()) == kDword) {
            // Stays 0 when no digits follow or the number overflows, since from_chars then writes
            // nothing; 5000 does parse and is clamped to 4096.
            std::int32_t number = 0;
            std::from_chars(value.data() + kDword.size(), value.data() + value.size(), number);
            registry.SetInteger(key, name, std::clamp(number, -4096, 4096));
        } else {
            registry.SetString(key, name, std::string(value));
        }
    }
    return registry;
}

}  // namespace quav::fuzz
