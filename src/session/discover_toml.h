#pragma once

#include <string>
#include <vector>

#include "discovery/announced_printer.h"
#include "settings/settings.h"

namespace quav::session {

// TOML's basic string: the text in double quotes, with `"`, `\` and control
// characters escaped; every other character, UTF-8 too, as it is.
std::string TomlString(const std::string& text);

// A key as TOML writes it: bare when it is letters, digits, `_` and `-`
// alone, otherwise a basic string.
std::string TomlKey(const std::string& key);

// `quav discover --as-network`: a [network] table naming each printer at the
// address it was found at, for the settings file. A name the settings would
// refuse (a / or \, a control character, longer than 40, a connection's name
// or one already in `settings`) is written as a name they take, with a
// comment above it saying what was announced and why it changed.
std::string NetworkTable(const std::vector<AnnouncedPrinter>& printers, const Settings& settings);

// `quav discover --as-printers`, and the job window's draft of a job: a
// [[printer]] block per printer for a job file, its port "dnssd:INSTANCE" so that the job follows a new address, and
// its uuid where it announces one. A name a job refuses (a comma, a control
// character, longer than 100) is changed the same way.
std::string PrinterBlocks(const std::vector<AnnouncedPrinter>& printers);

}  // namespace quav::session
