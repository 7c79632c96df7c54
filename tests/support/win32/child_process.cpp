#include <windows.h>

#include <cstdlib>
#include <thread>

#include "child_process.h"
#include "text/win32/wide_text.h"

// Only running a program to its end is offered here; the tests that talk to
// a running program need pseudo-terminals and signals and stay on Linux.

namespace quav::testing {
namespace {

// Program paths baked in at build time are the build machine's; under Wine
// its root is the drive Z:.
std::string ProgramPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return path;
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

void Drain(HANDLE pipe, std::string& text)
{
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe whose `childEnd` end the program inherits.
Pipe MakePipe(bool childReads)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0))
        std::abort();
    SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

}  // namespace

Finished RunToEnd(const std::vector<std::string>& argv, const std::string& input)
{
    Finished done;
    std::string commandLine;
    for (std::size_t i = 0; i < argv.size(); ++i)
        commandLine += (i ? " " : "") + Quoted(i == 0 ? ProgramPath(argv[i]) : argv[i]);

    Pipe in = MakePipe(true);
    Pipe out = MakePipe(false);
    Pipe err = MakePipe(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION process{};
    std::wstring command = WideFromUtf8(commandLine);
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(in.read);
    CloseHandle(out.write);
    CloseHandle(err.write);
    if (!started) {
        CloseHandle(in.write);
        CloseHandle(out.read);
        CloseHandle(err.read);
        done.err = "cannot start " + commandLine;
        return done;
    }

    // Fed and drained together, so that neither side stalls on a full pipe.
    std::thread feeder([&] {
        DWORD written = 0;
        for (std::size_t at = 0; at < input.size(); at += written)
            if (!WriteFile(in.write, input.data() + at, static_cast<DWORD>(input.size() - at), &written, nullptr))
                break;
        CloseHandle(in.write);
    });
    std::thread errors([&] { Drain(err.read, done.err); });
    Drain(out.read, done.out);
    errors.join();
    feeder.join();
    CloseHandle(out.read);
    CloseHandle(err.read);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    done.exitCode = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return done;
}

}  // namespace quav::testing
