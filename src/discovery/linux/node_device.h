#pragma once

#include <string>

#include "discovery/linux/udev_handles.h"

namespace quav::linux_udev {

// The path with symlinks followed; the path itself when it cannot be resolved.
std::string ResolveDevicePath(const std::string& path);

// The device database's entry for the one character node a path reaches:
// by its device number, or, where the number leads nowhere (a stand-in
// node), by its name in the subsystems a printer connection can be in.
// Looked up directly, never by listing a subsystem; null when there is none.
UdevDevice NodeDevice(udev* u, const std::string& path);

}  // namespace quav::linux_udev
