#pragma once

#include <string>

#include "port/connection_type.h"

namespace quav {

// How a serial line is set up when it opens.
enum class LineRules {
    None,                // no line to set: parallel, USB, network, file
    Serial115200,        // 115200 baud 8N1, and nothing goes out while clear-to-send is off
    AsTheSystemHasThem,  // the line settings are left alone; clear-to-send still gates
};

// Everything the port object needs to open one connection: the name it opens
// the device by (and every message names it by), and the rules of its kind.
struct PortTarget {
    std::string name;  // empty: nothing is chosen; for USB the printer is found when it opens
    ConnectionType type = ConnectionType::Serial;
    LineRules line = LineRules::Serial115200;
    // For USB: the name is a USB printer's own node, given or found, which
    // opens as it is; any other name found for USB is told as not ready.
    bool usbPrinterNode = false;

    bool WaitsForClearToSend() const { return type == ConnectionType::Serial; }
};

}  // namespace quav
