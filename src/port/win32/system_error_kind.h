#pragma once

#include <string>

#include "port/device_error.h"

namespace quav {

// The kind of a Windows error code met opening or using `device`.
DeviceError DeviceErrorOfSystemError(unsigned long error, const std::string& device);

}  // namespace quav
