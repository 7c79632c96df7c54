#include "discovery/device_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "discovery/linux/node_device.h"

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

}  // namespace

std::string DeviceIdentity(const std::string& path)
{
    return ResolveDevicePath(path);
}

DeviceKind ClassifyDevicePath(const std::string& path)
{
    // The device number comes from the path as given (stat follows links).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return DeviceKind::Unknown;

    Udev u(udev_new());
    if (UdevDevice device = NodeDevice(u.get(), path))
        return KindOfUdevDevice(device.get());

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
