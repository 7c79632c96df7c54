#include "discovery/linux/node_device.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace quav::linux_udev {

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

UdevDevice NodeDevice(udev* u, const std::string& path)
{
    struct stat st {};
    if (!u || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return nullptr;
    if (major(st.st_rdev) != 0)
        if (UdevDevice device{udev_device_new_from_devnum(u, 'c', st.st_rdev)})
            return device;
    // The node's own name is its entry's name (ttyS0, usb/lp0 as lp0), so
    // the entry is asked for by name and kept only if its node is this one.
    const std::string resolved = ResolveDevicePath(path);
    for (const std::string& given : {path, resolved}) {
        const std::string name = std::filesystem::path(given).filename().string();
        if (name.empty())
            continue;
        for (const char* subsystem : {"tty", "usbmisc", "printer"}) {
            UdevDevice device{udev_device_new_from_subsystem_sysname(u, subsystem, name.c_str())};
            const char* devnode = device ? udev_device_get_devnode(device.get()) : nullptr;
            if (devnode && (path == devnode || resolved == devnode))
                return device;
        }
    }
    return nullptr;
}

}  // namespace quav::linux_udev
