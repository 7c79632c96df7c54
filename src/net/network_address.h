#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav {

// Label printers with Ethernet take raw print data on this TCP port.
inline constexpr std::uint16_t kRawPrintPort = 9100;

// Where a network printer listens: a host name or address and a TCP port.
struct NetworkAddress {
    std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
    std::uint16_t port = kRawPrintPort;

    // "tcp:HOST:PORT", an IPv6 host in brackets: the form users give and see.
    std::string Text() const;
};

// True when a port or a settings value names a network printer ("tcp:...").
bool IsNetworkPort(std::string_view text);

// Reads "tcp:HOST[:PORT]" (the "tcp:" may be left out): "tcp:10.0.0.7",
// "tcp:printer.local:9101", "tcp:[::1]:9100", "tcp:fe80::1". On failure the
// result is empty and `error` says why, naming the text.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string& error);

}  // namespace quav
