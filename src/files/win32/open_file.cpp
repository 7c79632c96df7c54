/*
 * Opens files on Windows by wide path; mode "rb" becomes L"rbN", where N stops handle inheritance.
 */
#include "files/open_file.h"

#include <string>

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    std::wstring wideMode;
    for (const char* c = mode; *c; ++c)
        wideMode += static_cast<wchar_t>(*c);
    return _wfopen(path.c_str(), (wideMode + L"N").c_str());
}

}  // namespace quav
