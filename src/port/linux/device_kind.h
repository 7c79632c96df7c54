#pragma once

#include <string>

#include "port/system_port.h"

namespace quav {

// The path with symlinks followed; the path itself when it cannot be resolved.
std::string ResolveDevicePath(const std::string& path);

}  // namespace quav
