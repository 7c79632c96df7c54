#pragma once

#include <map>
#include <string>

namespace quav {

// The name CreateFileA is given for a device: serial ports above COM9 are
// reachable only through the device namespace ("\\.\COM12"); every other
// name is passed as it stands.
std::string WindowsDeviceName(const std::string& name);

// The device a connection name ("COM3", "LPT1") is mapped to in the settings;
// any other name (a USB printer path, "\\.\COM12") is the device itself.
std::string MappedDeviceName(const std::map<std::string, std::string>& ports, const std::string& name);

}  // namespace quav
