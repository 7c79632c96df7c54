#pragma once

#include <optional>

namespace quav::win {

// What --version and --help answer for one of the window programs.
struct ProgramInformation {
    const char* name;     // "quav-download-tool", as --version begins
    const char* caption;  // the message box's, when there is no output
    const char* help;  // the usage and what the program is, ended by a newline
};

// The main window's.
extern const ProgramInformation kDownloadToolInformation;

// --version and --help are answered without opening the window: on standard
// output when it leads somewhere (a file, a pipe, a console), otherwise, as a
// program started from Explorer or a shortcut has none, in a message box.
// Returns the exit code when one of them was asked for; any other argument
// leaves the window to open.
std::optional<int> AnswerInformationRequest(int argc, char** argv,
                                            const ProgramInformation& program = kDownloadToolInformation);

}  // namespace quav::win
