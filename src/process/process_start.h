#pragma once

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

}  // namespace quav
