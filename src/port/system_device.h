#pragma once

#include <map>
#include <memory>
#include <string>

#include "net/network_timeouts.h"
#include "port/os_device.h"

namespace quav {

// The device of this operating system; `ports` maps the connection names
// ("COM1" .. "COM8", "LPT1") to the system's device nodes or to network
// printers ("tcp:HOST:PORT"), which are reached with the given time-outs.
std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports,
                                           NetworkTimeouts network = {});

}  // namespace quav
