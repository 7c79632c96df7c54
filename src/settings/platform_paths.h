#pragma once

#include <filesystem>
#include <string>

namespace quav {

// Device node of serial port COMn on this system.
std::string DefaultSerialNode(int comNumber);
// Device node of the first parallel port.
std::string DefaultParallelNode();
// The user's folder for this tool's settings; empty when the user has none.
std::filesystem::path UserConfigFolder();

}  // namespace quav
