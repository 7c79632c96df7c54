#pragma once

#include <string>

namespace quav {

// The first thing every program does. Standard input, output and error that
// the caller left closed are opened on the null device, so that no file the
// program opens later takes their place and receives its messages. A reader
// of the program's output that goes away makes writes fail (EPIPE) instead of
// ending the program, so that no send is stopped halfway by it.
void PrepareProcess();

// What every program's main does: PrepareProcess, then `run`; an exception
// that escapes it is told as "PROGRAM: what happened" and ends it with 1.
int RunProgram(const char* program, int (*run)(int, char**), int argc, char** argv);

// The program's name for its messages: the file name of argv[0] without a
// folder or ".exe"; "quav" when there is none.
std::string ProgramName(int argc, char** argv);

}  // namespace quav
