#include "port/win32/device_names.h"

#include "discovery/port_number.h"

namespace quav {
namespace {

constexpr const char* kDeviceNamespace = "\\\\.\\";

}  // namespace

std::string WindowsDeviceName(const std::string& name)
{
    // "COM9" stays as it is and "COM10" becomes "\\.\COM10". The first test is needed because
    // PortNumberOf also accepts names that already carry the namespace, which would otherwise be
    // added twice.
    if (name.rfind(kDeviceNamespace, 0) != 0 && PortNumberOf(name, "COM") >= 10)
        return kDeviceNamespace + name;
    return name;
}

std::string MappedDeviceName(const std::map<std::string, std::string>& ports, const std::string& name)
{
    // The lookup is exact, letter case included: "com3" does not find an entry for "COM3".
    const auto it = ports.find(name);
    return it != ports.end() ? it->second : name;
}

}  // namespace quav
