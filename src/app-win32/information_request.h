#pragma once

#include <optional>

namespace quav::win {

// --version and --help are answered without opening the window: on standard
// output when it leads somewhere (a file, a pipe, a console), otherwise, as a
// program started from Explorer or a shortcut has none, in a message box.
// Returns the exit code when one of them was asked for; any other argument
// leaves the window to open.
std::optional<int> AnswerInformationRequest(int argc, char** argv);

}  // namespace quav::win
