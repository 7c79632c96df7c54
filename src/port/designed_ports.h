#pragma once

#include <array>
#include <string>
#include <string_view>

#include "port/port_target.h"

namespace quav {

inline constexpr int kPortIndexUsb = 300;
inline constexpr int kPortIndexLpt1 = 0;
inline constexpr int kPortIndexNone = -1;

// One of the ten connections the window was designed with, in list order.
struct DesignedPort {
    std::string_view label;  // as the Connection Port list shows it: "USB", "LPT1", "COM3 115200"
    std::string_view name;   // the connection's name and its key under [ports]: "USB", "LPT1", "COM3"
    int portIndex;
    ConnectionType type;
    LineRules line;
};

// USB, LPT1, COM1 to COM8. COM7 keeps the line settings the system has for it.
const std::array<DesignedPort, 10>& DesignedPorts();

// The designed port of a port index; nullptr for any other index.
const DesignedPort* DesignedPortOfIndex(int portIndex);

// What the port object opens for a port index: a designed port, "COMn" for
// any other positive n, and nothing (an empty name) for a negative index.
PortTarget PortTargetOfIndex(int portIndex);

// Connection names as people read them: letter case and a trailing " 115200"
// do not count, so "com3 115200" is COM3.
std::string ConnectionNameKey(std::string_view name);

}  // namespace quav
