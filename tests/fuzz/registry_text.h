#pragma once

#include <string_view>

#include "in_memory_registry.h"

namespace quav::fuzz {

// A registry written as text, one line each, so that seeds stay readable:
//   [\KEY\PATH]      makes the key and its parents; the values below go in it
//   name=dword:N     an integer value
//   name=text        a text value
// Integers are kept within +-4096: a count of two billion makes a walk read two
// billion values, slow but not wrong, and would only stall the fuzzer.
InMemoryRegistry ReadRegistryText(std::string_view text);

}  // namespace quav::fuzz
