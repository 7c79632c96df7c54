#pragma once

// A program's own entry, given its arguments in UTF-8 whatever the system
// passed them in. main() itself is the system's (text/linux, text/win32): on
// Windows it reads the wide command line and makes standard output and error
// show UTF-8 text correctly on a console.
int Utf8Main(int argc, char** argv);
