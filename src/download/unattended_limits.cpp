#include "download/unattended_limits.h"

#include "download/progress_rule.h"
#include "download/seconds_text.h"

namespace quav {
namespace {

// The port asks whether to go on once the line has been held off this long.
constexpr auto kQuestionDelay = std::chrono::seconds(2);

}  // namespace

UnattendedLimits::UnattendedLimits(Limits limits, std::string device) : limits_(limits), device_(std::move(device)) {}

bool UnattendedLimits::KeepWaiting(WaitCause cause, std::chrono::milliseconds still, bool printerSilent)
{
    if (!limits_.stall || cause == WaitCause::ClearToSend || still < *limits_.stall)
        return true;
    if (printerSilent) {
        cause_ = StopCause::StoppedAnswering;
        text_ = device_ + ": " + kPrinterStoppedAnswering + "; it took no data for " + SecondsText(*limits_.stall) +
                " (--stall-timeout).";
        return false;
    }
    cause_ = StopCause::Stalled;
    text_ = device_ + " took no data for " + SecondsText(*limits_.stall) + " (--stall-timeout).";
    return false;
}

bool UnattendedLimits::KeepHoldingOff(Clock::time_point now)
{
    if (!holdStart_)
        holdStart_ = now - kQuestionDelay;
    if (now - *holdStart_ < limits_.clearToSend)
        return true;
    cause_ = StopCause::ClearToSendTimeout;
    text_ = device_ + " held clear-to-send off for " + SecondsText(limits_.clearToSend) + " (--cts-timeout).";
    return false;
}

FailureReason UnattendedLimits::reason() const
{
    switch (cause_) {
    case StopCause::Stalled:
        return FailureReason::Stalled;
    case StopCause::ClearToSendTimeout:
        return FailureReason::CtsTimeout;
    case StopCause::StoppedAnswering:
        return FailureReason::ConnectionLost;
    case StopCause::User:
        break;
    }
    return FailureReason::None;
}

}  // namespace quav
