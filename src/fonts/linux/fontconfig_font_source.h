#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fonts/font_list.h"

struct _FcConfig;

namespace quav {

// The TrueType font files fontconfig knows, one value per file, named the way
// the Windows font key names them ("DejaVu Sans Bold (TrueType)"); the data is
// the file's base name. Collections and CFF-flavoured fonts are left out.
class FontconfigFontSource : public FontSource {
public:
    FontconfigFontSource();
    ~FontconfigFontSource() override;
    bool Open() override;
    std::vector<FontValue> Values() override;
    std::filesystem::path PathOf(const FontValue& value) const override;
    std::string WhereLooked() const override;
    std::string WhyNotOpened() const override;

private:
    struct ConfigDeleter {
        void operator()(_FcConfig* config) const;
    };
    std::unique_ptr<_FcConfig, ConfigDeleter> config_;
    std::map<std::string, std::filesystem::path> paths_;  // by value name
    std::vector<std::string> folders_;                    // the configuration's font folders
    std::string failure_;                                 // why the library cannot be had
};

// A font's display name from what fontconfig says of it: the full name, or
// the family followed by the style unless the style is a regular one; then
// " (TrueType)". Empty when fontconfig names neither.
std::string FontKeyValueName(const std::string& fullName, const std::string& family, const std::string& style);

}  // namespace quav
