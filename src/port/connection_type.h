#pragma once

namespace quav {

// What kind of connection reaches the printer. It decides the open's steps:
// only a serial line gets line settings and the clear-to-send gate.
enum class ConnectionType { Serial, Parallel, Usb, Network, File };

// "serial", "parallel", "usb", "network", "file": the stable names listings use.
const char* ConnectionTypeName(ConnectionType type);

}  // namespace quav
