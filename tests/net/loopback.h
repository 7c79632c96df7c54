#pragma once

#include <string>

namespace quav::testing {

// A loopback port that nothing listens on now: bound, then let go.
int UnusedLoopbackPort();

// A listener on 127.0.0.1 that never accepts, its backlog filled, so that
// a further connection gets no answer at all.
class FullListener {
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    bool ok() const { return full_; }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    int waiting_[16];
    int waitingCount_ = 0;
    bool full_ = false;
};

// True when ::1 can be bound here (some containers have no IPv6).
bool HasIpv6Loopback();

}  // namespace quav::testing
