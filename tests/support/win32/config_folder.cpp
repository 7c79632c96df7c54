#include "config_folder.h"

#include <cstdlib>

namespace quav::testing {

void UseConfigFolder(const std::filesystem::path& folder)
{
    // Wide: a folder such as C:\Users\José would not survive the narrow code page.
    _wputenv_s(L"APPDATA", folder.c_str());
}

}  // namespace quav::testing
