#include "discovery/linux/node_device.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace quav::linux_udev {
namespace {

// The path and every link it leads through, in order, each as written out
// in full. Followed by hand, as ResolveDevicePath does: the C library's
// realpath is not safe under every interposer of path functions.
std::vector<std::filesystem::path> LinkChain(const std::string& path)
{
    std::vector<std::filesystem::path> chain{path};
    for (int hops = 0; hops < 40; ++hops) {
        const std::filesystem::path& current = chain.back();
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return chain;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0)
            return chain;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        chain.push_back((next.is_absolute() ? next : current.parent_path() / next).lexically_normal());
    }
    return {path};  // a loop: no node behind it
}

// A hop that is the node: the node itself, or the node under a root of its
// own (a test's fake /dev, whose links are absolute paths into it).
bool IsNode(const std::string& hop, const std::string& devnode)
{
    return hop.size() >= devnode.size() && hop.compare(hop.size() - devnode.size(), devnode.size(), devnode) == 0 &&
           (hop.size() == devnode.size() || devnode.front() == '/');
}

}  // namespace

std::string ResolveDevicePath(const std::string& path)
{
    // Device links only ever need their last component followed
    // (/dev/serial/by-id/... -> ../../ttyUSB0).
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
    // A node's own name is its entry's name (ttyS0, usb/lp0 as lp0): each
    // hop of the way is asked for by name, and an entry is kept only if its
    // node is that hop.
    for (const std::filesystem::path& hop : LinkChain(path)) {
        const std::string name = hop.filename().string();
        if (name.empty())
            continue;
        for (const char* subsystem : {"tty", "usbmisc", "printer"}) {
            UdevDevice device{udev_device_new_from_subsystem_sysname(u, subsystem, name.c_str())};
            const char* devnode = device ? udev_device_get_devnode(device.get()) : nullptr;
            if (devnode && IsNode(hop.string(), devnode))
                return device;
        }
    }
    return nullptr;
}

}  // namespace quav::linux_udev
