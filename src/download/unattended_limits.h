#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "download/failure_reason.h"
#include "download/send_questions.h"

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

    // The send went on by a step: the clear-to-send limit counts afresh.
    void SendMoved() { holdStart_.reset(); }

    // For SendQuestions::KeepWaiting: false once the printer has been
    // still for the stall limit. A printer that holds clear-to-send off is
    // governed by its own limit. One that answers nothing at that point
    // (`printerSilent`) went away: it ends as a lost connection instead.
    bool KeepWaiting(WaitCause cause, std::chrono::milliseconds still, bool printerSilent = false);
    // For SendQuestions::RetryAfterTimeout, first asked once the line has been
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
    std::optional<Clock::time_point> holdStart_;
    StopCause cause_ = StopCause::User;
    std::string text_;
};

}  // namespace quav
