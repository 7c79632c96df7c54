#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
};

// Where the USB vendor id in use came from.
enum class UsbVendorSource { Default, SettingsFile, Environment, CommandLine };

struct Settings {
    // The printer maker's USB vendor id, four hexadecimal digits. A placeholder
    // until the real one is set in the settings file.
    std::string usbVendorId = "1A2B";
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

// Where the settings file lives when none is named.
std::filesystem::path DefaultSettingsPath();

// Reads the file; a missing file gives the defaults. Throws SettingsError for
// a file that is there but cannot be read or understood.
Settings LoadSettings(const std::filesystem::path& path);

// Sets the USB vendor id for this run only. Throws SettingsError naming
// `origin` ("--usb-vendor", "QUAV_USB_VENDOR_ID") when it is not four
// hexadecimal digits.
void OverrideUsbVendorId(Settings& settings, const std::string& id, UsbVendorSource source, const std::string& origin);

// The environment variable QUAV_USB_VENDOR_ID, when it is set.
void ApplyUsbVendorEnvironment(Settings& settings);

}  // namespace quav
