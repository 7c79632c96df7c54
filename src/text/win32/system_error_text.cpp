/*
 * Turns a system error number into UTF-8 text, either as the system words it or trimmed to stand
 * inside a sentence, the second built from the first.
 */
#include "text/win32/system_error_text.h"

#include <windows.h>

#include "text/win32/wide_text.h"

namespace quav {

std::string SystemMessage(unsigned long error)
{
    // Wide, so that a message in any language arrives whole as UTF-8.
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so this function owns the buffer and frees it with LocalFree.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer)
        text = Utf8FromWide(std::wstring(buffer, length));
    if (buffer)
        LocalFree(buffer);
    return text;
}

std::string SystemMessageInline(unsigned long error)
{
    std::string text = SystemMessage(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "system error " + std::to_string(error);
    return text;
}

}  // namespace quav
