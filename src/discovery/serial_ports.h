#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quav {

// A serial port the system has now, with what its hardware says of itself.
struct SerialPortInfo {
    std::string name;        // what --port takes: "ttyUSB0" on Linux, "COM12" on Windows
    std::string node;        // what is opened: the stable path where there is one
    std::string systemNode;  // the system's own node: "/dev/ttyUSB0", "\\.\COM12"
    std::string bus;         // "usb", "pci", "platform", "pnp", ...
    std::string vendorId;    // USB adapters: four lower-case hexadecimal digits
    std::string productId;
    std::string product;  // the product string, or the system's friendly name
    std::string serial;   // the adapter's serial number, where it has one
};

// Every serial port present now, by name.
std::vector<SerialPortInfo> ListSystemSerialPorts();

// The serial port the path's node is, as ListSystemSerialPorts would list
// it; none when the node is no listed port. Where the system can, it is
// found by the one node, without listing the others.
std::optional<SerialPortInfo> SystemSerialPortAt(const std::string& path);

// The port that `text` names: its name (case ignored) or one of its nodes;
// nullptr when none does.
const SerialPortInfo* FindSerialPort(const std::vector<SerialPortInfo>& ports, const std::string& text);

// Orders names as people count: "ttyS2" before "ttyS10", "COM3" before "COM12".
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace quav
