#include "discovery/serial_ports.h"

#include "discovery/registry_serial_walk.h"
#include "registry/win32/win32_registry.h"

namespace quav {

std::vector<SerialPortInfo> ListSystemSerialPorts()
{
    return ListSerialPortsInRegistry(Win32Registry());
}

std::optional<SerialPortInfo> SystemSerialPortAt(const std::string& path)
{
    // The registry tells a port's details only beside every other port's.
    const std::vector<SerialPortInfo> ports = ListSystemSerialPorts();
    const SerialPortInfo* port = FindSerialPort(ports, path);
    return port ? std::optional<SerialPortInfo>(*port) : std::nullopt;
}

}  // namespace quav
