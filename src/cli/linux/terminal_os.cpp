#include "cli/terminal_os.h"

#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/terminal_host.h"

namespace quav::cli {
namespace {

// After a stop request the program is woken from any system call it waits
// in, every 50 ms for two seconds: a signal that came just before a read, a
// write or an open began waiting would otherwise not end that wait.
constexpr suseconds_t kWakeInterval = 50 * 1000;
constexpr int kWakeCount = 40;
volatile std::sig_atomic_t wakesLeft = 0;

void SetWakeTimer(bool on)
{
    itimerval timer{};
    if (on) {
        timer.it_interval.tv_usec = kWakeInterval;
        timer.it_value.tv_usec = kWakeInterval;
    }
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnWake(int)
{
    wakesLeft = wakesLeft - 1;
    if (wakesLeft <= 0)
        SetWakeTimer(false);
}

void OnInterrupt(int signal)
{
    TerminalHost::interruptSignal = signal;
    TerminalHost::interrupted = true;
    wakesLeft = kWakeCount;
    SetWakeTimer(true);
}

void Catch(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

}  // namespace

// Without SA_RESTART, so that a prompt waiting for a line gives up at once.
void CatchInterrupts()
{
    Catch(SIGALRM, OnWake);
    Catch(SIGINT, OnInterrupt);
    Catch(SIGTERM, OnInterrupt);
    Catch(SIGHUP, OnInterrupt);
}

void UseBinaryStandardStreams() {}

void DrawProgressLine(const std::string& text)
{
    std::cerr << '\r' << text << "\x1b[K" << std::flush;
}

void ClearProgressLine()
{
    std::cerr << "\r\x1b[K" << std::flush;
}

bool StdinIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

int StderrTerminalRows()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0)
        return size.ws_row;
    return 24;
}

}  // namespace quav::cli
