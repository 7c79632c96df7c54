#pragma once

#include <string>

#include "port/designed_ports.h"
#include "port/port_target.h"

namespace quav {

// One way to a printer, as people know it and as the port object opens it.
struct Connection {
    std::string label;   // as the window's list shows it: "USB", "COM3 115200", "ttyUSB0 115200", "Shipping desk"
    std::string target;  // the node, "tcp:HOST:PORT" or path it reaches; empty for USB, found when it opens
    ConnectionType type = ConnectionType::Serial;
    LineRules line = LineRules::Serial115200;
    // The name it opens by and every message uses ("COM3", "ttyUSB0", a path
    // as given); empty: the label.
    std::string name{};
    // The setting that made it or maps it ("ports.LPT1", "network.Shipping desk"); empty for none.
    std::string settingsKey{};
    int portIndex = kPortIndexNone;  // the designed items' port index
    // The UUID the printer at the target must announce (lower case), from the
    // settings or from its announcement; empty: none is asked.
    std::string uuid{};

    const std::string& Name() const { return name.empty() ? label : name; }
    bool IsDesigned() const { return portIndex != kPortIndexNone; }
    // What the port object opens: the USB item's printer is found afresh on
    // every open; a USB connection with a target is a printer's node, given by path.
    PortTarget Port() const
    {
        const bool usb = type == ConnectionType::Usb;
        const bool foundWhenOpened = usb && target.empty();
        return {foundWhenOpened ? std::string() : Name(), type, line, usb && !foundWhenOpened};
    }
};

}  // namespace quav
