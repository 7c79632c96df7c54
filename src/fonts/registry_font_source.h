#pragma once

#include <filesystem>
#include <memory>

#include "fonts/font_list.h"
#include "registry/registry_view.h"

namespace quav {

// The installed-fonts key of a registry: the first of the two key paths that
// opens is read; each value names a file in the fonts folder.
class RegistryFontSource : public FontSource {
public:
    static constexpr const char* kFontKeyPaths[] = {
        "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts",
    };

    RegistryFontSource(const RegistryView& registry, std::filesystem::path fontsFolder);

    bool Open() override;
    std::vector<FontValue> Values() override;
    std::filesystem::path PathOf(const FontValue& value) const override;
    std::string WhereLooked() const override;

private:
    const RegistryView& registry_;
    std::filesystem::path fontsFolder_;
    std::unique_ptr<RegistryReader> reader_;
    const char* openedKey_ = nullptr;
};

}  // namespace quav
