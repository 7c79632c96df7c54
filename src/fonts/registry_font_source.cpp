/*
 * Reads installed fonts from the registry, the machine's key first and then the user's. Open
 * acquires the readers, and Values drains and releases them, so each Values call needs a fresh
 * Open. PathOf and WhereLooked need no reader: they work from the value, the fonts folder and the
 * key path Open noted.
 */
#include "fonts/registry_font_source.h"

#include <algorithm>

#include "text/utf8_path.h"

namespace quav {
namespace {

// A reader on the first font key path that opens in `registry`, or nullptr.
std::unique_ptr<RegistryReader> OpenFontKey(const RegistryView& registry, const char** opened = nullptr)
{
    // One reader tries the paths in order. `opened` is written only on success, so the caller
    // clears it beforehand.
    auto reader = registry.NewReader();
    for (const char* path : RegistryFontSource::kFontKeyPaths) {
        if (reader->OpenKey(path)) {
            if (opened)
                *opened = path;
            return reader;
        }
    }
    return nullptr;
}

void ReadValues(RegistryReader& reader, FontKey key, std::vector<FontValue>& values)
{
    for (std::string& name : reader.ValueNames()) {
        // The data must be read before the next line moves the name away.
        std::string file = reader.ReadString(name);  // a non-text value raises, naming it
        values.push_back({std::move(name), std::move(file), key});
    }
}

std::filesystem::path PathFromUtf8Text(const std::string& text)
{
    // The registry's texts reach us as UTF-8; a plain string would be read in
    // the system's ANSI code page on Windows.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

RegistryFontSource::RegistryFontSource(const RegistryView& machine, std::filesystem::path fontsFolder,
                                       const RegistryView* user) :
    machine_(machine), user_(user), fontsFolder_(std::move(fontsFolder))
{}

bool RegistryFontSource::Open()
{
    // Cleared first so that a failed Open leaves WhereLooked with an empty answer instead of the
    // previous key.
    openedKey_ = nullptr;
    machineReader_ = OpenFontKey(machine_, &openedKey_);
    // The user's key is tried only once the machine's has opened, and its absence does not change
    // the result.
    userReader_ = machineReader_ && user_ ? OpenFontKey(*user_) : nullptr;
    return machineReader_ != nullptr;
}

std::vector<FontValue> RegistryFontSource::Values()
{
    std::vector<FontValue> values;
    if (machineReader_)
        ReadValues(*machineReader_, FontKey::Machine, values);
    // Marks where the machine's values end, so a user's font is compared with those alone and not
    // with user fonts already appended.
    const std::size_t machineCount = values.size();
    if (userReader_) {
        std::vector<FontValue> userValues;
        ReadValues(*userReader_, FontKey::User, userValues);
        for (FontValue& value : userValues) {
            // Worked out anew on each pass, because push_back may reallocate and invalidate
            // iterators.
            const auto machineEnd = values.begin() + static_cast<std::ptrdiff_t>(machineCount);
            if (std::none_of(values.begin(), machineEnd,
                             [&](const FontValue& machine) { return SameFontName(machine.name, value.name); }))
                values.push_back(std::move(value));
        }
    }
    machineReader_.reset();
    userReader_.reset();
    return values;
}

std::filesystem::path RegistryFontSource::PathOf(const FontValue& value) const
{
    // A user's "C:\Fonts\a.ttf" is taken as it stands, while "a.ttf" is joined to the fonts
    // folder. A machine value is joined in either case.
    if (value.key == FontKey::User && IsFullWindowsPath(value.file))
        return PathFromUtf8Text(value.file);
    return fontsFolder_ / PathFromUtf8Text(value.file);
}

std::string RegistryFontSource::WhereLooked() const
{
    if (!openedKey_)
        return {};
    std::string where = std::string("the registry key HKEY_LOCAL_MACHINE") + openedKey_ + " (font files in " +
                        Utf8Path(fontsFolder_) + ")";
    if (user_)
        where += std::string(" and the current user's HKEY_CURRENT_USER") + kFontKeyPaths[0];
    return where;
}

}  // namespace quav
