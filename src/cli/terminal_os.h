#pragma once

#include <string>

namespace quav::cli {

// Ctrl+C and requests to end the program set TerminalHost::interrupted (and
// interruptSignal to SIGINT or SIGTERM) instead of ending it at once, so that
// a send stops cleanly and says how far it got.
void CatchInterrupts();

// Output lines end in a line feed alone, the same on every system, so that
// scripts reading the JSON lines need no care for the system they run on.
void UseBinaryStandardStreams();

// The progress line on stderr (a terminal), drawn over itself: `text`
// replaces what the line showed. Clearing empties it and leaves the cursor at
// its start.
void DrawProgressLine(const std::string& text);
void ClearProgressLine();

// Whether standard input or standard error is a terminal a person types at.
bool StdinIsTerminal();
bool StderrIsTerminal();

// The rows of the terminal standard error is on; 24 when it cannot tell.
int StderrTerminalRows();

}  // namespace quav::cli
