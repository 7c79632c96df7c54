#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "download/failure_reason.h"
#include "port/port_user.h"

namespace quav {

// The time limits of a send nobody answers questions for: a printer that
// holds clear-to-send off fails after `clearToSend` (--cts-timeout), one that
// takes no data after `stall` (--stall-timeout; none: it is waited for until
// stopped). A front end asks it where it would have asked a person, and tells
// it whenever data moved.
class UnattendedLimits {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds clearToSend{30000};
        std::optional<std::chrono::milliseconds> stall;
    };

    // `device` names the printer in the messages.
    UnattendedLimits(Limits limits, std::string device);

    // The printer took data, or passed some on: it has not stalled.
    void DataMoved() { stallStart_.reset(); }
    // What the system still holds for the device: less than before, and the
    // printer took some.
    void Held(std::optional<std::uint64_t> queued)
    {
        if (queued && held_ && *queued < *held_)
            DataMoved();
        held_ = queued;
    }
    // The send went on by a step: neither limit counts any longer.
    void SendMoved()
    {
        stallStart_.reset();
        holdStart_.reset();
    }

    // For PortUser::KeepWaiting: false once the printer has taken no data
    // for the stall limit.
    bool KeepWaiting(Clock::time_point now = Clock::now());
    // For PortUser::AskRetryAfterTimeout, first asked once the line has been
    // held off a while: true while clear-to-send may stay off longer.
    bool KeepHoldingOff(Clock::time_point now = Clock::now());

    // Once a limit ended the send: which, and why, naming the device and the option.
    bool reached() const { return cause_ != StopCause::User; }
    StopCause cause() const { return cause_; }
    FailureReason reason() const;
    const std::string& text() const { return text_; }

private:
    Limits limits_;
    std::string device_;
    std::optional<Clock::time_point> stallStart_;
    std::optional<Clock::time_point> holdStart_;
    std::optional<std::uint64_t> held_;
    StopCause cause_ = StopCause::User;
    std::string text_;
};

}  // namespace quav
