/*
 * Lists the TrueType fonts fontconfig knows as pairs of display name and file name. Open loads a
 * configuration and notes its top folders; Values uses that configuration up, filters and sorts
 * the fonts, and fills the name-to-path map that PathOf answers from. The calls therefore go Open,
 * Values, PathOf, and a second Values without a new Open returns an empty list. When the library
 * cannot be had, Open fails and keeps the reason for WhyNotOpened.
 */
#include "fonts/linux/fontconfig_font_source.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fonts/font_file_kind.h"
#include "fonts/linux/fontconfig_calls.h"

namespace quav {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    return text;
}

bool IsRegularStyle(const std::string& style)
{
    static const std::set<std::string> regular = {"regular", "book", "normal", "roman", "plain", "standard"};
    return style.empty() || regular.count(Lower(style)) > 0;
}

// The text is copied out of the pattern, so the result outlives the font set. A missing property
// gives an empty string.
std::string FirstString(const FontconfigCalls& fc, FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (fc.patternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

struct FontFile {
    std::filesystem::path path;
    std::string name;
};

}  // namespace

// Without a full name, family "DejaVu Sans" with style "Bold" gives "DejaVu Sans Bold (TrueType)",
// and with style "Book" just "DejaVu Sans (TrueType)". The suffix is needed: IsListedTrueTypeFont
// rejects a name without "TrueType".
std::string FontKeyValueName(const std::string& fullName, const std::string& family, const std::string& style)
{
    std::string face = fullName;
    if (face.empty()) {
        if (family.empty())
            return {};
        face = family;
        if (!IsRegularStyle(style))
            face += " " + style;
    }
    return face + " (TrueType)";
}

void FontconfigFontSource::ConfigDeleter::operator()(FcConfig* config) const
{
    Fontconfig().configDestroy(config);
}

FontconfigFontSource::FontconfigFontSource() = default;
FontconfigFontSource::~FontconfigFontSource() = default;

bool FontconfigFontSource::Open()
{
    // Everything from the previous fill goes first, so a failed Open leaves no old paths or
    // folders behind.
    paths_.clear();
    folders_.clear();
    config_.reset();
    const FontconfigCalls& fc = Fontconfig();
    failure_ = fc.failure;
    if (!failure_.empty())
        return false;
    // Each fill reads a fresh configuration, so fonts installed since the last
    // fill are listed. FONTCONFIG_FILE is honoured here.
    config_.reset(fc.initLoadConfigAndFonts());
    if (!config_)
        return false;
    // fontconfig lists every folder it scanned; the user wants the ones the
    // configuration names, which are those not below another one.
    std::vector<std::string> scanned;
    std::unique_ptr<FcStrList, void (*)(FcStrList*)> folders(fc.configGetFontDirs(config_.get()), fc.strListDone);
    while (const FcChar8* folder = folders ? fc.strListNext(folders.get()) : nullptr)
        scanned.emplace_back(reinterpret_cast<const char*>(folder));
    for (const std::string& folder : scanned) {
        // With "/usr/share/fonts" scanned, "/usr/share/fonts/truetype" is below it because its
        // character at index 16 is '/', while "/usr/share/fonts-extra" has '-' there and stays.
        // The strict size test keeps a folder from counting as below itself.
        const bool below = std::any_of(scanned.begin(), scanned.end(), [&](const std::string& other) {
            return folder.size() > other.size() && folder.compare(0, other.size(), other) == 0 &&
                   (other.ends_with('/') || folder[other.size()] == '/');
        });
        if (!below)
            folders_.push_back(folder);
    }
    return true;
}

std::string FontconfigFontSource::WhyNotOpened() const
{
    return failure_;
}

std::string FontconfigFontSource::WhereLooked() const
{
    if (folders_.empty())
        return "fontconfig's configuration, which names no font folder";
    std::string text = folders_.size() == 1 ? "fontconfig's font folder " : "fontconfig's font folders ";
    // Three folders read as "a, b and c".
    for (std::size_t i = 0; i < folders_.size(); ++i)
        text += (i == 0 ? "" : i + 1 == folders_.size() ? " and " : ", ") + folders_[i];
    return text;
}

std::vector<FontValue> FontconfigFontSource::Values()
{
    std::vector<FontValue> values;
    // Taking the configuration out of the member releases it on every return path.
    const auto config = std::move(config_);
    if (!config)
        return values;
    // A configuration was made, so the library is there.
    const FontconfigCalls& fc = Fontconfig();
    // An empty pattern sets no condition, so fontList returns all fonts of the configuration.
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(fc.patternCreate(), fc.patternDestroy);
    // The listed fonts carry only the properties named here, so one read in the loop below must be
    // added here as well. The null pointer ends the variable argument list.
    std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(
        fc.objectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, FC_STYLE, FC_FONTFORMAT, nullptr),
        fc.objectSetDestroy);
    std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> fonts(fc.fontList(config.get(), pattern.get(), objects.get()),
                                                           fc.fontSetDestroy);
    if (!fonts)
        return values;

    std::vector<FontFile> files;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        int index = 0;
        if (fc.patternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            continue;  // a later face of a collection, or a named instance of a variable font
        const std::string format = FirstString(fc, font, FC_FONTFORMAT);
        // A font with no stated format passes; SniffFontFile decides on it later.
        if (!format.empty() && format != "TrueType")
            continue;
        const std::string file = FirstString(fc, font, FC_FILE);
        if (file.empty())
            continue;
        std::string name =
            FontKeyValueName(FirstString(fc, font, FC_FULLNAME), FirstString(fc, font, FC_FAMILY), FirstString(fc, font, FC_STYLE));
        if (name.empty())
            continue;
        files.push_back({file, std::move(name)});
    }
    // fontconfig's order follows its cache; the path order is the same on every run.
    std::sort(files.begin(), files.end(), [](const FontFile& a, const FontFile& b) { return a.path < b.path; });

    std::set<std::filesystem::path> seenFiles;
    for (FontFile& font : files) {
        // When two files yield the same name, the one whose path sorts first keeps it.
        if (!seenFiles.insert(font.path).second || paths_.count(font.name))
            continue;
        // Only plain TrueType files: the printer takes no collections or CFF outlines.
        if (SniffFontFile(font.path) != FontFileKind::TrueType)
            continue;
        // The name is taken only after the file's bytes have been checked, so a rejected file
        // leaves it free for a later one.
        paths_.emplace(font.name, font.path);
        // The key stays at its default, Machine, under which IsListedTrueTypeFont accepts only a
        // bare file name.
        values.push_back({font.name, font.path.filename().string()});
    }
    return values;
}

std::filesystem::path FontconfigFontSource::PathOf(const FontValue& value) const
{
    const auto it = paths_.find(value.name);
    // A name that Values did not record falls back to the value's file name, which for this source
    // is a relative path.
    return it != paths_.end() ? it->second : std::filesystem::path(value.file);
}

std::unique_ptr<FontSource> MakeSystemFontSource()
{
    return std::make_unique<FontconfigFontSource>();
}

}  // namespace quav
