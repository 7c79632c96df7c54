#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::cli {

// Every line quav writes for a person goes through these; JSON output has
// escaping of its own.

// Text from outside (device links, settings values, job files, font file
// names, system messages) as a terminal can show it: control characters, C1
// controls and bytes that are not UTF-8 are written as \xNN, so a name can
// neither move the cursor, clear the screen nor set the window title.
// Idempotent.
std::string EscapeControls(std::string_view text);

// The same for text of several lines: each line escaped, the line feeds
// between them kept.
std::string EscapeLines(std::string_view text);

// The columns a terminal gives the text once escaped: wide East Asian
// characters take two, combining marks none.
std::size_t DisplayWidth(std::string_view text);

// One cell of a listing: the text escaped, blanks up to `width` columns, then
// the two blanks that separate columns.
std::string Column(std::string_view text, std::size_t width);

}  // namespace quav::cli
