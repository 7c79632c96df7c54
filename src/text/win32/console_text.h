#pragma once

#include <cstddef>
#include <string_view>

namespace quav {

// std::cout and std::cerr, when they are a console, write their UTF-8 text as
// the console's wide characters: raw UTF-8 on a console in an OEM code page
// shows as mojibake and breaks the columns. Redirected, they stay UTF-8 bytes.
void UseConsoleText();

// How much of `text` is whole UTF-8 characters: the rest waits for the bytes
// that complete it, so that no character is split across two writes.
std::size_t WholeUtf8Length(std::string_view text);

}  // namespace quav
