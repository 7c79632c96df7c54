#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "item_report.h"

namespace quav::sim {

struct ListenOptions {
    std::string address = "127.0.0.1";  // loopback unless asked otherwise
    std::uint16_t port = 9100;          // 0: any free port, told on stderr
    std::optional<std::uint64_t> stallAfter;  // stop reading a connection after this many bytes
    std::optional<std::uint64_t> resetAfter;  // reset a connection after this many bytes
    std::uint64_t rate = 0;                    // bytes per second at most; 0 no limit
    std::string record;                 // keep every byte received in this file
};

// Reads "[ADDR:]PORT" ("9100", "0.0.0.0:9100", "[::1]:9100"); false and the
// reason when it is not of that form.
bool ParseListenAddress(const std::string& text, ListenOptions& options, std::string& error);

// A live network printer: accepts one connection at a time on a TCP socket,
// reports each item as it completes, and closes its side once the sender has
// closed its own, until SIGINT/SIGTERM or until the reporter has had its
// items. Returns 0 all well-formed, 1 some malformed or nothing arrived at
// all, 2 could not set up.
int RunTcpPrinter(const ListenOptions& options, ItemReporter& reporter);

}  // namespace quav::sim
