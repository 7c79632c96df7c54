#include "text/utf8_main.h"

#include "process/process_start.h"

// Arguments are bytes here, UTF-8 by convention, and go on as they came,
// inside the guard every program runs in.
int main(int argc, char** argv)
{
    return quav::RunProgram(quav::ProgramName(argc, argv).c_str(), Utf8Main, argc, argv);
}
