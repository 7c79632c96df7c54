#include "text/open_file.h"

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

}  // namespace quav
