/*
 * Finds printer names that cannot serve as file names and hands the reasons back as text instead
 * of throwing. Each name goes through the single-name check, where the first reason found wins.
 * Names that pass are then compared by a lower-cased key, which shows those that would share a
 * file.
 */
#include "job/printer_file_name.h"

#include <algorithm>
#include <array>
#include <map>

namespace quav::job {
namespace {

// Folds only A to Z, whatever the locale, and leaves other bytes alone, so UTF-8 sequences stay
// intact.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

// Windows opens a device, not a file, by these names, whatever follows the
// first dot; COM and LPT with a digit, the superscript digits included.
bool IsReservedOnWindows(std::string_view name)
{
    // Without a dot, find gives npos and substr takes the whole name; "NUL.txt" gives "nul".
    const std::string stem = Lower(name.substr(0, name.find('.')));
    static constexpr std::array<std::string_view, 6> kDevices{"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end())
        return true;
    if (stem.rfind("com", 0) != 0 && stem.rfind("lpt", 0) != 0)
        return false;
    // Both prefixes are three bytes long, so what follows must be exactly one digit or one
    // two-byte superscript: "com1" matches, while "com" and "com10" do not.
    const std::string_view digit = std::string_view(stem).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3";
}

}  // namespace

std::string WhyNotAFileName(std::string_view name)
{
    if (name.empty())
        return "an empty name names no file";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" names a folder, not a file";
    for (const char c : name) {
        // A plain char may be signed, and UTF-8 bytes above 0x7F would then be negative and pass
        // for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "it holds a control character";
        if (c == '/' || c == '\\')
            return std::string("it holds \"") + c + "\", which separates folders";
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return std::string("it holds \"") + c + "\", which Windows refuses in a file name";
    }
    // back() needs a non-empty name, which the first check ensures.
    if (name.back() == '.' || name.back() == ' ')
        return "it ends in a dot or a space, which Windows drops from a file name";
    if (IsReservedOnWindows(name))
        return "Windows reserves it for a device";
    return {};
}

std::vector<std::string> FileNameProblems(const std::vector<std::string>& names)
{
    std::vector<std::string> problems;
    std::map<std::string, std::string> byFolded;
    for (const std::string& name : names) {
        if (const std::string why = WhyNotAFileName(name); !why.empty()) {
            problems.push_back("printer \"" + name + "\" cannot name its file: " + why);
            continue;
        }
        // emplace keeps the first name under a key, so with "Ab", "aB" and "AB" both later ones
        // are reported against "Ab".
        const auto [earlier, added] = byFolded.emplace(Lower(name), name);
        if (!added)
            problems.push_back("printers \"" + earlier->second + "\" and \"" + name +
                               "\" differ only in case: one file would hold both");
    }
    return problems;
}

}  // namespace quav::job
