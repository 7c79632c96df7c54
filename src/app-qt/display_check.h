#pragma once

// False when this system has nowhere to show a window; the caller says so
// and points at the command line tool instead.
bool DisplayAvailable(int argc, char** argv);
