#pragma once

#include <memory>

#include "connection/connection_catalog.h"
#include "net/network_timeouts.h"
#include "port/os_device.h"
#include "port/port_probe.h"

namespace quav {

// How this system tells devices apart and lists its USB printers, with no
// serial port looked for yet: the designed connections alone.
SystemDevices UndiscoveredSystemDevices();

// The same with the serial ports this system has now, walked when the
// catalog first needs them.
SystemDevices DiscoverSystemDevices();

// The catalog of this system's connections under these settings.
ConnectionCatalog SystemConnectionCatalog(const Settings& settings, const std::filesystem::path& settingsFile);

// A fresh device for one action on a connection of the catalog: a file for
// file:, one that fails with the reason for a path that is no port, and the
// system's device for everything else.
std::function<std::unique_ptr<OsDevice>()> DeviceFactory(const ConnectionCatalog& catalog,
                                                         const ResolvedConnection& resolved,
                                                         NetworkTimeouts network = {});

// Whether a listed connection could be used right now, found without
// touching a line setting: its node opened and closed at once, a network
// printer connected to and let go. USB is judged by its printer listing.
// What a send refuses is told as not a port, without opening it.
PortProbe ProbeConnection(const ConnectionCatalog& catalog, const Connection& connection, NetworkTimeouts network);

}  // namespace quav
