#include "config_folder.h"

#include <cstdlib>

namespace quav::testing {

void UseConfigFolder(const std::filesystem::path& folder)
{
    _putenv_s("APPDATA", folder.string().c_str());
}

}  // namespace quav::testing
