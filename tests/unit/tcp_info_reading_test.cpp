/*
 * Judges from successive looks at a connection's TCP counters whether the other end still answers.
 * Each case passes its looks in order to one AnswerWatch and checks only what the last one reads
 * as. Silence shows as unacknowledged data sent again and again within a single timeout episode,
 * with nothing new moving in either direction; the other cases each change one part of that
 * picture. The held byte count is checked separately at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/tcp_info_reading.h"

namespace quav::socket_api {
namespace {

// In bytes; most cases state their resends as multiples of it.
constexpr std::uint32_t kSegment = 1460;

// Builds one look. Apart from the bytes in flight and the state, the numbers are running totals,
// so a later look in a case repeats the earlier totals plus what happened since.
TcpCounts Look(std::uint32_t inFlight, std::uint64_t out, std::uint64_t retransmitted, std::uint32_t episodes,
               std::uint64_t in = 0, TcpState state = TcpState::Established)
{
    TcpCounts counts;
    counts.state = state;
    counts.segmentSize = kSegment;
    counts.bytesInFlight = inFlight;
    counts.bytesOut = out;
    counts.bytesIn = in;
    counts.bytesRetransmitted = retransmitted;
    counts.timeoutEpisodes = episodes;
    return counts;
}

// New data is the growth of bytesOut less the growth of bytesRetransmitted. From 100000 to 104380
// with 4380 resent, nothing new went out; from 100000 to 204380 with the same 4380, 100000 new
// bytes did, which takes room at the printer.
struct WatchCase {
    const char* name;
    std::vector<TcpCounts> looks;
    // Resends are weighed against what is in flight as well as the segment size: 600 bytes resent
    // with 200 in flight is three rounds, though less than one segment of 1460.
    PeerAnswer last;  // what the last look reads as
};

class AnswerWatchTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(AnswerWatchTest, ReadsTheLastLook)
{
    // One watch serves the whole case, because the answer rests on what changed between looks; a
    // new watch for each look would have nothing to compare with.
    AnswerWatch watch;
    PeerAnswer answer = PeerAnswer::Unknown;
    for (const TcpCounts& look : GetParam().looks)
        answer = watch.Judge(look);
    EXPECT_EQ(answer, GetParam().last);
}

// bytesOut counts what was sent again too; 64 KiB in flight.
INSTANTIATE_TEST_SUITE_P(
    Looks, AnswerWatchTest,
    ::testing::Values(
        WatchCase{"GoneAfterThreeResendsInOneEpisode",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 3 * kSegment, 3 * kSegment, 1)},
                  PeerAnswer::Silent},
        WatchCase{"OneLostSegmentIsNotGone",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + kSegment, kSegment, 1)},
                  PeerAnswer::Answering},
        WatchCase{"ResendsWithoutATimeOutAreNotGone",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 5 * kSegment, 5 * kSegment, 0)},
                  PeerAnswer::Answering},
        // A busy printer's closed window: nothing in flight, the probes answered.
        WatchCase{"BusyPrinterHoldsNothingInFlight",
                  {Look(0, 100000, 0, 0), Look(0, 100000, 0, 0), Look(0, 100000, 0, 0)},
                  PeerAnswer::Answering},
        // The second episode began after an acknowledgement ended the first.
        WatchCase{"TwoEpisodesMeanAnAnswerCameBetween",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 6 * kSegment, 6 * kSegment, 2)},
                  PeerAnswer::Answering},
        WatchCase{"NewDataOutMeansThePrinterMadeRoom",
                  {Look(65536, 100000, 0, 0), Look(65536, 200000 + 3 * kSegment, 3 * kSegment, 1)},
                  PeerAnswer::Answering},
        WatchCase{"BytesFromThePrinterMeanItAnswers",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 3 * kSegment, 3 * kSegment, 1, 12)},
                  PeerAnswer::Answering},
        // Once gone, the watch starts again from the look after the answer.
        WatchCase{"AnAnswerAfterSilenceStartsAfresh",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 3 * kSegment, 3 * kSegment, 1),
                   Look(65536, 300000, 3 * kSegment, 1), Look(65536, 300000 + kSegment, 4 * kSegment, 2)},
                  PeerAnswer::Answering},
        // The last 200 bytes, sent again three times.
        WatchCase{"ShortTailResentCountsBySize",
                  {Look(200, 100000, 0, 0), Look(200, 100600, 600, 1)},
                  PeerAnswer::Silent},
        WatchCase{"WhileConnectingNothingIsTold",
                  {Look(65536, 100000, 0, 0), Look(65536, 100000 + 3 * kSegment, 3 * kSegment, 1, 0,
                                                    TcpState::SynSent)},
                  PeerAnswer::Unknown},
        // Our side ended, the last data still unanswered.
        WatchCase{"GoneWhileDrainingAfterOurEnd",
                  {Look(4096, 100000, 0, 0, 0, TcpState::FinWait1),
                   Look(4096, 100000 + 3 * kSegment, 3 * kSegment, 1, 0, TcpState::FinWait1)},
                  PeerAnswer::Silent}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

TEST(HeldBytesTest, AreWhatThePrinterHasNotAcknowledged)
{
    // Held bytes follow the data in flight, not the total sent: 100000 went out, 65536 are still
    // unacknowledged.
    EXPECT_EQ(HeldBytes(Look(65536, 100000, 0, 0)), 65536u);
    EXPECT_EQ(HeldBytes(Look(0, 100000, 0, 0)), 0u);
}

}  // namespace
}  // namespace quav::socket_api
