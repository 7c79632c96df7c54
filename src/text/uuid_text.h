#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav {

// A UUID as settings and job files pin a printer by: 8-4-4-4-12 hexadecimal
// digits, braces allowed around it; returned in lower case without braces,
// as announcements are compared. Empty when the text is no UUID.
std::optional<std::string> NormalUuid(std::string_view text);

}  // namespace quav
