#include "cli/port_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "port/connection_target.h"
#include "port/file_device.h"
#include "port/serial_ports.h"
#include "port/system_port.h"
#include "port/unusable_device.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

PortChoice SystemPort(const Settings& settings, int portIndex, std::map<std::string, std::string> ports,
                      NetworkTimeouts network)
{
    PortChoice choice;
    choice.setup.makeDevice = [ports = std::move(ports), network] { return MakeSystemDevice(ports, network); };
    choice.setup.portIndex = [portIndex] { return portIndex; };
    const std::string vendor = settings.usbVendorId;
    choice.setup.findUsbPrinter = [vendor] { return FindSystemUsbPrinter(vendor); };
    return choice;
}

PortChoice Refuse(std::string error)
{
    PortChoice choice;
    choice.error = std::move(error);
    return choice;
}

// A path that is no printer connection: the action tries to open it and
// tells the reason with its own message.
PortChoice Unusable(const Settings& settings, const std::string& path, std::string reason)
{
    PortChoice choice = SystemPort(settings, kPortIndexLpt1, {}, {});
    choice.setup.makeDevice = [reason = std::move(reason)] {
        return std::make_unique<UnusableDevice>(reason, DeviceError::NotAPort);
    };
    choice.setup.devicePath = PortSetup::DevicePath{path, DeviceKind::Unknown};
    return choice;
}

}  // namespace

PortChoice ResolvePort(const std::string& port, const Settings& settings, NetworkTimeouts network)
{
    const auto systemPort = [&](int portIndex, std::map<std::string, std::string> ports) {
        return SystemPort(settings, portIndex, std::move(ports), network);
    };

    if (port.rfind("file:", 0) == 0) {
        const std::filesystem::path path = PathFromUtf8(port.substr(5));
        if (path.empty())
            return Refuse("--port file: needs a file name, as in file:out.bin");
        // A file takes no line settings and never waits, as a parallel port.
        PortChoice choice;
        choice.setup.makeDevice = [path] { return std::make_unique<FileDevice>(path); };
        choice.setup.portIndex = [] { return kPortIndexLpt1; };
        return choice;
    }

    // A network printer takes no line settings and never waits for
    // clear-to-send, as a parallel port.
    if (IsNetworkPort(port)) {
        std::string error;
        const auto address = ParseNetworkAddress(port, error);
        if (!address)
            return Refuse("--port " + error);
        auto ports = settings.ports;
        ports["LPT1"] = address->Text();
        return systemPort(kPortIndexLpt1, ports);
    }
    for (const NetworkPrinter& printer : settings.networkPrinters) {
        if (Upper(printer.name) == Upper(port)) {
            auto ports = settings.ports;
            ports["LPT1"] = printer.address;
            return systemPort(kPortIndexLpt1, ports);
        }
    }

    // The window's own names, "COM3 115200" included.
    std::string name = Upper(port);
    if (const auto blank = name.find(' '); blank != std::string::npos && name.substr(blank + 1) == "115200")
        name = name.substr(0, blank);
    if (name == "USB")
        return systemPort(kPortIndexUsb, settings.ports);
    if (name == "LPT1")
        return systemPort(kPortIndexLpt1, settings.ports);
    if (name.size() == 4 && name.rfind("COM", 0) == 0 && name[3] >= '1' && name[3] <= '8')
        return systemPort(name[3] - '0', settings.ports);

    // A port found on the system, by name or by any of its paths; the
    // serial rules apply as to COM1 to COM8. Found just now, its system node
    // is the same device as its stable path. It is opened by the name users
    // know ("ttyUSB0", "COM12"), so that every message names it so.
    const std::vector<SerialPortInfo> found = ListSystemSerialPorts();
    if (const SerialPortInfo* serial = FindSerialPort(found, port)) {
        auto ports = settings.ports;
        ports[serial->name] = serial->systemNode;
        PortChoice choice = systemPort(1, ports);
        choice.setup.devicePath = PortSetup::DevicePath{serial->name, DeviceKind::Serial};
        return choice;
    }

    if (port.find('/') == std::string::npos && port.find('\\') == std::string::npos)
        return Refuse("unknown port \"" + port +
                      "\": use USB, LPT1, COM1 to COM8, a serial port that quav ports lists, a device path, "
                      "tcp:HOST[:PORT], a [network] name from the settings or file:PATH");

    // A device given by path keeps the rules of its kind: a terminal is a
    // serial port, a printer node a parallel or USB printer. Windows device
    // names ("\\.\COM12") are no files, so the kind is asked first.
    // The device keeps the name the user gave it in every message.
    if (const auto refusal = RefuseAsConnection(port))
        return Unusable(settings, port, *refusal);
    const DeviceKind kind = ClassifyDevicePath(port);
    std::error_code ec;
    if (kind == DeviceKind::Unknown && std::filesystem::exists(port, ec))
        return Unusable(
            settings, port,
            port + " is not a serial port or a printer; to write the stream into a file use --port file:" + port);
    // A path that does not exist is left to the device, whose open fails
    // with the system's reason.
    PortChoice choice = systemPort(kPortIndexLpt1, settings.ports);
    choice.setup.devicePath = PortSetup::DevicePath{port, kind};
    return choice;
}

}  // namespace quav::cli
