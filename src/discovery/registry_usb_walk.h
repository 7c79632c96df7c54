#pragma once

#include <string>
#include <vector>

#include "discovery/usb_printer_choice.h"
#include "registry/registry_view.h"

namespace quav {

inline constexpr const char* kUsbPrintEnumKey = "\\SYSTEM\\CurrentControlSet\\services\\usbprint\\Enum";
inline constexpr const char* kUsbPrinterClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The printers the USB printing support serves now: each interface key of the
// printer class whose instance is in the driver's list of present printers, in
// the registry's listing order, with its ids from the key name and its port
// description (none when the key has no "Device Parameters"). A value of the
// wrong type raises RegistryReadError.
std::vector<UsbPrinterCandidate> CollectUsbPrintersInRegistry(const RegistryView& registry);

// The device path of the printer the USB connection opens, and whether it is
// a USB device's ("\\?\USB#..."); empty when none qualifies. A value of the
// wrong type raises RegistryReadError.
FoundUsbPrinter FindUsbPrinterInRegistry(const RegistryView& registry, const std::string& usbVendorId);

// Every present printer with its verdict; a registry that cannot be read is
// one entry saying so.
std::vector<UsbPrinterListing> ListUsbPrintersInRegistry(const RegistryView& registry, const std::string& usbVendorId);

// The system path of a printer interface from its key name and instance id.
std::string UsbDevicePathFromKey(const std::string& interfaceKeyName, const std::string& deviceInstance);

}  // namespace quav
