/*
 * A token bucket turns elapsed time into a byte allowance: Wait tells how long to sleep, Allowed
 * caps the next read, and Took pays for it. Allowed takes nothing out of the bucket itself, so
 * Took must follow with the count really read.
 */
#include "read_pace.h"

#include <algorithm>
#include <cmath>

namespace quav::sim {

// Both levels are at least one byte, or a rate below 20 would never let a byte through. At 9600
// the bucket holds 480 and wakes at 240.
ReadPace::ReadPace(std::uint64_t bytesPerSecond, Clock::time_point start) :
    rate_(static_cast<double>(bytesPerSecond)),
    capacity_(std::max(1.0, std::floor(rate_ / 20))),
    wakeAt_(std::max(1.0, std::floor(capacity_ / 2))),
    tokens_(capacity_),
    last_(start)
{}

void ReadPace::Refill(Clock::time_point now)
{
    if (now <= last_)
        return;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    tokens_ = std::min(capacity_, tokens_ + rate_ * static_cast<double>(nanoseconds) / 1e9);
    last_ = now;
}

std::size_t ReadPace::Allowed(std::size_t wanted, Clock::time_point now)
{
    if (!Limited())
        return wanted;
    Refill(now);
    // Never below nothing, even after bytes taken past the pace on a stop.
    return static_cast<std::size_t>(std::clamp(std::floor(tokens_), 0.0, static_cast<double>(wanted)));
}

void ReadPace::Took(std::size_t count)
{
    if (Limited())
        tokens_ -= static_cast<double>(count);
}

std::chrono::milliseconds ReadPace::Wait(Clock::time_point now)
{
    if (!Limited())
        return std::chrono::milliseconds(0);
    Refill(now);
    if (tokens_ >= wakeAt_)
        return std::chrono::milliseconds(0);
    // Rounded up so the sleep is not too short: empty at 9600, 240 * 1000 / 9600 gives 25 ms.
    const double ms = std::ceil((wakeAt_ - tokens_) * 1000 / rate_);
    return std::chrono::milliseconds(std::max(1LL, static_cast<long long>(ms)));
}

}  // namespace quav::sim
