#include "net/tcp_info_reading.h"

#include <algorithm>

namespace quav::socket_api {
namespace {

// The states in which we still send and wait for acknowledgements.
bool CarriesData(TcpState state)
{
    switch (state) {
    case TcpState::Established:
    case TcpState::FinWait1:
    case TcpState::CloseWait:
    case TcpState::Closing:
    case TcpState::LastAck:
        return true;
    default:
        return false;
    }
}

// A lost segment of a live connection is answered after one time-out or
// two; the same data sent this many times with nothing acknowledged has
// nobody left to answer it (with the system's doubling waits, seconds).
constexpr std::uint64_t kResendsWithoutAnswer = 3;

}  // namespace

std::uint64_t HeldBytes(const TcpCounts& counts)
{
    return counts.bytesInFlight;
}

bool AnswerWatch::HeardFromPeerSince(const TcpCounts& now) const
{
    const TcpCounts& then = *answered_;
    // Counts that went back belong to another connection.
    if (now.bytesOut < then.bytesOut || now.bytesRetransmitted < then.bytesRetransmitted ||
        now.timeoutEpisodes < then.timeoutEpisodes)
        return true;
    const std::uint64_t resent = now.bytesRetransmitted - then.bytesRetransmitted;
    // New data leaves only once the peer has made room for it; two episodes
    // mean an acknowledgement ended the first.
    return now.bytesIn > then.bytesIn || now.bytesOut - then.bytesOut > resent ||
           now.timeoutEpisodes > then.timeoutEpisodes + 1;
}

PeerAnswer AnswerWatch::Judge(const TcpCounts& now)
{
    if (!CarriesData(now.state)) {
        answered_.reset();
        return PeerAnswer::Unknown;
    }
    if (!answered_ || now.bytesInFlight == 0 || HeardFromPeerSince(now)) {
        answered_ = now;
        return PeerAnswer::Answering;
    }
    const TcpCounts& then = *answered_;
    // What one time-out sends again: a segment, or less at the end of the data.
    const std::uint64_t full = now.segmentSize > 0 ? now.segmentSize : now.bytesInFlight;
    const std::uint64_t segment = std::max<std::uint64_t>(1, std::min<std::uint64_t>(full, now.bytesInFlight));
    const bool timedOut = now.timeoutEpisodes > then.timeoutEpisodes;
    const bool resentUnanswered = now.bytesRetransmitted - then.bytesRetransmitted >= kResendsWithoutAnswer * segment;
    return timedOut && resentUnanswered ? PeerAnswer::Silent : PeerAnswer::Answering;
}

}  // namespace quav::socket_api
