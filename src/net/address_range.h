#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav {

// The IPv4 addresses of a CIDR range that a scan tries: for a prefix of 30
// or less the network and broadcast addresses are left out, as no host has
// them; a /31 (a point-to-point link) and a /32 keep every address.
struct AddressRange {
    std::uint32_t network = 0;  // the range's first address, host bits clear
    int prefix = 32;
    std::uint32_t first = 0;  // the first and last address tried
    std::uint32_t last = 0;

    std::uint64_t Count() const { return std::uint64_t{last} - first + 1; }
    // "10.0.3.0/24": the network, whatever host bits the text gave.
    std::string Text() const;
};

// The largest range tried without --force: a /22, 1024 addresses.
inline constexpr int kWidestUnforcedPrefix = 22;
// Never wider, even with --force: a /16 of silent addresses already takes
// 128 time-outs.
inline constexpr int kWidestForcedPrefix = 16;

// Reads "A.B.C.D/N" (a bare address is its /32). Host bits may be set
// ("10.0.3.7/24" is 10.0.3.0/24). On failure the result is empty and `error`
// says why, naming the text; an IPv6 range is refused with a word of its own.
std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& error);

// Why a range is too wide to be tried, naming how many addresses it holds
// and the way past the limit where there is one; empty when it may be tried.
std::string RefuseRangeWidth(const AddressRange& range, bool force);

// "10.0.3.7".
std::string Ipv4Text(std::uint32_t address);

}  // namespace quav
