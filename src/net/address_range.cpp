#include "net/address_range.h"

#include <charconv>

namespace quav {
namespace {

// A decimal number without sign or leading zero ("0" itself is one), at most `max`.
std::optional<std::uint32_t> Decimal(std::string_view text, std::uint32_t max)
{
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> DottedQuad(std::string_view text)
{
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        if ((part < 3) == (dot == std::string_view::npos))
            return std::nullopt;
        const auto value = Decimal(text.substr(0, dot), 255);
        if (!value)
            return std::nullopt;
        address = (address << 8) | *value;
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return address;
}

}  // namespace

std::string AddressRange::Text() const
{
    return Ipv4Text(network) + "/" + std::to_string(prefix);
}

std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& error)
{
    const std::string given(text);
    if (text.find(':') != std::string_view::npos) {
        error = given + ": IPv6 ranges are not scanned (they are too wide to try address by address); give an "
                        "IPv4 range such as 10.0.3.0/24";
        return std::nullopt;
    }
    const std::size_t slash = text.find('/');
    const auto address = DottedQuad(text.substr(0, slash));
    std::optional<std::uint32_t> prefix = 32;
    if (slash != std::string_view::npos)
        prefix = Decimal(text.substr(slash + 1), 32);
    if (!address || !prefix) {
        error = given + ": not an IPv4 range; give it as ADDRESS/BITS, such as 10.0.3.0/24";
        return std::nullopt;
    }
    AddressRange range;
    range.prefix = static_cast<int>(*prefix);
    const std::uint32_t hostMask = range.prefix == 0 ? 0xFFFFFFFFu : (std::uint32_t{1} << (32 - range.prefix)) - 1;
    range.network = *address & ~hostMask;
    range.first = range.network;
    range.last = range.network | hostMask;
    if (range.prefix <= 30) {
        ++range.first;
        --range.last;
    }
    return range;
}

std::string RefuseRangeWidth(const AddressRange& range, bool force)
{
    const std::string count = std::to_string(range.Count());
    if (range.prefix < kWidestForcedPrefix)
        return range.Text() + " holds " + count + " addresses: at most a /" + std::to_string(kWidestForcedPrefix) +
               " is scanned; split the range";
    if (range.prefix < kWidestUnforcedPrefix && !force)
        return range.Text() + " holds " + count + " addresses, more than a /" +
               std::to_string(kWidestUnforcedPrefix) + " (1024); add --force to scan them all";
    return {};
}

std::string Ipv4Text(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace quav
