#include "fonts/registry_font_source.h"

#include "text/utf8_path.h"

namespace quav {

RegistryFontSource::RegistryFontSource(const RegistryView& registry, std::filesystem::path fontsFolder) :
    registry_(registry), fontsFolder_(std::move(fontsFolder))
{}

bool RegistryFontSource::Open()
{
    reader_ = registry_.NewReader();
    for (const char* path : kFontKeyPaths) {
        if (reader_->OpenKey(path)) {
            openedKey_ = path;
            return true;
        }
    }
    reader_.reset();
    openedKey_ = nullptr;
    return false;
}

std::string RegistryFontSource::WhereLooked() const
{
    if (!openedKey_)
        return {};
    return std::string("the registry key HKEY_LOCAL_MACHINE") + openedKey_ + " (font files in " +
           Utf8Path(fontsFolder_) + ")";
}

std::vector<FontValue> RegistryFontSource::Values()
{
    std::vector<FontValue> values;
    if (!reader_)
        return values;
    for (std::string& name : reader_->ValueNames()) {
        std::string file = reader_->ReadString(name);  // a non-text value raises, naming it
        values.push_back({std::move(name), std::move(file)});
    }
    reader_.reset();
    return values;
}

std::filesystem::path RegistryFontSource::PathOf(const FontValue& value) const
{
    // The registry's texts reach us as UTF-8; a plain string would be read in
    // the system's ANSI code page on Windows.
    return fontsFolder_ / std::filesystem::path(std::u8string(value.file.begin(), value.file.end()));
}

}  // namespace quav
