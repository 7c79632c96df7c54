#include "cli/terminal_os.h"

// Before the system's headers, whose Yield() macro would eat the host's
// function of that name.
#include "cli/terminal_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace quav::cli {
namespace {

// Runs on a thread of its own that the system starts; the send loop sees the
// flag at its next step.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        TerminalHost::interruptSignal = SIGINT;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        TerminalHost::interruptSignal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    TerminalHost::interrupted = true;
    return TRUE;
}

// A console, not a file or a pipe: only a console answers GetConsoleMode.
bool IsConsole(DWORD stream)
{
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Blanks from the cursor to the end of its row, the cursor left where it is.
void BlankRestOfRow(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info) || info.dwCursorPosition.X >= info.dwSize.X)
        return;
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X),
                                info.dwCursorPosition, &written);
}

}  // namespace

// Drawn with the console's own functions, never with terminal escapes: a
// console may accept ENABLE_VIRTUAL_TERMINAL_PROCESSING and still print the
// escapes (Wine's does), and older ones refuse it. The line is cut to the
// console's width, so that its carriage return always finds its start.
void DrawProgressLine(const std::string& text)
{
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::string line = text;  // ASCII: cut anywhere
    if (GetConsoleScreenBufferInfo(console, &info) && info.dwSize.X > 1 &&
        line.size() >= static_cast<std::size_t>(info.dwSize.X))
        line.resize(static_cast<std::size_t>(info.dwSize.X) - 1);
    std::cerr << '\r' << line << std::flush;
    BlankRestOfRow(console);
}

void ClearProgressLine()
{
    std::cerr << '\r' << std::flush;
    BlankRestOfRow(GetStdHandle(STD_ERROR_HANDLE));
}

void CatchInterrupts()
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool StdinIsTerminal()
{
    return IsConsole(STD_INPUT_HANDLE);
}

bool StderrIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

int StderrTerminalRows()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Bottom - info.srWindow.Top + 1;
    return 24;
}

}  // namespace quav::cli
