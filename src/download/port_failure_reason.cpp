#include "download/port_failure_reason.h"

namespace quav {
namespace {

// A network printer's connection tells more than the device kinds can;
// nothing for what it cannot tell apart.
std::optional<FailureReason> ReasonOfNetworkError(NetworkError error)
{
    switch (error) {
    case NetworkError::Refused:
        return FailureReason::ConnectionRefused;
    case NetworkError::HostNotFound:
        return FailureReason::HostUnknown;
    case NetworkError::LookupTimedOut:
    case NetworkError::ConnectTimedOut:
    case NetworkError::Unreachable:
        return FailureReason::NetworkTimeout;
    case NetworkError::Reset:
    case NetworkError::ClosedEarly:
    case NetworkError::StoppedAnswering:
        return FailureReason::ConnectionLost;
    case NetworkError::Cancelled:
        return FailureReason::Cancelled;
    case NetworkError::NeverClosed:
        // The connection is still there and may have carried everything:
        // only the printer's word that it took it all is missing.
    case NetworkError::Other:
        break;
    }
    return std::nullopt;
}

}  // namespace

FailureReason ReasonOfPortFailure(const PortFailure& failure)
{
    switch (failure.kind) {
    case PortFailure::Kind::Cancelled:
        return FailureReason::Cancelled;
    case PortFailure::Kind::ClearToSendRefused:
        return FailureReason::CtsTimeout;
    case PortFailure::Kind::WriteFailed:
    case PortFailure::Kind::OpenFailed:
        if (failure.network)
            if (const auto reason = ReasonOfNetworkError(*failure.network))
                return *reason;
        break;
    case PortFailure::Kind::None:
        break;
    }
    if (failure.kind == PortFailure::Kind::WriteFailed)
        return FailureReason::WriteFailed;
    switch (failure.cause) {
    case DeviceError::Missing:
        return FailureReason::PortMissing;
    case DeviceError::Busy:
        return FailureReason::PortBusy;
    case DeviceError::PermissionDenied:
        return FailureReason::PermissionDenied;
    case DeviceError::NotAPort:
        return FailureReason::NotAPort;
    case DeviceError::None:
    case DeviceError::NotReady:
    case DeviceError::Other:
        break;
    }
    return FailureReason::OpenFailed;
}

}  // namespace quav
