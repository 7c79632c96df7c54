#include "port/port_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "discovery/device_path.h"
#include "port/linux/device_failure_text.h"

namespace quav {

PortProbe ProbeSystemPort(const std::string& node)
{
    if (node.empty())
        return {PortState::Missing, "no device node is set"};
    // A FIFO's reader would take an open and close for a whole, empty
    // stream; a send waits for its reader, so it is left alone.
    struct stat st {};
    if (::stat(node.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return {PortState::NotReady, node + ": a FIFO, not opened to ask; a send waits for its reader"};
    // Opened without blocking and closed again at once; no line setting is
    // read or made, so a printer on the line sees nothing of it.
    const int fd = ::open(node.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {DeviceErrorFromErrno(error), OpenFailureText(node, error, ClassifyDevicePath(node))};
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked)
        return {PortState::Busy, BusyText(node)};
    return {PortState::Ok, node};
}

PortProbe ProbeFilePort(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return ProbeSystemPort(path);  // opened with neither O_CREAT nor O_TRUNC
    if (const int error = errno; error != ENOENT)
        return {DeviceErrorFromErrno(error), path + ": " + std::strerror(error)};
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        return {DeviceErrorFromErrno(error),
                path + ": no file can be made in " + folder + ": " + std::strerror(error)};
    }
    return {PortState::Ok, path};
}

}  // namespace quav
