/*
 * Starts programs with their standard streams on pipes and collects what they print and how they
 * exit. Spawn does the fork and exec for both ways of use: RunToEnd pumps input and output until
 * the outputs close and then reaps the program, while Child keeps it running and reads line by
 * line. Text read beyond a returned line waits in a pending buffer, which Wait puts in front of
 * the remaining output.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quav::testing {

namespace {

// argv[0] must be a path, as execv does not search PATH. With a null `in` the write end is closed
// at once, so the program finds its input at an end.
pid_t Spawn(const std::vector<std::string>& argv, int* in, int* out, int* err)
{
    int pin[2], pout[2], perr[2];
    // Close-on-exec keeps stray pipe ends out of the started programs, where they would hold back
    // the end of a stream. The copies dup2 makes lack the flag and survive.
    if (::pipe2(pin, O_CLOEXEC) != 0 || ::pipe2(pout, O_CLOEXEC) != 0 || ::pipe2(perr, O_CLOEXEC) != 0)
        std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pin[0], 0);
        ::dup2(pout[1], 1);
        ::dup2(perr[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pin[0]);
    ::close(pout[1]);
    ::close(perr[1]);
    if (in != nullptr)
        *in = pin[1];
    else
        ::close(pin[1]);
    *out = pout[0];
    *err = perr[0];
    return pid;
}

// Reaps the process; gives -1 when a signal ended it.
int ExitCode(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Feeds the input and drains both outputs together, so that neither side
// can stall on a full pipe.
void Pump(int in, const std::string& input, int out, std::string& outText, int err, std::string& errText)
{
    std::size_t written = 0;
    if (in >= 0 && input.empty()) {
        ::close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        // poll skips negative descriptors, so a closed stream can keep its slot.
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (in >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write means the program stopped reading; its output is still collected.
            if (n < 0 || written == input.size()) {
                ::close(in);
                in = -1;
            }
        }
        int* fd[2] = {&out, &err};
        std::string* text[2] = {&outText, &errText};
        for (int i = 0; i < 2; ++i) {
            // Any event counts, hang-up included: the read then gives the remaining data or the
            // end.
            if (*fd[i] < 0 || fds[i].revents == 0)
                continue;
            char buf[65536];
            const ssize_t n = ::read(*fd[i], buf, sizeof buf);
            if (n > 0) {
                text[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(*fd[i]);
                *fd[i] = -1;
            }
        }
    }
    if (in >= 0)
        ::close(in);
}

}  // namespace

Finished RunToEnd(const std::vector<std::string>& argv, const std::string& input)
{
    // Writing to a program that has closed its input must fail with EPIPE instead of killing the
    // test.
    std::signal(SIGPIPE, SIG_IGN);
    int in = -1, out = -1, err = -1;
    const pid_t pid = Spawn(argv, &in, &out, &err);
    Finished done;
    Pump(in, input, out, done.out, err, done.err);
    done.exitCode = ExitCode(pid);
    return done;
}

Child::Child(const std::vector<std::string>& argv)
{
    pid_ = Spawn(argv, nullptr, &out_, &err_);
}

Child::~Child()
{
    // After Wait pid_ is -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ExitCode(pid_);
    }
    if (out_ >= 0)
        ::close(out_);
    if (err_ >= 0)
        ::close(err_);
}

std::optional<std::string> Child::OutLine(std::chrono::seconds guard)
{
    return Line(out_, outPending_, guard);
}
std::optional<std::string> Child::ErrLine(std::chrono::seconds guard)
{
    return Line(err_, errPending_, guard);
}

std::optional<std::string> Child::Line(int fd, std::string& pending, std::chrono::seconds guard)
{
    // Fixed once, so that output trickling in without a newline cannot extend the wait.
    const auto until = std::chrono::steady_clock::now() + guard;
    for (;;) {
        // One read may bring several lines: "a\nb\n" returns "a" and leaves "b\n" for the next
        // call.
        if (const std::size_t nl = pending.find('\n'); nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // An unfinished last line stays in `pending`, where Wait picks it up.
        if (n <= 0)
            return std::nullopt;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Child::Signal(int signal)
{
    ::kill(pid_, signal);
}

Finished Child::Wait()
{
    Finished done;
    done.out = std::move(outPending_);
    done.err = std::move(errPending_);
    Pump(-1, {}, out_, done.out, err_, done.err);
    // Pump closed its own copies of these descriptors; the destructor must not close them again.
    out_ = err_ = -1;
    done.exitCode = ExitCode(pid_);
    pid_ = -1;
    return done;
}

}  // namespace quav::testing
