#include "cli/cmd_job_printers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/port_choice.h"
#include "fonts/font_list.h"
#include "port/serial_ports.h"
#include "registry/registry_view.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A node as the system resolves it, so that a by-id link and its node meet.
std::string NodeIdentity(const std::string& node)
{
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(PathFromUtf8(node), ec);
    return ec ? node : Utf8Path(canonical);
}

std::string AddressIdentity(const std::string& text)
{
    std::string error;
    const auto address = ParseNetworkAddress(text, error);
    return Lower(address ? address->Text() : text);
}

// The device a port reaches, by the same rules ResolvePort follows.
std::string DeviceOf(const std::string& port, const Settings& settings)
{
    if (port.rfind("file:", 0) == 0)
        return "file " + NodeIdentity(port.substr(5));
    if (IsNetworkPort(port))
        return AddressIdentity(port);
    for (const NetworkPrinter& printer : settings.networkPrinters)
        if (Upper(printer.name) == Upper(port))
            return AddressIdentity(printer.address);
    std::string name = Upper(port);
    if (const auto blank = name.find(' '); blank != std::string::npos && name.substr(blank + 1) == "115200")
        name = name.substr(0, blank);
    if (name == "USB")
        return "USB";
    if (const auto mapped = settings.ports.find(name); mapped != settings.ports.end())
        return IsNetworkPort(mapped->second) ? AddressIdentity(mapped->second) : NodeIdentity(mapped->second);
    const std::vector<SerialPortInfo> found = ListSystemSerialPorts();
    if (const SerialPortInfo* serial = FindSerialPort(found, port))
        return NodeIdentity(serial->systemNode);
    return NodeIdentity(port);
}

}  // namespace

job::ResolvedPort ResolveJobPrinter(const std::string& port, const Settings& settings, NetworkTimeouts network)
{
    job::ResolvedPort resolved;
    PortChoice choice = ResolvePort(port, settings, network);
    if (!choice.ok()) {
        resolved.error = choice.error;
        return resolved;
    }
    resolved.setup = std::move(choice.setup);
    resolved.device = DeviceOf(port, settings);
    resolved.label = port.rfind("file:", 0) == 0 ? port.substr(5) : port;
    return resolved;
}

std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings)
{
    struct Listed {
        bool read = false;
        std::optional<std::vector<FontRow>> rows;
        std::string error;
    };
    auto listed = std::make_shared<Listed>();
    const std::string encoding = settings.fontNameEncoding;
    return [listed, encoding](const std::string& name) {
        job::FoundFont found;
        if (!listed->read) {
            listed->read = true;
            try {
                auto source = MakeSystemFontSource();
                listed->rows = BuildFontList(*source);
            } catch (const RegistryReadError& error) {
                listed->error = error.what();
            }
        }
        if (!listed->rows) {
            found.reason = FailureReason::FontsUnlisted;
            found.error = std::string(kCantOpenFont) + ": the system's list of installed fonts could not be read" +
                          (listed->error.empty() ? "" : " (" + listed->error + ")");
            return found;
        }
        const auto row = std::find_if(listed->rows->begin(), listed->rows->end(),
                                      [&](const FontRow& candidate) { return candidate.name == name; });
        if (row == listed->rows->end()) {
            found.reason = FailureReason::FontMissing;
            found.error = "\"" + name + "\" is not an installed TrueType font; \"quav fonts\" lists their names.";
            return found;
        }
        const EncodedFontName encoded = EncodeFontName(row->name, encoding);
        if (!encoded.ok()) {
            found.reason = FailureReason::FontNameUnencodable;
            found.error = encoded.error;
            return found;
        }
        found.font = FontToSend{encoded.encoded, row->path, 'A'};
        return found;
    };
}

}  // namespace quav::cli
