/*
 * Collects the connections offered besides the designed ones and merges them into the port map
 * under their labels.
 */
#include "port/extra_connections.h"

#include <algorithm>

namespace quav {

std::vector<ExtraConnection> ExtraConnections(const Settings& settings, const std::vector<SerialPortInfo>& serial)
{
    std::vector<ExtraConnection> extras;
    for (const SerialPortInfo& port : serial) {
        // A setting may name a port by either of its two paths, so both are compared.
        const bool designed = std::any_of(settings.ports.begin(), settings.ports.end(), [&](const auto& entry) {
            return entry.second == port.systemNode || entry.second == port.node;
        });
        if (!designed)
            extras.push_back({port.name + " 115200", port.node});
    }
    for (const NetworkPrinter& printer : settings.networkPrinters)
        extras.push_back({printer.name, printer.address, DeviceKind::Unknown});
    return extras;
}

std::map<std::string, std::string> WithExtraConnections(std::map<std::string, std::string> ports,
                                                        const std::vector<ExtraConnection>& extras)
{
    // Assignment replaces an entry of the same name, so of two equal labels the later one wins.
    for (const ExtraConnection& extra : extras)
        ports[extra.label] = extra.target;
    return ports;
}

}  // namespace quav
