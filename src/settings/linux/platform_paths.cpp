#include "settings/platform_paths.h"

#include <cstdlib>

namespace quav {

std::string DefaultSerialNode(int comNumber)
{
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string DefaultParallelNode()
{
    return "/dev/lp0";
}

std::filesystem::path UserConfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "quav-download-tool";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "quav-download-tool";
    return std::filesystem::path(".config") / "quav-download-tool";
}

}  // namespace quav
