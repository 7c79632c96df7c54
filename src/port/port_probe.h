#pragma once

#include <string>

#include "port/os_device.h"

namespace quav {

// Whether a device node could be used right now, found by opening it briefly
// without touching its line settings: the system's word for the device.
using PortState = DeviceError;

struct PortProbe {
    PortState state = PortState::Failed;
    std::string detail;  // for a person: the node and the system's reason
};

PortProbe ProbeSystemPort(const std::string& node);

inline const char* PortStateName(PortState state)
{
    return DeviceErrorName(state);
}

}  // namespace quav
