#include "settings/platform_paths.h"

#include <cstdlib>

namespace quav {

std::string DefaultSerialNode(int comNumber)
{
    return "COM" + std::to_string(comNumber);
}

std::string DefaultParallelNode()
{
    return "LPT1";
}

std::filesystem::path UserConfigFolder()
{
    // Wide: a profile folder such as C:\Users\José\AppData is lost in the
    // narrow code page.
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && *appData)
        return std::filesystem::path(appData) / "quav-download-tool";
    return std::filesystem::path("quav-download-tool");
}

}  // namespace quav
