#include "cli/terminal_os.h"

#include <unistd.h>

#include <csignal>

#include "cli/terminal_host.h"

namespace quav::cli {
namespace {

void OnInterrupt(int signal)
{
    TerminalHost::interruptSignal = signal;
    TerminalHost::interrupted = true;
}

}  // namespace

// Without SA_RESTART, so that a prompt waiting for a line gives up at once.
void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void UseBinaryStandardStreams() {}

bool StdinIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

}  // namespace quav::cli
