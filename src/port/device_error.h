#pragma once

namespace quav {

// What the system says of a device, as far as it tells: the kind of the last
// failed operation, and what a brief probe found, so that a caller can say
// "busy" or "permission denied" without parsing text. Ok and Failed are the
// probe's words for None and Other. NotReady: nothing takes data there yet (a
// FIFO without its reader); the same open may succeed later.
enum class DeviceError { None, Missing, Busy, PermissionDenied, NotAPort, NotReady, Other, Ok = None, Failed = Other };

// "ok", "missing", "busy", "permission denied", "not a port", "not ready", "failed".
const char* DeviceErrorName(DeviceError error);

// The kind of a C library error number (errno); EIO at an open means that
// nothing answers at the node (a serial port without its chip).
DeviceError DeviceErrorFromErrno(int error);

}  // namespace quav
