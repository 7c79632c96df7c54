#pragma once

#include <map>
#include <string>
#include <vector>

#include "port/os_device.h"
#include "port/serial_ports.h"
#include "settings/settings.h"

namespace quav {

// A connection offered after the ten designed ones: a serial port found on
// the system or a network printer from the settings.
struct ExtraConnection {
    std::string label;   // as the list shows it: "ttyUSB0 115200", "COM12 115200", "Shipping desk"
    std::string target;  // the node or "tcp:HOST:PORT" it opens
    // A serial port keeps the serial rules (line settings, clear-to-send); a
    // network printer takes data as a parallel port does.
    DeviceKind kind = DeviceKind::Serial;
};

// The first port index after the designed list's last item: an extra item's
// port index is its place in the list, as for COM1 to COM8.
inline constexpr int kFirstExtraPortIndex = 10;

// The serial ports not already behind a designed connection, then the
// network printers, in that order.
std::vector<ExtraConnection> ExtraConnections(const Settings& settings, const std::vector<SerialPortInfo>& serial);

// The port map with each extra connection under its label, the name the
// port object opens it by, so that every message names it as the list does.
std::map<std::string, std::string> WithExtraConnections(std::map<std::string, std::string> ports,
                                                        const std::vector<ExtraConnection>& extras);

}  // namespace quav
