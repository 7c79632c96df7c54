/*
 * Converts UTF-8 to a code page by way of UTF-16, refusing any text that would need a substitute
 * character. The usual path converts the whole string at once; only when narrowing fails is the
 * text walked again, character by character, to find the offset to report.
 */
#include <windows.h>

#include <string>

#include "fonts/code_page.h"
#include "fonts/win32/code_page_names.h"

namespace quav {
namespace {

// Code pages that take neither the no-best-fit flag nor the question whether
// a default character was used; they hold every character.
bool TakesNoFlags(unsigned page)
{
    return page == CP_UTF7 || page == CP_UTF8 || page == 42 || (page >= 50220 && page <= 50229) ||
           (page >= 57002 && page <= 57011);
}

// Converts UTF-16 with no substitutes; false when a character has no place.
bool Narrow(unsigned page, const std::wstring& wide, std::string& out)
{
    out.clear();
    if (wide.empty())
        return true;
    const DWORD flags = TakesNoFlags(page) ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // For the pages that take no flags, Windows rejects the call unless this pointer is null.
    BOOL* used = TakesNoFlags(page) ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    // With no output buffer this call only measures. Zero means it failed, and usedDefault means
    // some character would have been replaced.
    const int length = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, used);
    if (length <= 0 || usedDefault)
        return false;
    out.assign(static_cast<std::size_t>(length), '\0');
    usedDefault = FALSE;
    if (WideCharToMultiByte(page, flags, wide.data(), size, out.data(), length, nullptr, used) != length)
        return false;
    return !usedDefault;
}

std::wstring Widen(const std::string& utf8)
{
    // The Windows call treats a size of zero as an error, so empty text returns early. Invalid
    // UTF-8 also gives an empty result, so callers compare with the input to tell the two apart.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

// The byte offset of the first character the code page cannot hold, found
// one character at a time.
std::size_t FirstUnmappable(unsigned page, const std::string& utf8)
{
    std::string ignored;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
        // The lead byte gives the length: 0xE2 starts three bytes. A stray continuation byte
        // counts as one, which Widen then rejects, so its own offset is returned.
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::wstring one = Widen(utf8.substr(pos, length));
        if (one.empty() || !Narrow(page, one, ignored))
            return pos;
        pos += length;
    }
    // Reached when each character converts on its own; EncodeFontName brings this offset back to
    // the last byte.
    return utf8.size();
}

}  // namespace

CodePageText ConvertUtf8ToCodePage(const std::string& utf8, const std::string& codePage)
{
    CodePageText result;
    const unsigned page = CodePageNumber(codePage);
    // A name may parse to a number that this system has no page for, hence the second test.
    if (page == 0 || !IsValidCodePage(page)) {
        result.failure = "unknown";
        return result;
    }
    const std::wstring wide = Widen(utf8);
    // Text that widens to nothing is malformed UTF-8.
    if (!utf8.empty() && wide.empty()) {
        result.failure = "unmappable";
        return result;
    }
    if (!Narrow(page, wide, result.bytes)) {
        // Narrow may fail after filling the buffer, so leftover bytes are dropped.
        result.bytes.clear();
        result.failure = "unmappable";
        result.failedAt = FirstUnmappable(page, utf8);
    }
    return result;
}

}  // namespace quav
