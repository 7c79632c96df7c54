#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "discovery/usb_printer_rules.h"

namespace quav {

struct CodeWords {
    std::string dlFirmware = "pivrus";
    std::string changeMode = "fentowlarby";
    std::string binaryFile = "tusk";
};

// A network printer the window offers by name after its designed connections.
struct NetworkPrinter {
    std::string name;     // as the user wrote it in the settings
    std::string address;  // "tcp:HOST:PORT"
    std::string uuid{};   // the UUID it must announce, lower case; empty: not pinned
};

// Where the USB vendor id in use came from.
enum class UsbVendorSource { Default, SettingsFile, Environment, CommandLine };

struct Settings {
    // The printer maker's USB vendor id, four hexadecimal digits. A placeholder
    // until the real one is set in the settings file.
    std::string usbVendorId{kPlaceholderUsbVendorId};
    UsbVendorSource usbVendorSource = UsbVendorSource::Default;
    CodeWords codeWords;
    // Connection names the user sees ("COM1" .. "COM8", "LPT1") to device
    // nodes or network addresses ("tcp:HOST:PORT"); the network printers'
    // names are here too.
    std::map<std::string, std::string> ports;
    // The [network] printers, in the order of the file.
    std::vector<NetworkPrinter> networkPrinters;
    // Code page of font names inside the TrueType font command.
    std::string fontNameEncoding = "WINDOWS-1252";
};

// The settings file cannot be used; the text names the file and the line.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The default device node of each connection name on this system.
std::map<std::string, std::string> DefaultPortMap();

// Where the settings file lives when none is named; empty when the user has
// no home folder, which means the defaults.
std::filesystem::path DefaultSettingsPath();

// A settings file is a few lines; anything this large is not one.
inline constexpr std::size_t kLargestSettingsFile = 1024 * 1024;

// Reads the file; a missing file (or an empty path) gives the defaults.
// Throws SettingsError for a file that is there but cannot be read or
// understood, is larger than kLargestSettingsFile or nested too deep.
Settings LoadSettings(const std::filesystem::path& path);

// The same for the file's text; `source` names it in messages.
Settings ParseSettings(std::string_view text, const std::string& source);
// Sets the USB vendor id for this run only. Throws SettingsError naming
// `origin` ("--usb-vendor", "QUAV_USB_VENDOR_ID") when it is not four
// hexadecimal digits.
void OverrideUsbVendorId(Settings& settings, const std::string& id, UsbVendorSource source, const std::string& origin);

// The environment variable QUAV_USB_VENDOR_ID, when it is set.
void ApplyUsbVendorEnvironment(Settings& settings);

}  // namespace quav
