#include "net/range_scan.h"

#include <algorithm>
#include <deque>

#include "net/socket_api.h"

namespace quav {
namespace sock = socket_api;
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMostAtOnce = 512;
// Descriptors kept free for the program's own files, the terminal and a
// thread or two.
constexpr std::size_t kKeptFree = 64;
// How often the stop question and the progress come round while connects wait.
constexpr std::chrono::milliseconds kTurn{100};

struct Attempt {
    std::uint32_t address = 0;
    sock::Handle socket = sock::kNoSocket;
    Clock::time_point deadline;
};

class Scan {
public:
    Scan(const AddressRange& range, const ScanOptions& options)
        : options_(options), next_(range.first), last_(range.last), window_(options.window ? options.window : ScanWindow())
    {
        progress_.total = range.Count();
    }

    ScanResult Run()
    {
        Clock::time_point told{};
        while (Start(), !inFlight_.empty()) {
            if (options_.keepGoing && !options_.keepGoing()) {
                result_.cancelled = true;
                break;
            }
            WaitTurn();
            if (options_.onProgress && Clock::now() - told >= kTurn) {
                told = Clock::now();
                Tell();
            }
        }
        for (const Attempt& attempt : inFlight_)
            sock::Close(attempt.socket, true);
        inFlight_.clear();
        std::sort(result_.accepted.begin(), result_.accepted.end());
        if (options_.onProgress)
            Tell();
        return result_;
    }

private:
    bool Remaining() const { return !retry_.empty() || (!exhausted_ && next_ <= last_); }

    std::uint32_t Take()
    {
        if (!retry_.empty()) {
            const std::uint32_t address = retry_.front();
            retry_.pop_front();
            return address;
        }
        const std::uint32_t address = next_;
        if (next_ == last_)
            exhausted_ = true;  // 255.255.255.255 has no next
        else
            ++next_;
        return address;
    }

    // Fills the window with new connects.
    void Start()
    {
        while (inFlight_.size() < window_ && Remaining() && !result_.cancelled) {
            const std::uint32_t address = Take();
            const sock::Address target = sock::Ipv4Address(address, options_.port);
            sock::Error error;
            const sock::Handle socket = sock::Open(target, error);
            if (socket == sock::kNoSocket) {
                if (!inFlight_.empty()) {
                    // Out of descriptors: go on with fewer at once.
                    window_ = inFlight_.size();
                    retry_.push_front(address);
                    return;
                }
                Finish(address, error);
                continue;
            }
            const sock::Error started = sock::StartConnect(socket, target);
            if (started.kind == sock::ErrorKind::InProgress) {
                inFlight_.push_back({address, socket, Clock::now() + options_.timeout});
                continue;
            }
            sock::Close(socket, true);
            Finish(address, started);
        }
    }

    void WaitTurn()
    {
        Clock::time_point soonest = Clock::time_point::max();
        std::vector<sock::Handle> sockets;
        sockets.reserve(inFlight_.size());
        for (const Attempt& attempt : inFlight_) {
            sockets.push_back(attempt.socket);
            soonest = std::min(soonest, attempt.deadline);
        }
        const auto untilSoonest = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now());
        const auto wait = std::clamp(untilSoonest, std::chrono::milliseconds{0}, kTurn);
        std::vector<bool> ready;
        sock::Error error;
        if (sock::WaitAnyWritable(sockets, wait, ready, error) < 0) {
            // The wait itself failed: every connect in flight ends with it.
            for (const Attempt& attempt : inFlight_) {
                sock::Close(attempt.socket, true);
                Finish(attempt.address, error);
            }
            inFlight_.clear();
            return;
        }
        const Clock::time_point now = Clock::now();
        std::vector<Attempt> waiting;
        waiting.reserve(inFlight_.size());
        for (std::size_t i = 0; i < inFlight_.size(); ++i) {
            const Attempt& attempt = inFlight_[i];
            if (ready[i]) {
                const sock::Error outcome = sock::ConnectOutcome(attempt.socket);
                sock::Close(attempt.socket, true);
                Finish(attempt.address, outcome);
            } else if (now >= attempt.deadline) {
                sock::Close(attempt.socket, true);
                Finish(attempt.address, {sock::ErrorKind::TimedOut, 0});
            } else {
                waiting.push_back(attempt);
            }
        }
        inFlight_ = std::move(waiting);
    }

    void Finish(std::uint32_t address, const sock::Error& outcome)
    {
        ++result_.tried;
        switch (outcome.kind) {
        case sock::ErrorKind::None:
            result_.accepted.push_back(address);
            break;
        case sock::ErrorKind::Refused:
        case sock::ErrorKind::Reset:
            ++result_.refused;
            break;
        case sock::ErrorKind::TimedOut:
            ++result_.silent;
            break;
        default:
            ++result_.failed;
            if (result_.failure.empty())
                result_.failure = Ipv4Text(address) + ": " + sock::ErrorText(outcome);
            break;
        }
    }

    void Tell()
    {
        progress_.tried = result_.tried;
        progress_.found = result_.accepted.size();
        progress_.inFlight = inFlight_.size();
        options_.onProgress(progress_);
    }

    const ScanOptions& options_;
    std::uint32_t next_;
    std::uint32_t last_;
    bool exhausted_ = false;
    std::size_t window_;
    std::deque<std::uint32_t> retry_;
    std::vector<Attempt> inFlight_;
    ScanProgress progress_;
    ScanResult result_;
};

}  // namespace

std::size_t ScanWindow()
{
    const std::size_t limit = sock::OpenSocketLimit();
    return std::clamp<std::size_t>(limit > kKeptFree ? limit - kKeptFree : 1, 1, kMostAtOnce);
}

std::uint64_t WavesOf(std::uint64_t count, std::size_t window)
{
    window = std::max<std::size_t>(window, 1);
    return (count + window - 1) / window;
}

ScanResult ScanRange(const AddressRange& range, const ScanOptions& options)
{
    return Scan(range, options).Run();
}

}  // namespace quav
