/*
 * Words a failed open or write on a device node for the user, starting from the errno value. An
 * open that was denied also names a group to join, taken from the node or guessed from its kind.
 */
#include "port/linux/device_failure_text.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

namespace quav {

std::string GroupToJoin(const std::string& node, DeviceKind kind)
{
    struct stat st {};
    // Group 0 is passed over, so such a node gets the usual group of its kind, as does one that
    // stat cannot read or whose group id has no entry.
    if (::stat(node.c_str(), &st) == 0 && st.st_gid != 0) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            return g->gr_name;
    }
    switch (kind) {
    case DeviceKind::Serial:
        return "dialout";
    case DeviceKind::Parallel:
    case DeviceKind::UsbPrinter:
        return "lp";
    case DeviceKind::Unknown:
        break;
    }
    return {};
}

std::string BusyText(const std::string& node)
{
    return node + " is busy: another program is sending to it";
}

std::string OpenFailureText(const std::string& node, int error, DeviceKind kind)
{
    if (error == EBUSY || error == EWOULDBLOCK)
        return BusyText(node);
    if (error == ENOENT || error == ENOTDIR)
        return node + ": no such device";
    if (error == ENODEV || error == ENXIO)
        return node + ": no device answers at this node (" + std::strerror(error) + ")";
    // EROFS stays out although DeviceErrorFromErrno counts it as permission denied: joining a
    // group does not make a read-only file system writable.
    if (error == EACCES || error == EPERM) {
        std::string text = node + ": " + std::strerror(error);
        const std::string group = GroupToJoin(node, kind);
        if (!group.empty())
            text += "; add your user to the " + group + " group";
        return text;
    }
    return node + ": " + std::strerror(error);
}

std::string WriteFailureText(const std::string& node, int error)
{
    std::string text = node + ": " + std::strerror(error);
    // The EIO that WaitWritten passes for a poll error or hang-up keeps the plain system text.
    if (error == ENODEV || error == ENXIO)
        text += " (the printer was unplugged or switched off)";
    return text;
}

}  // namespace quav
