#include "text/utf8_main.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "text/win32/console_text.h"
#include "text/win32/wide_text.h"

// The C runtime's argv is in the ANSI code page, which loses every character
// it cannot hold ("Ü" on many systems); the wide command line loses nothing.
int main()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(quav::Utf8FromWide(wide[i]));
    if (wide)
        LocalFree(wide);

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    quav::UseConsoleText();
    return Utf8Main(static_cast<int>(arguments.size()), argv.data());
}
