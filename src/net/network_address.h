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

// The one written form of a numeric host, as the system's connect reads it:
// an IPv4 address in any form it takes ("127.1", "0x7f.0.0.1", "2130706433"
// are "127.0.0.1"), an IPv6 address in its shortest form, a v4-mapped one
// ("::ffff:127.0.0.1") as the IPv4 address it maps. Empty for a host name.
std::optional<std::string> NumericHostForm(std::string_view host);

// True when a port or a settings value names a network printer ("tcp:...").
bool IsNetworkPort(std::string_view text);

// Reads "tcp:HOST[:PORT]" (the "tcp:" may be left out): "tcp:10.0.0.7",
// "tcp:printer.local:9101", "tcp:[::1]:9100", "tcp:fe80::1". On failure the
// result is empty and `error` says why, naming the text.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string& error);

}  // namespace quav
