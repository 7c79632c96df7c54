#include "net/network_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace quav {
namespace {

constexpr std::string_view kScheme = "tcp:";

bool HasScheme(std::string_view text)
{
    return text.size() >= kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::optional<std::uint16_t> PortNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const unsigned long value = std::stoul(std::string(digits));
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Names and addresses hold no blanks or control characters; anything else
// is left to the resolver to judge.
bool PlausibleHost(std::string_view host)
{
    return !host.empty() && host.size() <= 253 && std::none_of(host.begin(), host.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7F || c == '/' || c == '\\' || c == '[' || c == ']';
    });
}

// One part of an IPv4 address as the C library's inet_aton reads it:
// 0x for hexadecimal, a leading 0 for octal, decimal otherwise.
std::optional<std::uint64_t> AddressPart(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : 99;
        if (digit >= base)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return value;
}

// "a", "a.b", "a.b.c" or "a.b.c.d": the last part fills the bytes left.
std::optional<std::uint32_t> Ipv4Value(std::string_view text)
{
    std::array<std::uint64_t, 4> parts{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        if (count == parts.size())
            return std::nullopt;
        const auto part = AddressPart(text.substr(0, dot));
        if (!part)
            return std::nullopt;
        parts[count++] = *part;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF)
            return std::nullopt;
        value |= parts[i] << (24 - 8 * i);
    }
    const std::uint64_t last = parts[count - 1];
    if (last >= (std::uint64_t{1} << (32 - 8 * (count - 1))))
        return std::nullopt;
    return static_cast<std::uint32_t>(value | last);
}

std::string DottedQuad(std::uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

// The eight groups of an IPv6 address; a dotted IPv4 address may end it.
std::optional<std::array<std::uint16_t, 8>> Ipv6Groups(std::string_view text)
{
    std::array<std::uint16_t, 8> head{};
    std::array<std::uint16_t, 8> tail{};
    std::size_t heads = 0;
    std::size_t tails = 0;
    bool gap = false;
    if (text.substr(0, 2) == "::") {
        gap = true;
        text.remove_prefix(2);
    } else if (!text.empty() && text.front() == ':') {
        return std::nullopt;
    }
    while (!text.empty()) {
        auto& groups = gap ? tail : head;
        std::size_t& count = gap ? tails : heads;
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (group.find('.') != std::string_view::npos) {
            // Strictly four decimal parts, as inet_pton reads them.
            const std::size_t dots = static_cast<std::size_t>(std::count(group.begin(), group.end(), '.'));
            if (colon != std::string_view::npos || dots != 3 || heads + tails + 2 > 8 ||
                !std::all_of(group.begin(), group.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; }))
                return std::nullopt;
            const auto v4 = Ipv4Value(group);
            if (!v4)
                return std::nullopt;
            for (std::string_view rest = group; !rest.empty();) {
                const std::size_t dot = rest.find('.');
                const std::string_view part = rest.substr(0, dot);
                if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
                    return std::nullopt;
                rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
                if (dot != std::string_view::npos && rest.empty())
                    return std::nullopt;
            }
            groups[count++] = static_cast<std::uint16_t>(*v4 >> 16);
            groups[count++] = static_cast<std::uint16_t>(*v4 & 0xFFFF);
            text = {};
            break;
        }
        if (group.empty() || group.size() > 4 || heads + tails == 8 ||
            !std::all_of(group.begin(), group.end(), [](unsigned char c) { return std::isxdigit(c); }))
            return std::nullopt;
        groups[count++] = static_cast<std::uint16_t>(std::stoul(std::string(group), nullptr, 16));
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
        if (text.substr(0, 1) == ":") {
            if (gap)
                return std::nullopt;
            gap = true;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;
        }
    }
    if (gap ? heads + tails > 7 : heads != 8)
        return std::nullopt;
    std::array<std::uint16_t, 8> groups{};
    std::copy(head.begin(), head.begin() + static_cast<long>(heads), groups.begin());
    std::copy(tail.begin(), tail.begin() + static_cast<long>(tails), groups.end() - static_cast<long>(tails));
    return groups;
}

// The shortest form: lower case, no leading zeros, the first longest run
// of two or more zero groups as "::".
std::string Ipv6Text(const std::array<std::uint16_t, 8>& groups)
{
    std::size_t runStart = 8;
    std::size_t runLength = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == runStart) {
            text += "::";
            i += runLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        char group[8];
        std::snprintf(group, sizeof group, "%x", static_cast<unsigned>(groups[i]));
        text += group;
    }
    return text;
}

}  // namespace

std::optional<std::string> NumericHostForm(std::string_view host)
{
    if (host.find(':') == std::string_view::npos) {
        const auto v4 = Ipv4Value(host);
        return v4 ? std::optional<std::string>(DottedQuad(*v4)) : std::nullopt;
    }
    // A zone names the link an address is on: fe80::1%eth0 and %eth1 differ.
    const std::size_t percent = host.find('%');
    const auto groups = Ipv6Groups(host.substr(0, percent));
    if (!groups)
        return std::nullopt;
    const bool mapped = std::all_of(groups->begin(), groups->begin() + 5, [](std::uint16_t g) { return g == 0; }) &&
                        (*groups)[5] == 0xFFFF;
    if (mapped)
        return DottedQuad((std::uint32_t{(*groups)[6]} << 16) | (*groups)[7]);
    return Ipv6Text(*groups) + std::string(percent == std::string_view::npos ? "" : host.substr(percent));
}

std::string NetworkAddress::Text() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(kScheme) + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsNetworkPort(std::string_view text)
{
    return HasScheme(text);
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string& error)
{
    std::string_view rest = HasScheme(text) ? text.substr(kScheme.size()) : text;
    const auto refuse = [&](const std::string& why) {
        error = "\"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };

    NetworkAddress address;
    std::string_view portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return refuse("an IPv6 address in brackets needs its closing \"]\"");
        address.host = std::string(rest.substr(1, close - 1));
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return refuse("only \":PORT\" may follow the \"]\"");
            portText = after.substr(1);
            if (portText.empty())
                return refuse("the port number is missing after the \":\"");
        }
    } else if (std::count(rest.begin(), rest.end(), ':') > 1) {
        address.host = std::string(rest);  // a bare IPv6 address takes the default port
    } else if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        address.host = std::string(rest.substr(0, colon));
        portText = rest.substr(colon + 1);
        if (portText.empty())
            return refuse("the port number is missing after the \":\"");
    } else {
        address.host = std::string(rest);
    }

    if (address.host.empty())
        return refuse("the host is missing; use tcp:HOST or tcp:HOST:PORT");
    if (!PlausibleHost(address.host))
        return refuse("\"" + address.host + "\" is not a host name or address");
    if (!portText.empty()) {
        const auto port = PortNumber(portText);
        if (!port)
            return refuse("the port must be a number from 1 to 65535");
        address.port = *port;
    }
    return address;
}

}  // namespace quav
