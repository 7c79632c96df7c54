#pragma once

#include <cstdint>
#include <filesystem>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quav {

// Which installed-fonts key a value comes from: the machine's names a file in
// the fonts folder; a user's (fonts installed for one user) may also give the
// file's full path.
enum class FontKey { Machine, User };

// One value of an installed-fonts key: the font's display name and its data,
// the font's file.
struct FontValue {
    std::string name;
    std::string file;
    FontKey key = FontKey::Machine;
};

// A read-only view of the installed-fonts key.
class FontSource {
public:
    virtual ~FontSource() = default;
    // Opens the key; false when it cannot be opened ("Can't open font").
    virtual bool Open() = 0;
    // The key's values, in the order the system lists them. A value that
    // cannot be read as text raises an error whose text names it.
    virtual std::vector<FontValue> Values() = 0;
    // Where the bytes of a listed font are read from.
    virtual std::filesystem::path PathOf(const FontValue& value) const = 0;
    // Where the last Open looked for fonts, for a user told that none were
    // found ("the folders /usr/share/fonts and ..."); empty when it cannot say.
    virtual std::string WhereLooked() const { return {}; }
    // Why the last Open failed, when the source can say more than "Can't open
    // font" (a system library that cannot be loaded); empty otherwise.
    virtual std::string WhyNotOpened() const { return {}; }
};

// One row of the font list: name, file, size in bytes (-1 when the file cannot
// be opened), and where the file is.
struct FontRow {
    std::string name;
    std::string file;
    std::int64_t size = -1;
    std::filesystem::path path;
    std::string SizeText() const { return std::to_string(size) + " Bytes"; }
};

inline constexpr const char* kCantOpenFont = "Can't open font";

// The TrueType fonts of the key, ordered by name with letter case ignored in
// the user's collation; nullopt when the key cannot be opened.
std::optional<std::vector<FontRow>> BuildFontList(FontSource& source);
// The same, ordered by the given locale's collation.
std::optional<std::vector<FontRow>> BuildFontList(FontSource& source, const std::locale& collation);

// Whether a value of the key is listed as a TrueType font.
bool IsListedTrueTypeFont(const FontValue& value);

// Whether a font file is given as a full path: a drive letter with its root
// (C:\...) or a network share (\\server\...).
bool IsFullWindowsPath(const std::string& file);

// Whether two font names name the same font on this system: ignoring letter
// case on Windows, as its registry does; exactly elsewhere.
bool SameFontName(const std::string& a, const std::string& b);

// The listed font that `name` names, or nullptr.
const FontRow* FindFont(const std::vector<FontRow>& rows, const std::string& name);

// The user's locale, or the classic one when the environment names a locale
// this system does not have.
std::locale UserCollationLocale();

// The installed fonts of this system.
std::unique_ptr<FontSource> MakeSystemFontSource();

// A font name as the printer receives it in the TrueType font command: checked
// for control characters and converted to the code page. Either `encoded` is
// set or `error` says why the name cannot be sent.
struct EncodedFontName {
    std::string encoded;
    std::string error;
    bool ok() const { return error.empty(); }
};
EncodedFontName EncodeFontName(const std::string& utf8Name, const std::string& codePage);

}  // namespace quav
