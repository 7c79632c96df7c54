#pragma once

#include <string>

namespace quav {

// What kind of printer connection a device is.
enum class DeviceKind { Serial, Parallel, UsbPrinter, Unknown };

// What kind of printer connection a device path names, by what the system
// knows of it (a symlink is followed).
DeviceKind ClassifyDevicePath(const std::string& path);

// One text per device whatever name reaches it: on Linux the path with its
// links followed, on Windows the device name without its "\\.\" prefix,
// upper-cased. Two names reach one device when their identities are equal.
std::string DeviceIdentity(const std::string& path);

}  // namespace quav
