#include <cerrno>

#include "port/os_device.h"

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
        return DeviceError::Missing;
    case EBUSY:
    case EWOULDBLOCK:
        return DeviceError::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
        return DeviceError::PermissionDenied;
    default:
        return DeviceError::Other;
    }
}

}  // namespace quav
