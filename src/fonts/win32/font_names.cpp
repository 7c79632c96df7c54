#include <windows.h>

#include "fonts/font_list.h"
#include "text/win32/wide_text.h"

namespace quav {

// The registry's value names, and so the font names, ignore letter case, the
// system's own case mapping deciding what a letter's other case is.
bool SameFontName(const std::string& a, const std::string& b)
{
    const std::wstring wideA = WideFromUtf8(a);
    const std::wstring wideB = WideFromUtf8(b);
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace quav
