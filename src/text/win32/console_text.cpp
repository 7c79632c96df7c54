/*
 * Makes std::cout and std::cerr show UTF-8 on a Windows console. UseConsoleText gives a stream a
 * ConsoleBuffer only when ConsoleOf finds a console behind it. The buffer gathers bytes, asks
 * WholeUtf8Length how many form complete characters, and writes those as wide text.
 */
#include "text/win32/console_text.h"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "text/win32/wide_text.h"

namespace quav {
namespace {

class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        // The buffer sets up no put area, so single characters arrive here and take the same path
        // as longer texts.
        xsputn(&byte, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        // A character may arrive in pieces: of C3 A9, a lone C3 waits in pending_ until A9
        // follows.
        const std::size_t whole = WholeUtf8Length(pending_);
        if (whole > 0) {
            const std::wstring wide = WideFromUtf8(pending_.substr(0, whole));
            pending_.erase(0, whole);
            DWORD written = 0;
            if (!WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
                return 0;
        }
        return count;
    }

private:
    HANDLE console_;
    std::string pending_;
};

HANDLE ConsoleOf(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, so redirected output keeps its plain bytes.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

}  // namespace

std::size_t WholeUtf8Length(std::string_view text)
{
    // At most three bytes at the end can be a character still arriving.
    std::size_t start = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        // With E2 82 at the end, the lead byte is found at back 2 but needs 3, so the text is cut
        // before it.
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > back)
            start = text.size() - back;
        break;
    }
    return start;
}

void UseConsoleText()
{
    // Never freed: the streams flush through them until the very end.
    if (const HANDLE out = ConsoleOf(STD_OUTPUT_HANDLE))
        std::cout.rdbuf(new ConsoleBuffer(out));
    if (const HANDLE err = ConsoleOf(STD_ERROR_HANDLE))
        std::cerr.rdbuf(new ConsoleBuffer(err));
}

}  // namespace quav
