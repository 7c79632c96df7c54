#include "fonts/font_list.h"

namespace quav {

// Fontconfig's family and style names are text like any other.
bool SameFontName(const std::string& a, const std::string& b)
{
    return a == b;
}

}  // namespace quav
