#pragma once

#include <filesystem>

namespace quav::testing {

// Makes the programs this test starts look for their settings below
// `folder` instead of the user's own config folder.
void UseConfigFolder(const std::filesystem::path& folder);

}  // namespace quav::testing
