#pragma once

#include <map>
#include <memory>
#include <string>

#include "port/network_address.h"
#include "port/os_device.h"
#include "port/usb_printer_choice.h"

namespace quav {

// The device of this operating system; `ports` maps the connection names
// ("COM1" .. "COM8", "LPT1") to the system's device nodes or to network
// printers ("tcp:HOST:PORT"), which are reached with the given time-outs.
std::unique_ptr<OsDevice> MakeSystemDevice(const std::map<std::string, std::string>& ports,
                                           NetworkTimeouts network = {});

// What kind of printer connection a device path names, by what the system
// knows of it (a symlink is followed).
DeviceKind ClassifyDevicePath(const std::string& path);

// One text per device whatever name reaches it: on Linux the path with its
// links followed, on Windows the device name without its "\\.\" prefix,
// upper-cased. Two names reach one device when their identities are equal.
std::string DeviceIdentity(const std::string& path);

// The first present printer of the maker, found the way this system lists
// USB printers; its node is empty when there is none.
FoundUsbPrinter FindSystemUsbPrinter(const std::string& usbVendorId);

}  // namespace quav
