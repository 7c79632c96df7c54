/*
 * Decodes UTF-8 into code points and matches typed characters against three code words. The
 * constructor decodes the words once, so Type compares code points with code points. The typed
 * buffer lives on between calls until a match or an overflow empties it.
 */
#include "window/code_word_buffer.h"

namespace quav::window {

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0x9C fits no case and gets 0.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        bool valid = length > 0 && i + length <= text.size();
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each further byte adds six bits: 0xC3 0x9C gives (3 << 6) | 0x1C, which is 0xDC.
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            points.push_back(lead);
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

CodeWordBuffer::CodeWordBuffer(CodeWords words) :
    dlFirmware_(DecodeUtf8(words.dlFirmware)),
    changeMode_(DecodeUtf8(words.changeMode)),
    binaryFile_(DecodeUtf8(words.binaryFile))
{}

std::optional<CodeWord> CodeWordBuffer::Type(char32_t character)
{
    typed_.push_back(character);
    if (typed_.size() > kLimit)
        typed_.clear();
    // An empty word is left out because the buffer is empty right after an overflow and would
    // equal it.
    const auto matches = [this](const std::u32string& word) { return !word.empty() && typed_ == word; };
    std::optional<CodeWord> matched;
    if (matches(dlFirmware_))
        matched = CodeWord::DlFirmware;
    else if (matches(changeMode_))
        matched = CodeWord::ChangeMode;
    else if (matches(binaryFile_))
        matched = CodeWord::BinaryFile;
    if (matched)
        typed_.clear();
    return matched;
}

}  // namespace quav::window
