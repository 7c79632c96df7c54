#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quav::testing {

// A loopback port that nothing listens on now: bound, then let go.
int UnusedLoopbackPort();

// A listener on 127.0.0.1 (or `host`:`port`) that never accepts, its
// backlog filled, so that a further connection gets no answer at all.
class FullListener {
public:
    explicit FullListener(const std::string& host = "127.0.0.1", int port = 0);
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

// A listener at `host`:`port` that accepts nothing while the test looks
// away; TakeAll then accepts what waits and reads each to its end or reset.
class QuietListener {
public:
    QuietListener(const std::string& host, int port);
    ~QuietListener();
    QuietListener(const QuietListener&) = delete;
    QuietListener& operator=(const QuietListener&) = delete;

    bool ok() const { return listener_ >= 0; }

    struct Taken {
        int connections = 0;
        long long bytes = 0;
    };
    Taken TakeAll();

private:
    int listener_ = -1;
};

// 127.N.X.0/28 (N 83 unless given) with X picked per run, so that runs
// side by side do not meet, at the raw print port as printers are:
// listeners on .1 and .2, backlogs full on .3 and .4, nothing on the rest.
// A test that scans wider than its block takes an N of its own, so that
// it never reaches the blocks whose connections other tests count.
class PrinterBlock {
public:
    explicit PrinterBlock(int second = 83);
    bool ok() const;
    // "127.83.X." : the block's address without its last number.
    const std::string& prefix() const { return prefix_; }
    std::string Host(int last) const { return prefix_ + std::to_string(last); }
    // What the two listeners took since they were made.
    std::vector<QuietListener::Taken> TakeAll();

private:
    std::string prefix_;
    std::vector<std::unique_ptr<QuietListener>> listening_;
    std::vector<std::unique_ptr<FullListener>> full_;
};

// A printer on 127.0.0.1 that takes one connection and treats it as the
// test says: `serve` gets the connected socket on a thread of its own and
// returns how many bytes it read.
class ScriptedPrinter {
public:
    explicit ScriptedPrinter(std::function<long long(int socket)> serve);
    ~ScriptedPrinter();
    ScriptedPrinter(const ScriptedPrinter&) = delete;
    ScriptedPrinter& operator=(const ScriptedPrinter&) = delete;

    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    // Waits for the connection to end; the bytes `serve` read.
    long long BytesRead();

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    long long read_ = -1;
};

// Reads from `socket` until the stream ends; the bytes read.
long long ReadToEnd(int socket);

// True when ::1 can be bound here (some containers have no IPv6).
bool HasIpv6Loopback();

}  // namespace quav::testing
