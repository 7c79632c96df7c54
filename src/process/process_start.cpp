#include "process/process_start.h"

#include <cstdio>
#include <exception>

namespace quav {

int RunProgram(const char* program, int (*run)(int, char**), int argc, char** argv)
{
    PrepareProcess();
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", program);
    }
    return 1;
}

}  // namespace quav
