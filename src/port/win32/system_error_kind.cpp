#include "port/win32/system_error_kind.h"

#include <windows.h>

#include "discovery/port_number.h"

namespace quav {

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
