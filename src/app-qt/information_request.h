#pragma once

#include <optional>

// --version and --help are answered on the console without opening a window,
// so they work on a machine with no display too. Returns the exit code when
// one of them was asked for; every other argument is left to Qt.
std::optional<int> AnswerInformationRequest(int argc, char** argv);
