/*
 * Makes the folder with mkdtemp, which fills in the X's in place and grants only the owner access.
 */
#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace quav::testing {

std::filesystem::path MakePrivateFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quav-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

}  // namespace quav::testing
