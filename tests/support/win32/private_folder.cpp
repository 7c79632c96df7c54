#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>

#include "temp_dir.h"

namespace quav::testing {

std::filesystem::path MakePrivateFolder()
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            base / ("quav-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random()));
        // Made by us alone: creation fails when the name is taken.
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    std::abort();
}

}  // namespace quav::testing
