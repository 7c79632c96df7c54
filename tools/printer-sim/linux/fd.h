#pragma once

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/signalfd.h>
#include <unistd.h>

namespace quav::sim {

// A descriptor closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

inline int SetupFailed(const std::string& what, int error)
{
    std::fprintf(stderr, "quav-printer-sim: %s: %s\n", what.c_str(), std::strerror(error));
    return 2;
}

// SIGINT, SIGTERM and SIGHUP (its terminal closed) as events on a
// descriptor, so a stop never lands in the middle of parsing or printing.
// -1 with errno set when they cannot be watched.
inline int WatchStopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &stops, nullptr) != 0)
        return -1;
    return ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace quav::sim
