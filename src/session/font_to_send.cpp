#include "session/font_to_send.h"

namespace quav::session {

job::FoundFont FindFontToSend(const std::vector<FontRow>& rows, const std::string& name, const std::string& codePage,
                              char letter)
{
    job::FoundFont found;
    const FontRow* row = FindFont(rows, name);
    if (!row) {
        found.reason = FailureReason::FontMissing;
        found.error = "\"" + name + "\" is not an installed TrueType font; \"quav fonts\" lists their names.";
        return found;
    }
    const EncodedFontName encoded = EncodeFontName(row->name, codePage);
    if (!encoded.ok()) {
        found.reason = FailureReason::FontNameUnencodable;
        found.error = encoded.error;
        return found;
    }
    found.font = FontToSend{encoded.encoded, row->path, letter};
    return found;
}

}  // namespace quav::session
