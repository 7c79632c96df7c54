#include "text/open_file.h"

#include <string>

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    // "e": O_CLOEXEC.
    return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

}  // namespace quav
