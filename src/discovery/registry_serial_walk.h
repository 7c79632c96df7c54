#pragma once

#include <vector>

#include "registry/registry_view.h"
#include "discovery/serial_ports.h"

namespace quav {

// The serial ports Windows has now, as its registry lists them: the names
// the serial drivers registered, and for those behind a device of the ports
// class, the device's friendly name and ids.
inline constexpr const char* kSerialCommKey = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
inline constexpr const char* kComPortClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{86e0d1e0-8089-11d0-9ce4-00a0c91ef5ad}";
inline constexpr const char* kDeviceEnumKey = "\\SYSTEM\\CurrentControlSet\\Enum";

std::vector<SerialPortInfo> ListSerialPortsInRegistry(const RegistryView& registry);

}  // namespace quav
