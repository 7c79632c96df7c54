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

// Every device an enumeration lists once `match` has set its filters; each is
// handed to `visit` and released after it. Nothing when udev cannot list.
template <typename Match, typename Visit>
void ForEachDevice(udev* u, Match&& match, Visit&& visit)
{
    UdevEnumerate e(u ? udev_enumerate_new(u) : nullptr);
    if (!e)
        return;
    match(e.get());
    udev_enumerate_scan_devices(e.get());
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        UdevDevice device(udev_device_new_from_syspath(u, udev_list_entry_get_name(entry)));
        if (device)
            visit(device.get());
    }
}

}  // namespace quav::linux_udev
