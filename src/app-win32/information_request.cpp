/*
 * Answers --version and --help before a window exists. The arguments are scanned in order, the
 * first one known decides the text, and that text goes to standard output or, failing that, a
 * message box. No match gives an empty optional, so the caller goes on to open its window.
 */
#include "information_request.h"

#include "windows_api.h"

#include <string>
#include <string_view>

#include "window/app_title.h"
#include "quav/version.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

// A console gets UTF-16, so its code page does not matter; a file or pipe gets the UTF-8 bytes
// unchanged.
void Answer(const std::string& text, const char* caption)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
        DWORD mode = 0;
        DWORD written = 0;
        // Succeeds only for a console handle, which is what tells a console from a redirected
        // output.
        if (GetConsoleMode(out, &mode)) {
            const std::wstring wide = WideFromUtf8(text);
            WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        return;
    }
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

const ProgramInformation kDownloadToolInformation{
    "quav-download-tool", window::kAppTitle,
    "Usage: quav-download-tool.exe [--version] [--help]\n"
    "The QUAV Download Tool's window: sends firmware, files, fonts and set-up commands to KORVA and QUAV label "
    "printers. For scripts use quav.exe, the command line tool (quav.exe --help).\n"};

std::optional<int> AnswerInformationRequest(int argc, char** argv, const ProgramInformation& program)
{
    // Starts at 1, past the program's own name. With "--help --version" only the help is given.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            Answer(std::string(program.name) + " " + kVersion + "\n", program.caption);
            return 0;
        }
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            Answer(program.help, program.caption);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace quav::win
