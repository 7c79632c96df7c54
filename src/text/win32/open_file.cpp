#include "text/open_file.h"

#include <string>

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    // "rb", "wb": ASCII. "N": not inherited by programs this one starts.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    wideMode += L'N';
    return _wfopen(path.c_str(), wideMode.c_str());
}

bool MayFollowFinalLink(const std::filesystem::path&)
{
    // Windows lets only privileged users make links; its folders have no
    // sticky rule to keep.
    return true;
}

std::FILE* CreateFileForWriting(const std::filesystem::path& path)
{
    return OpenFile(path, "wb");
}

}  // namespace quav
