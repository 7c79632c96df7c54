#include "download/port_failure_reason.h"

namespace quav {

FailureReason ReasonOfPortFailure(const PortFailure& failure)
{
    switch (failure.kind) {
    case PortFailure::Kind::Cancelled:
        return FailureReason::Cancelled;
    case PortFailure::Kind::ClearToSendRefused:
        return FailureReason::CtsTimeout;
    case PortFailure::Kind::WriteFailed:
        return FailureReason::WriteFailed;
    case PortFailure::Kind::OpenFailed:
    case PortFailure::Kind::None:
        break;
    }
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
