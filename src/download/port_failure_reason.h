#pragma once

#include "download/failure_reason.h"
#include "port/printer_port.h"

namespace quav {

// The reason code of a failed open or write, from what the port and its
// device said of it.
FailureReason ReasonOfPortFailure(const PortFailure& failure);

}  // namespace quav
