#pragma once

#include <string>

#include "connection/connection.h"
#include "discovery/announced_printer.h"

namespace quav {

// How --port, a job's port and the window name a printer found by its
// announcement: "dnssd:" and the instance name as announced.
inline constexpr const char* kAnnouncedPortPrefix = "dnssd:";

bool IsAnnouncedPort(const std::string& text);

// The connection to a printer found on the network: listed by its instance
// name, opened by "dnssd:INSTANCE" at the address it was found at.
Connection AnnouncedConnection(const AnnouncedPrinter& printer);

}  // namespace quav
