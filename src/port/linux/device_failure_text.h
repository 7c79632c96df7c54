#pragma once

#include <string>

#include "discovery/device_path.h"

namespace quav {

// The group whose members may open the node: the node's own group where it
// has one, otherwise the usual one for its kind; empty when none is known.
std::string GroupToJoin(const std::string& node, DeviceKind kind);

// Texts for a person about a device node that failed.
std::string BusyText(const std::string& node);
std::string OpenFailureText(const std::string& node, int error, DeviceKind kind);
std::string WriteFailureText(const std::string& node, int error);

}  // namespace quav
