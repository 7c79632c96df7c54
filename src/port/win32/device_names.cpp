/*
 * Reads port numbers out of device names, and uses them to form the name to open and to classify a
 * refused access. PortNumberOf carries both: its 0 means "not a port name", so the callers need
 * only compare the number.
 */
#include "port/win32/device_names.h"

#include <windows.h>

#include <cctype>

namespace quav {
namespace {

constexpr const char* kDeviceNamespace = "\\\\.\\";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

int PortNumberOf(const std::string& name, const char* prefix)
{
    std::string rest = name;
    if (rest.rfind(kDeviceNamespace, 0) == 0)
        rest = rest.substr(4);
    const std::string head = prefix;
    // One to three digits may follow the prefix, so the number stays at most 999 and cannot
    // overflow. "COM" and "COM1234" both give 0.
    if (!StartsWithNoCase(rest, head) || rest.size() == head.size() || rest.size() > head.size() + 3)
        return 0;
    int number = 0;
    for (std::size_t i = head.size(); i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return 0;
        number = number * 10 + (rest[i] - '0');
    }
    return number;
}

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

// The device name matters only for a denied access: on "COM3" that is Busy, on a USB printer path
// PermissionDenied.
DeviceError DeviceErrorOfSystemError(unsigned long error, const std::string& device)
{
    switch (error) {
    case ERROR_SUCCESS:
        return DeviceError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return DeviceError::Missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return DeviceError::Busy;
    case ERROR_ACCESS_DENIED:
        // A serial or parallel port that another program holds answers so.
        return PortNumberOf(device, "COM") > 0 || PortNumberOf(device, "LPT") > 0 ? DeviceError::Busy
                                                                                  : DeviceError::PermissionDenied;
    default:
        return DeviceError::Other;
    }
}

}  // namespace quav
