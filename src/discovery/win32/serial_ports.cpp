#include "discovery/serial_ports.h"

#include "discovery/registry_serial_walk.h"
#include "registry/win32/win32_registry.h"

namespace quav {

std::vector<SerialPortInfo> ListSystemSerialPorts()
{
    return ListSerialPortsInRegistry(Win32Registry());
}

}  // namespace quav
