#include "session/discover_toml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <unordered_set>

#include "net/network_address.h"
#include "port/designed_ports.h"
#include "text/uuid_text.h"

namespace quav::session {
namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// TOML holds UTF-8 alone: a name that is not cannot be written at all.
bool IsUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t cp = c;
        if (c >= 0xF0 && c <= 0xF4)
            length = 4, cp = c & 0x07;
        else if (c >= 0xE0)
            length = 3, cp = c & 0x0F;
        else if (c >= 0xC2 && c < 0xE0)
            length = 2, cp = c & 0x1F;
        else if (c >= 0x80)
            return false;
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// At most `limit` bytes, never cutting a character in two.
std::string Shortened(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

// What a name becomes where a file refuses it as announced, and why.
struct Name {
    std::string text;
    std::string why;  // empty when it is the name as announced
};

// The announced name as `fix` leaves it, with every character `refused`
// replaced by "-" and cut to `limit` bytes; then, while `taken` says it is
// taken, " (2)", " (3)"...
Name FreeName(const std::string& announced, const std::function<std::string(std::string&)>& fix,
              const std::function<bool(unsigned char)>& refused, const std::string& refusedWhy, std::size_t limit,
              const std::function<std::string(const std::string&)>& taken)
{
    Name name{announced, {}};
    name.why = fix(name.text);
    if (std::any_of(name.text.begin(), name.text.end(), refused)) {
        std::replace_if(name.text.begin(), name.text.end(), refused, '-');
        if (name.why.empty())
            name.why = refusedWhy;
    }
    if (name.text.size() > limit) {
        name.text = Shortened(name.text, limit);
        if (name.why.empty())
            name.why = "a name here is at most " + std::to_string(limit) + " bytes long";
    }
    if (name.text.empty())
        name.text = "printer";
    const std::string base = name.text;
    for (int n = 2;; ++n) {
        const std::string why = taken(name.text);
        if (why.empty())
            break;
        if (name.why.empty())
            name.why = why;
        const std::string suffix = " (" + std::to_string(n) + ")";
        name.text = Shortened(base, limit - suffix.size()) + suffix;
    }
    return name;
}

void WriteChange(std::string& out, const AnnouncedPrinter& printer, const Name& name)
{
    if (!name.why.empty())
        out += "# announced as " + TomlString(printer.instance) + ": " + name.why + "\n";
}

// A printer whose name is not UTF-8, or that has no address, is left out
// with a comment saying so: TOML cannot hold the one, nothing reaches the other.
bool Writable(std::string& out, const AnnouncedPrinter& printer, bool needsAddress)
{
    if (!IsUtf8(printer.instance)) {
        std::string shown;
        for (unsigned char c : printer.instance) {
            if (c >= 0x20 && c < 0x7F) {
                shown += static_cast<char>(c);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
        out += "# left out: the printer announced as " + shown + " has a name that is not UTF-8\n";
        return false;
    }
    if (needsAddress && printer.addresses.empty()) {
        out += "# left out: " + TomlString(printer.instance) + " announced no address\n";
        return false;
    }
    return true;
}

}  // namespace

std::string TomlString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (IsControl(static_cast<unsigned char>(c))) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string TomlKey(const std::string& key)
{
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
    return bare && std::all_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x80; }) ? key
                                                                                                 : TomlString(key);
}

std::string NetworkTable(const std::vector<AnnouncedPrinter>& printers, const Settings& settings)
{
    // The names the settings give connections already, and each written
    // here, by the key the settings compare them by.
    std::unordered_set<std::string> used{ConnectionNameKey("USB")};
    for (const auto& [name, target] : settings.ports)
        used.insert(ConnectionNameKey(name));
    // "tcp:x" would be taken for an address, "dnssd:x" for a found printer.
    const auto fix = [](std::string& name) -> std::string {
        if (!IsNetworkPort(name) && !StartsWithNoCase(name, "dnssd:"))
            return {};
        name[name.find(':')] = '-';
        return "a name here must not begin with tcp: or dnssd:";
    };
    const auto taken = [&](const std::string& name) -> std::string {
        if (used.count(ConnectionNameKey(name)))
            return "\"" + name + "\" is already the name of a connection";
        return {};
    };
    const auto refused = [](unsigned char c) { return IsControl(c) || c == '/' || c == '\\'; };

    // No table header without an entry: appended to a settings file that has
    // a [network] table already, an empty one would break the file.
    std::string out;
    bool headed = false;
    for (const AnnouncedPrinter& printer : printers) {
        if (!Writable(out, printer, true))
            continue;
        if (!headed)
            out += "[network]\n";
        headed = true;
        const Name name = FreeName(printer.instance, fix, refused,
                                   "a name here holds no / or \\ and no control character", 40, taken);
        used.insert(ConnectionNameKey(name.text));
        WriteChange(out, printer, name);
        out += TomlKey(name.text) + " = " + TomlString(printer.FirstAddressTarget()) + "\n";
    }
    return out;
}

std::string PrinterBlocks(const std::vector<AnnouncedPrinter>& printers)
{
    std::unordered_set<std::string> used;
    const auto taken = [&](const std::string& name) -> std::string {
        return used.count(name) ? "another printer here has that name" : "";
    };
    const auto refused = [](unsigned char c) { return IsControl(c) || c == ','; };

    std::string out;
    for (const AnnouncedPrinter& printer : printers) {
        if (!Writable(out, printer, false))
            continue;
        const Name name = FreeName(printer.instance, [](std::string&) { return std::string(); }, refused,
                                   "a job's printer name holds no comma and no control character", 100, taken);
        used.insert(name.text);
        if (!out.empty())
            out += "\n";
        WriteChange(out, printer, name);
        out += "[[printer]]\nname = " + TomlString(name.text) + "\nport = " + TomlString("dnssd:" + printer.instance) +
               "\n";
        // A job refuses a pin that is no UUID: such an announcement is
        // followed by its name alone, and the block says why.
        if (const auto uuid = NormalUuid(printer.Uuid()))
            out += "uuid = " + TomlString(*uuid) + "\n";
        else if (!printer.Uuid().empty())
            out += "# announces UUID " + TomlString(printer.Txt("UUID")) + ", which a job cannot pin: not 8-4-4-4-12 "
                   "hexadecimal digits\n";
    }
    return out;
}

}  // namespace quav::session
