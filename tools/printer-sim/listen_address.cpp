/*
 * Splits PORT, HOST:PORT or [ADDR]:PORT into the listen options, and on text that does not fit
 * sets the error and leaves the options alone.
 */
#include <algorithm>
#include <cctype>

#include "tcp_printer.h"

namespace quav::sim {

bool ParseListenAddress(const std::string& text, ListenOptions& options, std::string& error)
{
    std::string host;
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) {
            error = "\"" + text + "\": an IPv6 address is written [ADDR]:PORT";
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // The length is tested before the conversion, so std::stoul gets at most five digits and
    // cannot throw; 65536 passes that test and fails on the range.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        std::stoul(port) > 65535) {
        error = "\"" + text + "\": the port must be a number from 0 (any free port) to 65535";
        return false;
    }
    // A bare port or ":9100" keeps the address already in the options.
    if (!host.empty())
        options.address = host;
    options.port = static_cast<std::uint16_t>(std::stoul(port));
    return true;
}

}  // namespace quav::sim
