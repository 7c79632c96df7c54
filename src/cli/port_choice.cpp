#include "cli/port_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "port/file_device.h"
#include "port/system_port.h"

namespace quav::cli {
namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

PortChoice SystemPort(const Settings& settings, int portIndex, std::map<std::string, std::string> ports)
{
    PortChoice choice;
    choice.setup.makeDevice = [ports = std::move(ports)] { return MakeSystemDevice(ports); };
    choice.setup.portIndex = [portIndex] { return portIndex; };
    const std::string vendor = settings.usbVendorId;
    choice.setup.findUsbPrinter = [vendor] { return FindSystemUsbPrinter(vendor); };
    return choice;
}

PortChoice Refuse(std::string error, bool usage)
{
    PortChoice choice;
    choice.error = std::move(error);
    choice.usageError = usage;
    return choice;
}

}  // namespace

PortChoice ResolvePort(const std::string& port, const Settings& settings)
{
    if (port.rfind("file:", 0) == 0) {
        const std::filesystem::path path = port.substr(5);
        if (path.empty())
            return Refuse("--port file: needs a file name, as in file:out.bin", true);
        // A file takes no line settings and never waits, as a parallel port.
        PortChoice choice;
        choice.setup.makeDevice = [path] { return std::make_unique<FileDevice>(path); };
        choice.setup.portIndex = [] { return kPortIndexLpt1; };
        return choice;
    }

    // The window's own names, "COM3 115200" included.
    std::string name = Upper(port);
    if (const auto blank = name.find(' '); blank != std::string::npos && name.substr(blank + 1) == "115200")
        name = name.substr(0, blank);
    if (name == "USB")
        return SystemPort(settings, kPortIndexUsb, settings.ports);
    if (name == "LPT1")
        return SystemPort(settings, kPortIndexLpt1, settings.ports);
    if (name.size() == 4 && name.rfind("COM", 0) == 0 && name[3] >= '1' && name[3] <= '8')
        return SystemPort(settings, name[3] - '0', settings.ports);

    if (port.find('/') == std::string::npos && port.find('\\') == std::string::npos)
        return Refuse("unknown port \"" + port + "\": use USB, LPT1, COM1 to COM8, a device path or file:PATH", true);

    // A device given by path keeps the rules of its kind: a terminal is a
    // serial port, a printer node a parallel or USB printer. Windows device
    // names ("\\.\COM12") are no files, so the kind is asked first.
    const DeviceKind kind = ClassifyDevicePath(port);
    std::error_code ec;
    if (kind == DeviceKind::Unknown && !std::filesystem::exists(port, ec))
        return Refuse(port + ": no such device", false);
    if (kind == DeviceKind::Unknown && std::filesystem::is_directory(port, ec))
        return Refuse(port + " is a folder, not a device", false);

    auto ports = settings.ports;
    switch (kind) {
    case DeviceKind::Serial:
        ports["COM1"] = port;
        return SystemPort(settings, 1, ports);
    case DeviceKind::Parallel:
        ports["LPT1"] = port;
        return SystemPort(settings, kPortIndexLpt1, ports);
    case DeviceKind::UsbPrinter: {
        PortChoice choice = SystemPort(settings, kPortIndexUsb, ports);
        choice.setup.findUsbPrinter = [port] { return port; };
        return choice;
    }
    case DeviceKind::Unknown:
        break;
    }
    return Refuse(port + " is not a serial port or a printer; to write the stream into a file use --port file:" + port,
                  false);
}

}  // namespace quav::cli
