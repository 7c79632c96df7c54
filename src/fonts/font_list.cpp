#include "fonts/font_list.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace quav {
namespace {

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The length of the file in bytes, or -1 when it cannot be opened for reading.
std::int64_t FileLength(const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return -1;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return -1;
    const auto end = file.tellg();
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

}  // namespace

bool IsFullWindowsPath(const std::string& file)
{
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (file.size() > 3 && isLetter(file[0]) && file[1] == ':' && file[2] == '\\')
        return true;
    return file.size() > 2 && file[0] == '\\' && file[1] == '\\' && file[2] != '\\';
}

bool IsListedTrueTypeFont(const FontValue& value)
{
    if (value.name.find("TrueType") == std::string::npos)
        return false;
    if (UpperAscii(value.file).find("TTF") == std::string::npos)
        return false;
    // A bare file name lies in the fonts folder; '/' is a directory separator
    // on every system this runs on. A user's fonts lie where their full path
    // says; a path relative to some other folder names no file we can find.
    if (value.file.find_first_of("\\:/") == std::string::npos)
        return true;
    return value.key == FontKey::User && IsFullWindowsPath(value.file);
}

const FontRow* FindFont(const std::vector<FontRow>& rows, const std::string& name)
{
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const FontRow& candidate) { return SameFontName(candidate.name, name); });
    return row == rows.end() ? nullptr : &*row;
}

std::locale UserCollationLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

std::optional<std::vector<FontRow>> BuildFontList(FontSource& source)
{
    return BuildFontList(source, UserCollationLocale());
}

std::optional<std::vector<FontRow>> BuildFontList(FontSource& source, const std::locale& collation)
{
    if (!source.Open())
        return std::nullopt;

    struct Keyed {
        std::string key;
        FontValue value;
    };
    std::vector<Keyed> values;
    for (FontValue& value : source.Values())
        values.push_back({LowerAscii(value.name), std::move(value)});

    const auto& collate = std::use_facet<std::collate<char>>(collation);
    std::stable_sort(values.begin(), values.end(), [&](const Keyed& a, const Keyed& b) {
        const int order =
            collate.compare(a.key.data(), a.key.data() + a.key.size(), b.key.data(), b.key.data() + b.key.size());
        // Names the collation holds equal keep a stable byte order so the
        // list does not shuffle between fills.
        return order != 0 ? order < 0 : a.key < b.key;
    });

    std::vector<FontRow> rows;
    for (const Keyed& entry : values) {
        if (!IsListedTrueTypeFont(entry.value))
            continue;
        FontRow row;
        row.name = entry.value.name;
        row.file = entry.value.file;
        row.path = source.PathOf(entry.value);
        row.size = FileLength(row.path);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quav
