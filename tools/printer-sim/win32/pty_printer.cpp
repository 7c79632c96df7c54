/*
 * Ignores its arguments, says on stderr that pseudo-terminals are missing, and returns 2.
 */
#include "pty_printer.h"

#include <cstdio>

namespace quav::sim {

int RunPtyPrinter(const std::string&, std::uint64_t, ItemReporter&)
{
    std::fputs("quav-printer-sim: --pty needs pseudo-terminals, which this system does not have\n", stderr);
    return 2;
}

}  // namespace quav::sim
