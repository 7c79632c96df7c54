#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <umockdev.h>

#include "port/port_client.h"
#include "port/printer_port.h"

namespace quav::ostest {

// A private device tree with fake nodes whose far ends the test holds.
class Testbed {
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    void AddFromString(const std::string& text);
    void AddFromFile(const std::string& path);
    // The printer's end of a fake node: what the program writes arrives here.
    int FarEnd(const std::string& node);
    UMockdevTestbed* get() { return bed_; }

private:
    UMockdevTestbed* bed_;
};

// The line behind one fake node: its clear-to-send wire, and writes that can
// be made to fail. Handlers run on umockdev's thread, hence the atomics.
class FakeLine {
public:
    FakeLine(Testbed& bed, const std::string& node);
    ~FakeLine();
    FakeLine(const FakeLine&) = delete;
    FakeLine& operator=(const FakeLine&) = delete;

    std::atomic<bool> clearToSend{true};
    std::atomic<int> modemReads{0};
    std::atomic<int> writes{0};
    std::atomic<int> writesWhileClearToSendOff{0};
    std::atomic<int> writesBeforeFailure{-1};  // -1: never fail
    std::atomic<int> failureError{0};

private:
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static gboolean OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    UMockdevIoctlBase* handler_;
};

// Collects what arrives at a far end on a thread of its own, as a printer
// would, until told that the sender is done.
class FarEndReader {
public:
    explicit FarEndReader(int farEnd);
    ~FarEndReader();
    // Everything that arrived; waits until `expected` bytes have come or the
    // sender has closed, whichever is later, then takes what is left.
    std::vector<std::uint8_t> Finish(std::size_t expected);

private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> expected_{SIZE_MAX};
    std::future<std::vector<std::uint8_t>> result_;
};

// What nothing has been read from yet: bytes waiting at a far end now.
std::size_t BytesWaiting(int farEnd);

class RecordingClient : public PortClient {
public:
    bool AskRetryAfterTimeout() override;
    void ShowUsbNotReady() override { ++usbNotReady; }
    bool KeepWaiting(WaitCause cause) override;
    void Notice(const std::string& text) override { notices.push_back(text); }

    std::deque<bool> answers;  // to the "Time-out" question; No when empty
    std::function<void()> onQuestion;
    std::function<void()> onWait;
    int questions = 0;
    int waits = 0;
    int usbNotReady = 0;
    std::vector<std::string> notices;
};

// A clock that moves on by `step` each time it is read, and sleeps that take
// no time.
struct SteppingClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds step{0};
    PortTiming Timing();
};

std::vector<std::uint8_t> Pattern(std::size_t size);

}  // namespace quav::ostest
