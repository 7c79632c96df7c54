/*
 * Turns down listening with a message on stderr and exit code 2.
 */
#include "tcp_printer.h"

#include <cstdio>

namespace quav::sim {

int RunTcpPrinter(const ListenOptions&, ItemReporter&)
{
    std::fputs("quav-printer-sim: --listen is not available on this system yet\n", stderr);
    return 2;
}

}  // namespace quav::sim
