#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quav::testing {

struct Finished {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with `input` on its standard input, to its end.
Finished RunToEnd(const std::vector<std::string>& argv, const std::string& input = {});

// A program left running while the test talks to it; killed if the test
// leaves early.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its stdout or stderr, without the newline; nothing
    // when the stream ends or `guard` passes first (a hang, not a measure).
    std::optional<std::string> OutLine(std::chrono::seconds guard = std::chrono::seconds(20));
    std::optional<std::string> ErrLine(std::chrono::seconds guard = std::chrono::seconds(20));

    void Signal(int signal);
    // Waits for the end; the rest of stdout and stderr are collected.
    Finished Wait();

private:
    std::optional<std::string> Line(int fd, std::string& pending, std::chrono::seconds guard);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string outPending_;
    std::string errPending_;
};

}  // namespace quav::testing
