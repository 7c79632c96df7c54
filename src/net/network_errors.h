#pragma once

#include <chrono>
#include <string>

#include "net/network_address.h"

namespace quav {

// What went wrong with a network printer, as both systems' sockets tell it.
enum class NetworkError {
    HostNotFound,     // the name did not resolve
    LookupTimedOut,   // the name service gave no answer within the connect time-out
    Refused,          // nothing takes connections at the address
    ConnectTimedOut,  // no answer within the connect time-out
    Unreachable,      // no route to the host or to its network
    Reset,            // the printer reset the connection
    ClosedEarly,      // the printer closed its side while data was still coming
    NeverClosed,      // the printer did not close its side after the data
    StoppedAnswering,  // the printer answers nothing the system sends again: it went away
    Cancelled,        // the user gave up while the connection came up
    Other
};

// A text for a person: the address, what happened, the system's own words
// where there are any, and what to check.
std::string NetworkErrorText(const NetworkAddress& address, NetworkError error, const std::string& systemText,
                             std::chrono::milliseconds timeout = {});

}  // namespace quav
