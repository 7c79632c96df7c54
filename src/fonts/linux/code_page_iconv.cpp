/*
 * Converts a whole UTF-8 string with one iconv call into a buffer sized in advance, and reports
 * failure as a word and a byte offset.
 */
#include <iconv.h>

#include <cerrno>
#include <vector>

#include "fonts/code_page.h"

namespace quav {

CodePageText ConvertUtf8ToCodePage(const std::string& utf8, const std::string& codePage)
{
    CodePageText result;
    iconv_t cd = iconv_open(codePage.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.failure = "unknown";
        return result;
    }
    std::vector<char> input(utf8.begin(), utf8.end());
    // Four output bytes per input byte is more than any code page needs.
    std::vector<char> output(input.size() * 4 + 16);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Saved at once, because the later iconv calls may overwrite errno.
    const int error = errno;
    if (done != static_cast<std::size_t>(-1))
        iconv(cd, nullptr, nullptr, &out, &outLeft);  // shift back to the initial state
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) {
        result.failure = error == EILSEQ || error == EINVAL ? "unmappable" : "unknown";
        // iconv leaves `in` at the input it could not convert, so a bad character after "ab" gives
        // offset 2.
        result.failedAt = static_cast<std::size_t>(in - input.data());
        return result;
    }
    result.bytes.assign(output.data(), out);
    return result;
}

}  // namespace quav
