#include "text/open_file.h"

#include <string>

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));  // "rb", "wb": ASCII
    return _wfopen(path.c_str(), wideMode.c_str());
}

}  // namespace quav
