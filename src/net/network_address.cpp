#include "net/network_address.h"

#include <algorithm>
#include <cctype>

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

}  // namespace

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
