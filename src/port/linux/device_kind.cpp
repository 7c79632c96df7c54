#include "port/linux/device_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "port/linux/udev_handles.h"

namespace quav {
namespace {

using namespace linux_udev;

constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMiscMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;  // usblp's share of the usbmisc minors

DeviceKind KindOfUdevDevice(udev_device* device)
{
    const char* subsystem = udev_device_get_subsystem(device);
    const char* sysname = udev_device_get_sysname(device);
    if (!subsystem)
        return DeviceKind::Unknown;
    if (std::strcmp(subsystem, "tty") == 0)
        return DeviceKind::Serial;
    if (std::strcmp(subsystem, "usbmisc") == 0 && sysname && std::strncmp(sysname, "lp", 2) == 0)
        return DeviceKind::UsbPrinter;
    if (std::strcmp(subsystem, "printer") == 0)
        return DeviceKind::Parallel;
    return DeviceKind::Unknown;
}

// What the system's device database says of the node: by its device number,
// or, where the number leads nowhere (a stand-in node), by its name.
std::optional<DeviceKind> KindFromUdev(const std::string& node, dev_t number)
{
    Udev u(udev_new());
    if (!u)
        return std::nullopt;
    if (major(number) != 0) {
        UdevDevice device(udev_device_new_from_devnum(u.get(), 'c', number));
        if (device)
            return KindOfUdevDevice(device.get());
    }
    for (const char* subsystem : {"tty", "usbmisc", "printer"}) {
        UdevEnumerate e(udev_enumerate_new(u.get()));
        if (!e)
            return std::nullopt;
        udev_enumerate_add_match_subsystem(e.get(), subsystem);
        udev_enumerate_scan_devices(e.get());
        for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry;
             entry = udev_list_entry_get_next(entry)) {
            UdevDevice device(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
            const char* devnode = device ? udev_device_get_devnode(device.get()) : nullptr;
            if (devnode && node == devnode)
                return KindOfUdevDevice(device.get());
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ResolveDevicePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

DeviceKind ClassifyDevicePath(const std::string& path)
{
    const std::string node = ResolveDevicePath(path);
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return DeviceKind::Unknown;

    if (const auto kind = KindFromUdev(node, st.st_rdev))
        return *kind;

    const unsigned maj = major(st.st_rdev);
    if (maj == kUsbMiscMajor && minor(st.st_rdev) < kUsbPrinterMinors)
        return DeviceKind::UsbPrinter;
    if (maj == kParallelPrinterMajor)
        return DeviceKind::Parallel;

    // Nodes the device database does not list (pseudo-terminals, adapters
    // made by other programs): a terminal is whatever answers as one. Opening
    // with O_NOCTTY and O_NONBLOCK leaves the line and its settings alone.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DeviceKind::Unknown;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal ? DeviceKind::Serial : DeviceKind::Unknown;
}

}  // namespace quav
