#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "discovery/usb_printer_choice.h"
#include "settings/settings.h"

namespace quav {

// How a person can set the USB vendor id for one run from where they are.
enum class VendorOverrideHint { CommandLine, Environment };

// Where a person finds a connected printer's vendor id on this system.
const char* WhereToFindUsbVendorId();

// True while the vendor id in use is the placeholder that ships in the
// settings, not one a person chose.
bool UsesPlaceholderUsbVendor(const Settings& settings);

// What to do while the vendor id is the placeholder: the file and key to
// set, and how to try an id for one run; empty once a real id is set.
std::string PlaceholderVendorText(const Settings& settings, const std::filesystem::path& settingsFile,
                                  VendorOverrideHint hint);

// Why the USB connection found no printer, after the port said it found
// none: what USB takes, the placeholder if it is one, and every USB printer
// present with why it was not taken, its verdict's code first.
std::string ExplainNoUsbPrinter(const Settings& settings, const std::filesystem::path& settingsFile,
                                const std::vector<UsbPrinterListing>& present, VendorOverrideHint hint);

}  // namespace quav
