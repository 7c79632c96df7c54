#pragma once

#include <chrono>
#include <functional>

namespace quav {

// How long a network connection may take to come up, and how long the printer
// may go without taking data or closing its side once everything is sent.
struct NetworkTimeouts {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds close{10000};
    // Asked a few times a second while a connection comes up: a window lets
    // its events through here, and false gives the attempt up.
    std::function<bool()> keepWaiting;
};

}  // namespace quav
