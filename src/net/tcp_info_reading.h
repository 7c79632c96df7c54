#pragma once

#include <cstdint>
#include <optional>

#include "net/socket_api.h"

// Windows reports a connection as counts kept since it opened (no time of
// the last acknowledgement): whether the peer still answers is read from
// how those counts moved between one look and the next.
namespace quav::socket_api {

// The connection's state as Windows numbers it.
enum class TcpState : std::uint32_t {
    Closed = 0,
    Listen,
    SynSent,
    SynReceived,
    Established,
    FinWait1,
    FinWait2,
    CloseWait,
    Closing,
    LastAck,
    TimeWait
};

// The fields of one look at a connection that tell whether its peer answers.
struct TcpCounts {
    TcpState state = TcpState::Closed;
    std::uint32_t segmentSize = 0;
    std::uint32_t bytesInFlight = 0;  // sent, not yet acknowledged
    std::uint64_t bytesOut = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesRetransmitted = 0;
    std::uint32_t timeoutEpisodes = 0;  // one episode: time-outs in a row until an acknowledgement
};

// What the system still holds for the peer: what it sent and the peer did
// not acknowledge.
std::uint64_t HeldBytes(const TcpCounts& counts);

// Follows one connection from look to look.
class AnswerWatch {
public:
    PeerAnswer Judge(const TcpCounts& now);

private:
    bool HeardFromPeerSince(const TcpCounts& now) const;

    // The last look after which the peer was known to answer.
    std::optional<TcpCounts> answered_;
};

}  // namespace quav::socket_api
