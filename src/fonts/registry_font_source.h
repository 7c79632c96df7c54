#pragma once

#include <filesystem>
#include <memory>

#include "fonts/font_list.h"
#include "registry/registry_view.h"

namespace quav {

// The installed-fonts keys of a registry. Of the machine's tree the first of
// the two key paths that opens is read, each value naming a file in the fonts
// folder. A user's tree, when given, holds the fonts installed for that user
// alone, their values mostly full paths; it is read after the machine's, and
// a name both hold is the machine's.
class RegistryFontSource : public FontSource {
public:
    static constexpr const char* kFontKeyPaths[] = {
        "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts",
    };

    RegistryFontSource(const RegistryView& machine, std::filesystem::path fontsFolder,
                       const RegistryView* user = nullptr);

    // False when the machine's key cannot be opened; a user without fonts of
    // their own has no key, which is no failure.
    bool Open() override;
    std::vector<FontValue> Values() override;
    std::filesystem::path PathOf(const FontValue& value) const override;
    std::string WhereLooked() const override;

private:
    const RegistryView& machine_;
    const RegistryView* user_;
    std::filesystem::path fontsFolder_;
    std::unique_ptr<RegistryReader> machineReader_;
    std::unique_ptr<RegistryReader> userReader_;
    const char* openedKey_ = nullptr;  // the machine's key path that opened
};

}  // namespace quav
