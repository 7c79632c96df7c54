/*
 * Builds a Settings value from a TOML file, or throws SettingsError on the first mistake it meets.
 * LoadSettings fetches the bytes under a size limit and passes them to ParseSettings, which starts
 * from the built-in defaults, checks the nesting, runs the parser and then lays each section over
 * the defaults. The ports section has to be read before the network section, because network names
 * are checked against the finished port map and then added to it. ParseSettings returns a fresh
 * value, so the USB vendor overrides must be applied to its result, after loading.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <initializer_list>
#include <cstring>
#include <cstdio>
#include <memory>
#include <system_error>
#include <unordered_map>

#include <toml++/toml.h>

#include "port/designed_ports.h"
#include "net/network_address.h"
#include "text/uuid_text.h"
#include "text/nesting_depth.h"
#include "text/open_file.h"
#include "text/utf8_path.h"
#include "discovery/usb_printer_rules.h"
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

// The fallback covers only a missing key. A key that is there with another type, such as a bare
// number, throws instead of quietly giving the default, and an empty text is returned as it is for
// the caller to judge.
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
    // Looks only at this table's own keys, so each nested table needs its own call. The prefix
    // serves the message alone: "code_words." turns a stray key x into "code_words.x".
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
    // Following words.get(key) without a null check depends on the fallback passing this test, so
    // that only a word from the file can fail it. The defaults do, at 6, 11 and 4 characters; a
    // new default must also stay within 1 to 20.
    if (word.empty() || word.size() > 20)
        throw SettingsError(Where(path, words.get(key)->source()) + ": code_words." + std::string(key) +
                            " must be 1 to 20 characters long, or it can never be typed");
    return word;
}

// The parser's words for the mistakes people make, said as they would say them.
std::string PlainParseError(std::string_view description)
{
    // These phrases are matched against the parser's own wording. "end-of-file" counts only
    // together with "string", since other unfinished constructs can also run into the end. A
    // description that matches neither falls through to the general message, which quotes it in
    // full.
    const bool inText = description.find("control characters") != std::string_view::npos ||
                        (description.find("end-of-file") != std::string_view::npos &&
                         description.find("string") != std::string_view::npos);
    if (inText)
        return "a text in quotes is not closed on this line: end it with a \" before the line ends";
    return "this line is not a setting as the file format writes them (" + std::string(description) + ")";
}

// A device node, or a network printer's address in its one written form.
std::string MappedTarget(const toml::table& ports, const std::string& name, const std::string& fallback,
                       const std::filesystem::path& path)
{
    std::string target = TextSetting(ports, name, fallback, path);
    // A device node is returned just as written; only network addresses are parsed. The error
    // below follows ports.get(name) unchecked, so name must be a key of this table, as it is when
    // ParseSettings calls this while walking the table.
    if (!IsNetworkPort(target))
        return target;
    std::string error;
    const auto address = ParseNetworkAddress(target, error);
    if (!address)
        throw SettingsError(Where(path, ports.get(name)->source()) + ": ports." + name + ": " + error);
    return address->Text();
}

// Every name a network printer may not take, by its ConnectionNameKey, with
// the words that say whose it is. Kept as the table is read, so that a table
// of any size is checked in one pass.
using TakenNames = std::unordered_map<std::string, std::string>;

TakenNames NamesOfPorts(const Settings& settings)
{
    TakenNames taken;
    // DefaultPortMap leaves USB out, so the loop below would not reserve its name. It is entered
    // by hand.
    taken.emplace("USB", "is already the name of the connection USB");
    for (const auto& [other, target] : settings.ports)
        taken.emplace(ConnectionNameKey(other),
                      "is already the name of the connection " + other + " (ports." + other + ")");
    return taken;
}

// Names are shown in the window's list and given to --port: they must not be
// taken for another connection, a device path or an address. Letter case and
// a trailing " 115200" do not tell names apart ("COM3 115200" is COM3).
void CheckNetworkName(const std::string& name, TakenNames& taken, const toml::node& value,
                      const std::filesystem::path& path)
{
    std::string why;
    if (name.empty() || name.size() > 40)
        why = "must be 1 to 40 characters long";
    else if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }) ||
             name.find_first_of("/\\") != std::string::npos || IsNetworkPort(name))
        why = "may hold no control characters, no / or \\, and must not begin with tcp:";
    else if (const auto [known, fresh] =
                 taken.emplace(ConnectionNameKey(name), "is already the name of the network printer \"" + name + "\"");
             !fresh)
        why = known->second;
    if (!why.empty())
        throw SettingsError(Where(path, value.source()) + ": network printer name \"" + name + "\" " + why);
}

}  // namespace

void OverrideUsbVendorId(Settings& settings, const std::string& id, UsbVendorSource source, const std::string& origin)
{
    // The check comes before both assignments, so a refused id leaves the settings untouched. The
    // source is recorded but not ranked against the earlier one: the last call wins, and callers
    // set the precedence by their order.
    if (!IsUsbVendorId(id))
        throw SettingsError(origin + " \"" + id + "\": a USB vendor id is four hexadecimal digits, such as \"04B8\"");
    settings.usbVendorId = NormalUsbVendorId(id);
    settings.usbVendorSource = source;
}

void ApplyUsbVendorEnvironment(Settings& settings)
{
    // A variable that is set but empty counts as unset and keeps the id already in the settings.
    if (const char* id = std::getenv("QUAV_USB_VENDOR_ID"); id && *id)
        OverrideUsbVendorId(settings, id, UsbVendorSource::Environment, "QUAV_USB_VENDOR_ID");
}

std::map<std::string, std::string> DefaultPortMap()
{
    // USB has no node to map: its printer is found when it opens.
    std::map<std::string, std::string> ports;
    // The names entered here are also the only ones the ports section of a settings file may map,
    // since ParseSettings refuses any name missing from this map.
    for (const DesignedPort& designed : DesignedPorts()) {
        if (designed.type == ConnectionType::Serial)
            ports[std::string(designed.name)] = DefaultSerialNode(designed.portIndex);
        else if (designed.type == ConnectionType::Parallel)
            ports[std::string(designed.name)] = DefaultParallelNode();
    }
    return ports;
}

std::filesystem::path DefaultSettingsPath()
{
    const std::filesystem::path folder = UserConfigFolder();
    // An empty folder must stay empty: joining it would give the relative path "settings.toml" and
    // pick up a file from the working directory. LoadSettings takes the empty path as a request
    // for the defaults.
    return folder.empty() ? folder : folder / "settings.toml";
}

Settings LoadSettings(const std::filesystem::path& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return ParseSettings("", Utf8Path(path));
    // Some systems let a folder be opened for reading and fail only at the first read, so it is
    // caught here with a message of its own.
    if (std::filesystem::is_directory(path, ec))
        throw SettingsError(Utf8Path(path) + ": is a folder, not a settings file");

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
    if (!file)
        throw SettingsError(Utf8Path(path) + ": " + std::strerror(errno));
    // Read no further than the limit: a device such as /dev/zero never ends.
    std::string text(kLargestSettingsFile + 1, '\0');
    // The buffer is one byte longer than the limit, which tells a full file from an oversized one:
    // 1048576 bytes are accepted, while 1048577 prove that the file is too large without reading
    // the rest.
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    // A short count can mean the end of the file or a failed read, and only ferror tells them
    // apart. Without this test a partly read file would be parsed as if it were whole.
    if (std::ferror(file.get()))
        throw SettingsError(Utf8Path(path) + ": " + std::strerror(errno ? errno : EIO));
    if (got > kLargestSettingsFile)
        throw SettingsError(Utf8Path(path) + ": larger than " + std::to_string(kLargestSettingsFile / 1024) +
                            " KiB; a settings file is a few lines");
    // Cuts off the zero bytes that fill the rest of the buffer, which the parser would otherwise
    // take as part of the text.
    text.resize(got);
    return ParseSettings(text, Utf8Path(path));
}

Settings ParseSettings(std::string_view text, const std::string& source)
{
    Settings settings;
    // The defaults go in first because the ports section is checked against these names, and a
    // port the file does not mention keeps its node.
    settings.ports = DefaultPortMap();
    if (text.empty())
        return settings;
    const std::filesystem::path path = source;

    // This has to run before toml::parse, which descends once per level. The result serves as both
    // flag and line number: lines count from 1, so 0 means the text is within the limit.
    if (const int line = TomlLineNestedTooDeep(text))
        throw SettingsError(source + ":" + std::to_string(line) + ": nested more than " +
                            std::to_string(kDeepestNesting) + " levels deep; a settings file never is");
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& error) {
        // Turns the parser's exception into SettingsError, so that callers have one type to catch
        // for every kind of bad file.
        throw SettingsError(Where(path, error.source()) + ": " + PlainParseError(error.description()));
    }

    RejectUnknownKeys(root, {"usb_vendor_id", "font_name_encoding", "code_words", "ports", "network"}, "", path);
    settings.usbVendorId = TextSetting(root, "usb_vendor_id", settings.usbVendorId, path);
    if (root.get("usb_vendor_id"))
        settings.usbVendorSource = UsbVendorSource::SettingsFile;
    // Following root.get here relies on the built-in id passing IsUsbVendorId, so that a failing
    // id can only have come from the file.
    if (!IsUsbVendorId(settings.usbVendorId))
        throw SettingsError(Where(path, root.get("usb_vendor_id")->source()) +
                            ": usb_vendor_id must be four hexadecimal digits, such as \"04B8\"");
    settings.usbVendorId = NormalUsbVendorId(settings.usbVendorId);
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
            // At this point the map holds only the designed ports, as network names are added
            // further down. USB is refused here too, having no entry.
            if (!settings.ports.count(name))
                throw SettingsError(Where(path, value.source()) + ": unknown port \"" + name +
                                    "\" (COM1 to COM8 and LPT1 can be mapped)");
            settings.ports[name] = MappedTarget(*ports, name, settings.ports[name], path);
        }
    }

    if (const toml::node* node = root.get("network")) {
        const toml::table* printers = node->as_table();
        if (!printers)
            throw SettingsError(Where(path, node->source()) + ": network must be a table of names and addresses");
        // The table keeps its keys sorted; the list keeps the file's order.
        std::vector<std::pair<const toml::key*, const toml::node*>> entries;
        for (const auto& [key, value] : *printers)
            entries.emplace_back(&key, &value);
        // Printers written on one line, as in an inline table, compare equal, and the stable sort
        // leaves them in the table's key order: { b = ..., a = ... } lists a before b.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.first->source().begin.line < b.first->source().begin.line;
        });
        // Built once, after the ports section has been applied. CheckNetworkName then adds each
        // accepted name, so later printers are also compared with earlier ones.
        TakenNames taken = NamesOfPorts(settings);
        for (const auto& [key, value] : entries) {
            const std::string name(key->str());
            CheckNetworkName(name, taken, *value, path);
            // Either the address alone or, to pin the printer there, a table
            // with its address and the UUID it announces.
            const toml::node* addressNode = value;
            std::string uuid;
            if (const toml::table* entry = value->as_table()) {
                RejectUnknownKeys(*entry, {"address", "uuid"}, "network." + name + ".", path);
                addressNode = entry->get("address");
                if (!addressNode)
                    throw SettingsError(Where(path, value->source()) + ": network." + name +
                                        " needs an address, as in { address = \"tcp:192.168.1.50:9100\" }");
                if (const toml::node* pinned = entry->get("uuid")) {
                    const auto* uuidText = pinned->as_string();
                    // A uuid that is not text and one that is malformed both end as an empty
                    // optional and share one message.
                    const auto normal = uuidText ? NormalUuid(uuidText->get()) : std::nullopt;
                    if (!normal)
                        throw SettingsError(Where(path, pinned->source()) + ": network." + name +
                                            ".uuid must be a UUID in quotes, such as "
                                            "\"8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c\"");
                    uuid = *normal;
                }
            }
            const auto* text = addressNode->as_string();
            if (!text)
                throw SettingsError(Where(path, addressNode->source()) + ": network." + name +
                                    " must be an address in quotes, such as \"tcp:192.168.1.50:9100\"");
            std::string error;
            const auto address = ParseNetworkAddress(text->get(), error);
            if (!address)
                throw SettingsError(Where(path, addressNode->source()) + ": network." + name + ": " + error);
            // Both places store the address as the parser writes it back, not as the user typed
            // it, so the list and the port map agree. CheckNetworkName has already ruled out a
            // clash, so the second line adds an entry and does not replace a port.
            settings.networkPrinters.push_back({name, address->Text(), uuid});
            settings.ports[name] = address->Text();
        }
    }
    return settings;
}

}  // namespace quav
