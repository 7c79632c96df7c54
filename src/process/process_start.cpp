/*
 * Wraps a program's run function so that an escaping exception becomes a message and exit code 1,
 * and finds the name such messages begin with.
 */
#include "process/process_start.h"

#include <cstdio>
#include <exception>
#include <filesystem>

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

std::string ProgramName(int argc, char** argv)
{
    // Whoever starts a program chooses argv[0], so it can be absent or empty.
    if (argc < 1 || !argv[0] || !*argv[0])
        return "quav";
    const std::string name = std::filesystem::path(argv[0]).stem().string();
    return name.empty() ? "quav" : name;
}

}  // namespace quav
