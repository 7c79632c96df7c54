#pragma once

#include <string>

#include "download/actions.h"
#include "port/network_address.h"
#include "settings/settings.h"

namespace quav::cli {

// How --port resolves: a connection name the window offers, a network
// printer (tcp:HOST[:PORT] or a [network] name), a device path, or file:PATH
// for a dry run. Only a --port that is no name or path at all is refused
// here; a device that cannot be used is told by the action.
struct PortChoice {
    PortSetup setup;
    std::string error;  // a usage error; empty when the choice can be used
    bool ok() const { return error.empty(); }
};

PortChoice ResolvePort(const std::string& port, const Settings& settings, NetworkTimeouts network = {});

}  // namespace quav::cli
