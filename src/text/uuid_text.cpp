#include "text/uuid_text.h"

#include <cctype>

namespace quav {

std::optional<std::string> NormalUuid(std::string_view text)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    std::string normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(c))
            return std::nullopt;
        normal += static_cast<char>(std::tolower(c));
    }
    return normal;
}

}  // namespace quav
