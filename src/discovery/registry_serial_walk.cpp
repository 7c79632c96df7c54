#include "discovery/registry_serial_walk.h"

#include <algorithm>
#include <cctype>

namespace quav {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A text value that is there as text; anything else reads as absent, since
// one odd entry must not hide the other ports.
std::string TextOrEmpty(RegistryReader& reader, const std::string& name)
{
    try {
        return reader.ReadString(name);
    } catch (const RegistryReadError&) {
        return {};
    }
}

// Four hexadecimal digits after `mark` ("VID_0403") in an instance id.
std::string IdAfter(const std::string& instance, const std::string& mark)
{
    const std::size_t at = instance.find(mark);
    if (at == std::string::npos || instance.size() < at + mark.size() + 4)
        return {};
    return Lower(instance.substr(at + mark.size(), 4));
}

// "USB\VID_0403&PID_6001\A50285BI": the bus, the ids and the serial number
// (Windows puts an "&" in the last part when the device has none).
void DescribeInstance(const std::string& instance, SerialPortInfo& port)
{
    const std::size_t first = instance.find('\\');
    const std::size_t last = instance.rfind('\\');
    port.bus = Lower(instance.substr(0, first));
    port.vendorId = IdAfter(instance, "VID_");
    port.productId = IdAfter(instance, "PID_");
    if (last != std::string::npos && last != first) {
        const std::string tail = instance.substr(last + 1);
        if (port.bus == "usb" && tail.find('&') == std::string::npos)
            port.serial = tail;
    }
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPortsInRegistry(const RegistryView& registry)
{
    std::vector<SerialPortInfo> ports;
    auto map = registry.NewReader();
    if (!map->OpenKey(kSerialCommKey))
        return ports;
    for (const std::string& value : map->ValueNames()) {
        std::string name = TextOrEmpty(*map, value);
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        if (name.empty() || FindSerialPort(ports, name))
            continue;
        SerialPortInfo port;
        port.name = name;
        // Ports above COM9 are reachable only through the device namespace.
        port.node = port.systemNode = "\\\\.\\" + name;
        ports.push_back(std::move(port));
    }

    auto interfaces = registry.NewReader();
    auto key = registry.NewReader();
    if (interfaces->OpenKey(kComPortClassKey)) {
        for (const std::string& interfaceName : interfaces->SubkeyNames()) {
            if (!key->OpenKey(std::string(kComPortClassKey) + "\\" + interfaceName))
                continue;
            const std::string instance = TextOrEmpty(*key, "DeviceInstance");
            const std::string device = std::string(kDeviceEnumKey) + "\\" + instance;
            if (instance.empty() || !key->OpenKey(device + "\\Device Parameters"))
                continue;
            const SerialPortInfo* found = FindSerialPort(ports, TextOrEmpty(*key, "PortName"));
            if (!found)
                continue;
            SerialPortInfo& port = ports[static_cast<std::size_t>(found - ports.data())];
            DescribeInstance(instance, port);
            if (key->OpenKey(device))
                port.product = TextOrEmpty(*key, "FriendlyName");
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return NaturalLess(a.name, b.name); });
    return ports;
}

}  // namespace quav
