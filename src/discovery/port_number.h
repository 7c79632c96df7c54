#pragma once

#include <string>

namespace quav {

// "COM3", "\\.\COM12", "lpt1": the number after the prefix, or 0 when the
// name is not of that form.
int PortNumberOf(const std::string& name, const char* prefix);

}  // namespace quav
