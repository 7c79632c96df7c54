/*
 * Owns libudev references through unique_ptr, with one deleter whose overloads pick the matching
 * unref. Wrap only a reference the caller owns: a borrowed parent device would be released twice.
 * SysAttr returns a copy, independent of the device's lifetime.
 */
#pragma once

#include <memory>
#include <string>

#include <libudev.h>

namespace quav::linux_udev {

struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

using Udev = std::unique_ptr<udev, UdevUnref>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, UdevUnref>;
using UdevDevice = std::unique_ptr<udev_device, UdevUnref>;

// A text attribute of a device; empty when it is missing.
inline std::string SysAttr(udev_device* device, const char* name)
{
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? value : "";
}

}  // namespace quav::linux_udev
