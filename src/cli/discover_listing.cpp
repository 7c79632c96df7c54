#include "cli/discover_listing.h"

#include <algorithm>
#include <cmath>

#include "cli/terminal_text.h"
#include "connection/announced_connection.h"
#include "download/seconds_text.h"

namespace quav::cli {
namespace {

// The TXT keys a person looks for, in the order shown.
constexpr const char* kShownTxtKeys[] = {"ty", "product", "note", "UUID", "adminurl"};

std::string Joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string TxtFacts(const AnnouncedPrinter& printer)
{
    std::vector<std::string> facts;
    for (const char* key : kShownTxtKeys) {
        const std::string value = printer.Txt(key);
        if (!value.empty())
            facts.push_back(std::string(key) + ": " + value);
    }
    return Joined(facts, "; ");
}

}  // namespace

const char* BrowseStatusCode(BrowseStatus::Kind kind)
{
    switch (kind) {
    case BrowseStatus::Kind::Browsed:
        return "browsed";
    case BrowseStatus::Kind::NoService:
        return "no-service";
    case BrowseStatus::Kind::Failed:
        return "failed";
    }
    return "failed";
}

std::string DiscoverText(const DiscoverView& view)
{
    const std::vector<AnnouncedPrinter>& printers = view.browse.printers;
    std::string text;
    if (view.browse.status.kind != BrowseStatus::Kind::NoService) {
        text += "Browsed " + SecondsText(view.seconds) + " for network printers (" + kRawPrinterServiceType +
                "): " + std::to_string(printers.size()) + " found\n";
        std::size_t nameWidth = 0;
        std::size_t hostWidth = 0;
        std::size_t addressWidth = 0;
        for (const AnnouncedPrinter& printer : printers) {
            nameWidth = std::max(nameWidth, DisplayWidth(printer.instance));
            hostWidth = std::max(hostWidth, DisplayWidth(printer.host));
            addressWidth = std::max(addressWidth, DisplayWidth(Joined(printer.addresses, ", ")));
        }
        for (const AnnouncedPrinter& printer : printers) {
            std::string row = "  " + Column(printer.instance, nameWidth) + Column(printer.host, hostWidth) +
                              Column(Joined(printer.addresses, ", "), addressWidth) + "port " +
                              std::to_string(printer.port) + "  " + EscapeControls(TxtFacts(printer));
            while (!row.empty() && row.back() == ' ')
                row.pop_back();
            text += row + "\n";
        }
    }
    if (!view.named.empty()) {
        text += "Named in the settings:\n";
        std::size_t width = 0;
        for (const NetworkPrinter& printer : view.named)
            width = std::max(width, DisplayWidth(printer.name));
        for (const NetworkPrinter& printer : view.named)
            text += "  " + Column(printer.name, width) + EscapeControls(printer.address) + "\n";
    }
    return text;
}

std::vector<nlohmann::ordered_json> DiscoverJson(const DiscoverView& view)
{
    using Json = nlohmann::ordered_json;
    std::vector<Json> lines;
    for (const AnnouncedPrinter& printer : view.browse.printers) {
        Json txt = Json::object();
        // DNS-SD takes a key's first value: a later one is no part of the record.
        for (const auto& [key, value] : printer.txt)
            if (!txt.contains(key))
                txt[key] = value;
        lines.push_back(Json{{"kind", "printer"},
                             {"instance", printer.instance},
                             {"port_name", kAnnouncedPortPrefix + printer.instance},
                             {"host", printer.host},
                             {"addresses", printer.addresses},
                             {"port", printer.port},
                             {"uuid", printer.Uuid()},
                             {"txt", txt}});
    }
    // 3, not 3.0: a whole number of seconds is written as one.
    const Json seconds = view.seconds == std::floor(view.seconds) ? Json(static_cast<long long>(view.seconds))
                                                                  : Json(view.seconds);
    lines.push_back(Json{{"kind", "browse"},
                         {"seconds", seconds},
                         {"status", BrowseStatusCode(view.browse.status.kind)},
                         {"detail", view.browse.status.text}});
    for (const NetworkPrinter& printer : view.named)
        lines.push_back(Json{{"kind", "network"}, {"name", printer.name}, {"address", printer.address}});
    return lines;
}

}  // namespace quav::cli
