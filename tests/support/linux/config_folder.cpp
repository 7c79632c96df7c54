/*
 * Sets XDG_CONFIG_HOME, replacing any earlier value; programs started afterwards inherit it.
 */
#include "config_folder.h"

#include <cstdlib>

namespace quav::testing {

void UseConfigFolder(const std::filesystem::path& folder)
{
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

}  // namespace quav::testing
