#include "discovery/device_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstring>
#include <optional>

#include "discovery/linux/udev_handles.h"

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
std::optional<DeviceKind> KindFromUdev(const std::string& path, const std::string& resolved, dev_t number)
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
            if (devnode && (path == devnode || resolved == devnode))
                return KindOfUdevDevice(device.get());
        }
    }
    return std::nullopt;
}

// The path with symlinks followed; the path itself when it cannot be resolved.
std::string ResolveDevicePath(const std::string& path)
{
    // Followed by hand: the C library's realpath is not safe under every
    // interposer of path functions, and device links only ever need their
    // last component followed (/dev/serial/by-id/... -> ../../ttyUSB0).
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current.lexically_normal().string();
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0)
            return path;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return path;
}

}  // namespace

std::string DeviceIdentity(const std::string& path)
{
    return ResolveDevicePath(path);
}

DeviceKind ClassifyDevicePath(const std::string& path)
{
    // The device number comes from the path as given (stat follows links);
    // the resolved path only helps to find the node by name.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return DeviceKind::Unknown;

    const std::string resolved = ResolveDevicePath(path);
    if (const auto kind = KindFromUdev(path, resolved, st.st_rdev))
        return *kind;

    const unsigned maj = major(st.st_rdev);
    if (maj == kUsbMiscMajor && minor(st.st_rdev) < kUsbPrinterMinors)
        return DeviceKind::UsbPrinter;
    if (maj == kParallelPrinterMajor)
        return DeviceKind::Parallel;

    // Nodes the device database does not list (pseudo-terminals, adapters
    // made by other programs): a terminal is whatever answers as one. Opening
    // with O_NOCTTY and O_NONBLOCK leaves the line and its settings alone.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DeviceKind::Unknown;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal ? DeviceKind::Serial : DeviceKind::Unknown;
}

}  // namespace quav
