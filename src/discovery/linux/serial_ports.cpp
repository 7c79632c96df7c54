#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "discovery/linux/node_device.h"
#include "discovery/serial_ports.h"

namespace quav {

using namespace linux_udev;

namespace {

constexpr std::string_view kById = "/dev/serial/by-id/";

// The bus the port hangs on, from its nearest ancestor on one: consoles,
// pseudo-terminals and other virtual terminals have none and are no ports.
std::string BusOf(udev_device* tty)
{
    static constexpr std::array<std::string_view, 5> kBuses{"usb", "pci", "platform", "pnp", "amba"};
    for (udev_device* d = udev_device_get_parent(tty); d; d = udev_device_get_parent(d)) {
        const char* subsystem = udev_device_get_subsystem(d);
        if (subsystem && std::find(kBuses.begin(), kBuses.end(), subsystem) != kBuses.end())
            return subsystem;
    }
    return {};
}

// Where a link leads, one step, with "x/../" folded away: the links in
// /dev/serial/by-id are relative ("../../ttyUSB0"). realpath is no help
// under a test's fake /dev, where they are absolute paths into its folder.
std::string LinkTarget(const std::string& link)
{
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    std::string path(target, static_cast<std::size_t>(n));
    if (path.front() != '/')
        path = link.substr(0, link.rfind('/') + 1) + path;
    std::string folded;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            const std::size_t cut = folded.rfind('/');
            folded.erase(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            folded += "/" + part;
        }
        start = end + 1;
    }
    return folded;
}

bool LeadsTo(const std::string& link, const std::string& devnode)
{
    const std::string target = LinkTarget(link);
    return target.size() >= devnode.size() &&
           target.compare(target.size() - devnode.size(), devnode.size(), devnode) == 0;
}

// The stable name the device database gives the port, which stays the same
// when adapters are plugged in another order.
std::string StablePath(udev_device* tty, const std::string& devnode)
{
    for (udev_list_entry* link = udev_device_get_devlinks_list_entry(tty); link;
         link = udev_list_entry_get_next(link)) {
        const std::string path = udev_list_entry_get_name(link);
        if (path.rfind(kById, 0) == 0)
            return path;
    }
    // Without the database's links, the folder itself says the same.
    std::string found;
    if (DIR* dir = ::opendir(std::string(kById).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string path = std::string(kById) + entry->d_name;
            if (entry->d_name[0] != '.' && LeadsTo(path, devnode) && (found.empty() || path < found))
                found = path;
        }
        ::closedir(dir);
    }
    return found;
}

// The port a tty entry is, as the list shows it; none for a terminal that
// is no port.
std::optional<SerialPortInfo> PortOf(udev_device* tty)
{
    const char* devnode = udev_device_get_devnode(tty);
    if (!devnode)
        return std::nullopt;
    SerialPortInfo port;
    port.bus = BusOf(tty);
    // The 8250 driver makes a node for every port it could drive; one
    // without a UART behind it says so in its type.
    if (port.bus.empty() || SysAttr(tty, "type") == "0")
        return std::nullopt;
    port.name = udev_device_get_sysname(tty);
    port.systemNode = devnode;
    port.node = StablePath(tty, port.systemNode);
    if (port.node.empty())
        port.node = port.systemNode;
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    port.vendorId = SysAttr(usb, "idVendor");
    port.productId = SysAttr(usb, "idProduct");
    port.product = SysAttr(usb, "product");
    port.serial = SysAttr(usb, "serial");
    return port;
}

}  // namespace

std::vector<SerialPortInfo> ListSystemSerialPorts()
{
    std::vector<SerialPortInfo> ports;
    Udev u(udev_new());
    ForEachDevice(
        u.get(), [](udev_enumerate* e) { udev_enumerate_add_match_subsystem(e, "tty"); },
        [&](udev_device* tty) {
            if (std::optional<SerialPortInfo> port = PortOf(tty))
                ports.push_back(std::move(*port));
        });
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return NaturalLess(a.name, b.name); });
    return ports;
}

std::optional<SerialPortInfo> SystemSerialPortAt(const std::string& path)
{
    Udev u(udev_new());
    const UdevDevice device = NodeDevice(u.get(), path);
    const char* subsystem = device ? udev_device_get_subsystem(device.get()) : nullptr;
    if (!subsystem || std::strcmp(subsystem, "tty") != 0)
        return std::nullopt;
    return PortOf(device.get());
}

}  // namespace quav
