#pragma once

#include <optional>
#include <string>

#include "port/os_device.h"

namespace quav {

// Whether a device node could be used right now, found by opening it briefly
// without touching its line settings: the system's word for the device.
using PortState = DeviceError;

struct PortProbe {
    PortState state = PortState::Failed;
    std::string detail;  // for a person: the node and the system's reason
    // What a network printer's connection said, when it did not come up.
    std::optional<NetworkError> network = std::nullopt;
};

PortProbe ProbeSystemPort(const std::string& node);

// Whether a file: port could be written now, without creating or emptying
// it: a file that is there is opened as a node is, and closed again; for one
// that is not, its folder is asked whether a file may be made in it.
PortProbe ProbeFilePort(const std::string& path);

inline const char* PortStateName(PortState state)
{
    return DeviceErrorName(state);
}

}  // namespace quav
