/*
 * Holds the table of designed connections, finds entries by port index and builds from an index
 * the target to open. Names are compared apart from that, through a key that drops case and the
 * speed suffix.
 */
#include "port/designed_ports.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quav {

const std::array<DesignedPort, 10>& DesignedPorts()
{
    using enum ConnectionType;
    constexpr LineRules k8N1 = LineRules::Serial115200;
    static constexpr std::array<DesignedPort, 10> ports{{
        {"USB", "USB", kPortIndexUsb, Usb, LineRules::None},
        {"LPT1", "LPT1", kPortIndexLpt1, Parallel, LineRules::None},
        {"COM1 115200", "COM1", 1, Serial, k8N1},
        {"COM2 115200", "COM2", 2, Serial, k8N1},
        {"COM3 115200", "COM3", 3, Serial, k8N1},
        {"COM4 115200", "COM4", 4, Serial, k8N1},
        {"COM5 115200", "COM5", 5, Serial, k8N1},
        {"COM6 115200", "COM6", 6, Serial, k8N1},
        {"COM7 115200", "COM7", 7, Serial, LineRules::AsTheSystemHasThem},
        {"COM8 115200", "COM8", 8, Serial, k8N1},
    }};
    return ports;
}

// Compares the stored index because it is not the position in the table: USB stands first with
// 300, and COM1 has index 1 at position 2.
const DesignedPort* DesignedPortOfIndex(int portIndex)
{
    for (const DesignedPort& port : DesignedPorts())
        if (port.portIndex == portIndex)
            return &port;
    return nullptr;
}

PortTarget PortTargetOfIndex(int portIndex)
{
    // The USB item's printer is found when it opens, so it has no name yet.
    if (const DesignedPort* port = DesignedPortOfIndex(portIndex))
        return {port->type == ConnectionType::Usb ? std::string() : std::string(port->name), port->type, port->line};
    // Only indexes outside the table get this far, so 12 becomes COM12, while 300 was already
    // answered as USB.
    if (portIndex > 0)
        return {"COM" + std::to_string(portIndex), ConnectionType::Serial, LineRules::Serial115200};
    return {{}, ConnectionType::Serial, LineRules::None};
}

std::string ConnectionNameKey(std::string_view name)
{
    constexpr std::string_view kSpeed = " 115200";
    // The size must be strictly greater, so a name that is nothing but the suffix is kept and does
    // not become an empty key.
    if (name.size() > kSpeed.size() && name.substr(name.size() - kSpeed.size()) == kSpeed)
        name.remove_suffix(kSpeed.size());
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

}  // namespace quav
