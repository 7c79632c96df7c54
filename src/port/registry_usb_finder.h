#pragma once

#include <string>

#include "registry/registry_view.h"

namespace quav {

inline constexpr const char* kUsbPrintEnumKey = "\\SYSTEM\\CurrentControlSet\\services\\usbprint\\Enum";
inline constexpr const char* kUsbPrinterClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// Walks the USB printing support's keys for the first present printer of the
// maker (vendor id, product 0001) whose port description is ours, and returns
// its device path; empty when none qualifies.
std::string FindUsbPrinterInRegistry(const RegistryView& registry, const std::string& usbVendorId);

// The system path of a printer interface from its key name and instance id.
std::string UsbDevicePathFromKey(const std::string& interfaceKeyName, const std::string& deviceInstance);

}  // namespace quav
