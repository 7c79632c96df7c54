#include "net/network_errors.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quav {
namespace {

std::string Seconds(std::chrono::milliseconds timeout)
{
    const auto ms = timeout.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string InParentheses(const std::string& systemText)
{
    return systemText.empty() ? std::string() : " (" + systemText + ")";
}

// The system's text, unless it only says again what the sentence says.
std::string UnlessSaid(const std::string& systemText, std::string_view word)
{
    std::string lower = systemText;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool onlyThat = lower.find(word) != std::string::npos && lower.size() < word.size() + 16;
    return onlyThat ? std::string() : InParentheses(systemText);
}

}  // namespace

std::string NetworkErrorText(const NetworkAddress& address, NetworkError error, const std::string& systemText,
                             std::chrono::milliseconds timeout)
{
    const std::string who = address.Text() + ": ";
    switch (error) {
    case NetworkError::HostNotFound:
        return who + "cannot find the host \"" + address.host + "\"" + InParentheses(systemText) +
               "; check the name or give the printer's address";
    case NetworkError::LookupTimedOut:
        return who + "cannot find the host \"" + address.host + "\": the name service gave no answer within " +
               Seconds(timeout) + "; check the name or give the printer's address";
    case NetworkError::Refused:
        return who + "the connection was refused" + UnlessSaid(systemText, "refused") +
               "; nothing takes print data there: check the address, the port (raw printing is usually 9100) and "
               "that the printer is on";
    case NetworkError::ConnectTimedOut:
        return who + "no answer within " + Seconds(timeout) + InParentheses(systemText) +
               "; check that the printer is on and reachable, or that its connection is free";
    case NetworkError::Unreachable:
        return who + "cannot reach the printer" + InParentheses(systemText) +
               "; check the address and that the printer is on and on a network this computer reaches";
    case NetworkError::Reset:
        return who + "the printer reset the connection" + UnlessSaid(systemText, "reset") +
               "; it may not have taken all the data";
    case NetworkError::ClosedEarly:
        return who + "the printer closed the connection before taking everything" + InParentheses(systemText);
    case NetworkError::NeverClosed:
        return who + "the printer did not close the connection within " + Seconds(timeout) +
               " after the last data; it may not have taken all of it";
    case NetworkError::StoppedAnswering:
        return who + "the printer stopped answering: it may be off or unplugged" + InParentheses(systemText);
    case NetworkError::Cancelled:
        return who + "cancelled while connecting; nothing was sent";
    case NetworkError::Other:
        break;
    }
    return who + systemText;
}

}  // namespace quav
