#include "settings/settings.h"

#include <cerrno>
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

    settings.usbVendorId = TextSetting(root, "usb_vendor_id", settings.usbVendorId, path);
    if (!IsUsbVendorId(settings.usbVendorId))
        throw SettingsError(Where(path, root.get("usb_vendor_id")->source()) +
                            ": usb_vendor_id must be four hexadecimal digits, such as \"1A2B\"");
    settings.fontNameEncoding = TextSetting(root, "font_name_encoding", settings.fontNameEncoding, path);

    if (const toml::node* node = root.get("code_words")) {
        const toml::table* words = node->as_table();
        if (!words)
            throw SettingsError(Where(path, node->source()) + ": code_words must be a table");
        settings.codeWords.dlFirmware = TextSetting(*words, "dl_firmware", settings.codeWords.dlFirmware, path);
        settings.codeWords.changeMode = TextSetting(*words, "change_mode", settings.codeWords.changeMode, path);
        settings.codeWords.binaryFile = TextSetting(*words, "binary_file", settings.codeWords.binaryFile, path);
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
