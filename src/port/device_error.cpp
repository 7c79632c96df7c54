/*
 * Sorts errno values into the few kinds that callers tell apart, and gives each kind its fixed
 * text.
 */
#include "port/device_error.h"

#include <cerrno>

namespace quav {

DeviceError DeviceErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return DeviceError::None;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:
        return DeviceError::Missing;
    case EBUSY:
    // A non-blocking flock reports a lock held by another opener with this value.
    case EWOULDBLOCK:
        return DeviceError::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
        return DeviceError::PermissionDenied;
    // NotAPort and NotReady do not come from here; the devices decide those themselves, as ENODEV
    // and ENXIO alone read as Missing.
    default:
        return DeviceError::Other;
    }
}

const char* DeviceErrorName(DeviceError error)
{
    switch (error) {
    case DeviceError::None:
        return "ok";
    case DeviceError::Missing:
        return "missing";
    case DeviceError::Busy:
        return "busy";
    case DeviceError::PermissionDenied:
        return "permission denied";
    case DeviceError::NotAPort:
        return "not a port";
    case DeviceError::NotReady:
        return "not ready";
    case DeviceError::Other:
        break;
    }
    return "failed";
}

}  // namespace quav
