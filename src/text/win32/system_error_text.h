#pragma once

#include <string>

namespace quav {

// The system's text for an error code, as FormatMessageA gives it (its line
// break included); empty when the system has none.
std::string SystemMessage(unsigned long error);

// The same without the trailing line break, to go inside a sentence; the
// error's number when the system has no text for it.
std::string SystemMessageInline(unsigned long error);

}  // namespace quav
