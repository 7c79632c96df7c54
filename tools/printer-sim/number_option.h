#pragma once

#include <cstdint>
#include <string>

namespace quav::sim {

// Why `text` is not a whole number of at least `least`, in words a person
// knows ("must be a whole number of bytes, 0 or more; \"-1\" is not"); empty
// when it is one. `unit` names what is counted ("" for a plain count).
std::string WholeNumberProblem(const std::string& text, std::uint64_t least, const std::string& unit);

}  // namespace quav::sim
