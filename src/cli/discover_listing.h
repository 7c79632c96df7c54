#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "discovery/service_browser.h"
#include "settings/settings.h"

namespace quav::cli {

// What one `quav discover` saw: the browse, how long it is said to have
// taken, and the printers the settings name, listed whatever the browse found.
struct DiscoverView {
    const BrowseResult& browse;
    double seconds = 0;
    const std::vector<NetworkPrinter>& named;
};

// The listing for a person: a line saying how long it browsed and how many
// it found (none when nothing could browse), a row per printer, then the
// printers named in the settings. Every name and TXT value escaped for the
// terminal; nothing of the browse's failure, which goes to stderr.
std::string DiscoverText(const DiscoverView& view);

// The JSON lines before the result object: a "printer" object per printer,
// the "browse" object, a "network" object per printer the settings name.
std::vector<nlohmann::ordered_json> DiscoverJson(const DiscoverView& view);

// "browsed", "no-service" or "failed".
const char* BrowseStatusCode(BrowseStatus::Kind kind);

}  // namespace quav::cli
