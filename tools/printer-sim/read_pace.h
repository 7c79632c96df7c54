#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quav::sim {

// Takes data no faster than a line of a given speed would: a bucket that
// fills at that many bytes per second and holds a twentieth of a second's
// worth. Reading is worth waking for once it is half full, so a fast rate
// means a few large reads rather than many tiny ones.
class ReadPace {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no limit.
    explicit ReadPace(std::uint64_t bytesPerSecond, Clock::time_point start = Clock::now());

    bool Limited() const { return rate_ > 0; }

    // How many of `wanted` bytes may be taken at `now`.
    std::size_t Allowed(std::size_t wanted, Clock::time_point now);
    void Took(std::size_t count);

    // How long to leave the data alone before reading again; zero when a
    // read may come now.
    std::chrono::milliseconds Wait(Clock::time_point now);

private:
    void Refill(Clock::time_point now);

    double rate_;
    double capacity_;
    double wakeAt_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace quav::sim
