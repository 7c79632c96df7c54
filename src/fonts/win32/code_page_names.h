#pragma once

#include <string>

namespace quav {

// The Windows code page number for a code page name as the settings write it
// ("WINDOWS-1252", "CP850", "ISO-8859-2", "SHIFT_JIS", or a bare number);
// 0 when the name is not one of them.
unsigned CodePageNumber(const std::string& name);

}  // namespace quav
