#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::session {

// Text of a report (a printer's name, a device's message) as it may stand in
// an HTML page, in an element or a quoted attribute: markup characters as
// entities, control characters as their visible pictures ("\x1B" as U+241B)
// but for line feeds and tabs, and bytes that are no UTF-8 as U+FFFD. Text
// longer than `most` characters is cut there and ends in "…".
std::string HtmlText(std::string_view text, std::size_t most = std::string_view::npos);

}  // namespace quav::session
