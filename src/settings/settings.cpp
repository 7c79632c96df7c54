#include "settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

#include "port/usb_printer_rules.h"
#include "settings/platform_paths.h"

namespace quav {
namespace {

std::string Where(const std::filesystem::path& path, const toml::source_region& source)
{
    std::string where = path.string();
    if (source.begin.line > 0)
        where += ":" + std::to_string(source.begin.line);
    return where;
}

std::string TextSetting(const toml::table& table, std::string_view key, const std::string& fallback,
                        const std::filesystem::path& path)
{
    const toml::node* node = table.get(key);
    if (!node)
        return fallback;
    if (const auto* text = node->as_string())
        return text->get();
    throw SettingsError(Where(path, node->source()) + ": " + std::string(key) + " must be a text in quotes");
}

// A misspelt key would otherwise be ignored without a word.
void RejectUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                       const std::string& prefix, const std::filesystem::path& path)
{
    for (const auto& [key, value] : table) {
        if (std::find(known.begin(), known.end(), key.str()) == known.end())
            throw SettingsError(Where(path, value.source()) + ": unknown setting \"" + prefix + std::string(key.str()) +
                                "\"");
    }
}

// The typed-word buffer holds at most 20 characters, so a longer or empty
// word could never be typed.
std::string CodeWord(const toml::table& words, std::string_view key, const std::string& fallback,
                     const std::filesystem::path& path)
{
    std::string word = TextSetting(words, key, fallback, path);
    if (word.empty() || word.size() > 20)
        throw SettingsError(Where(path, words.get(key)->source()) + ": code_words." + std::string(key) +
                            " must be 1 to 20 characters long, or it can never be typed");
    return word;
}

}  // namespace

std::map<std::string, std::string> DefaultPortMap()
{
    std::map<std::string, std::string> ports;
    for (int n = 1; n <= 8; ++n)
        ports["COM" + std::to_string(n)] = DefaultSerialNode(n);
    ports["LPT1"] = DefaultParallelNode();
    return ports;
}

std::filesystem::path DefaultSettingsPath()
{
    return UserConfigFolder() / "settings.toml";
}

Settings LoadSettings(const std::filesystem::path& path)
{
    Settings settings;
    settings.ports = DefaultPortMap();

    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return settings;
    if (std::filesystem::is_directory(path, ec))
        throw SettingsError(path.string() + ": is a folder, not a settings file");

    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SettingsError(path.string() + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();

    toml::table root;
    try {
        root = toml::parse(text.str(), path.string());
    } catch (const toml::parse_error& error) {
        throw SettingsError(Where(path, error.source()) + ": " + std::string(error.description()));
    }

    RejectUnknownKeys(root, {"usb_vendor_id", "font_name_encoding", "code_words", "ports"}, "", path);
    settings.usbVendorId = TextSetting(root, "usb_vendor_id", settings.usbVendorId, path);
    if (!IsUsbVendorId(settings.usbVendorId))
        throw SettingsError(Where(path, root.get("usb_vendor_id")->source()) +
                            ": usb_vendor_id must be four hexadecimal digits, such as \"1A2B\"");
    settings.fontNameEncoding = TextSetting(root, "font_name_encoding", settings.fontNameEncoding, path);

    if (const toml::node* node = root.get("code_words")) {
        const toml::table* words = node->as_table();
        if (!words)
            throw SettingsError(Where(path, node->source()) + ": code_words must be a table");
        RejectUnknownKeys(*words, {"dl_firmware", "change_mode", "binary_file"}, "code_words.", path);
        settings.codeWords.dlFirmware = CodeWord(*words, "dl_firmware", settings.codeWords.dlFirmware, path);
        settings.codeWords.changeMode = CodeWord(*words, "change_mode", settings.codeWords.changeMode, path);
        settings.codeWords.binaryFile = CodeWord(*words, "binary_file", settings.codeWords.binaryFile, path);
    }

    if (const toml::node* node = root.get("ports")) {
        const toml::table* ports = node->as_table();
        if (!ports)
            throw SettingsError(Where(path, node->source()) + ": ports must be a table");
        for (const auto& [key, value] : *ports) {
            const std::string name(key.str());
            if (!settings.ports.count(name))
                throw SettingsError(Where(path, value.source()) + ": unknown port \"" + name +
                                    "\" (COM1 to COM8 and LPT1 can be mapped)");
            settings.ports[name] = TextSetting(*ports, name, settings.ports[name], path);
        }
    }
    return settings;
}

}  // namespace quav
