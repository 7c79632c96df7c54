#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "loopback.h"
#include "net/address_range.h"
#include "net/network_address.h"
#include "net/range_scan.h"

namespace quav {
namespace {

using namespace std::chrono_literals;

struct ScannedBlock : testing::PrinterBlock {
    AddressRange Range() const
    {
        std::string error;
        return *ParseAddressRange(prefix() + "0/28", error);
    }
    std::uint32_t Number(int last) const { return Range().network + static_cast<std::uint32_t>(last); }
};

ScanOptions Options(std::size_t window)
{
    ScanOptions options;
    options.port = kRawPrintPort;
    options.timeout = 1s;
    options.window = window;
    return options;
}

class RangeScanTest : public ::testing::TestWithParam<std::size_t> {};

// A window narrower than the range refills as connects end; one of 1 and
// one that holds the whole range find the same.
TEST_P(RangeScanTest, FindsTheListenersAloneAndSendsThemNothing)
{
    ScannedBlock block;
    ASSERT_TRUE(block.ok()) << "no free 127.83.X.0/28 block at port 9100";
    const ScanResult result = ScanRange(block.Range(), Options(GetParam()));

    EXPECT_EQ(result.accepted, (std::vector<std::uint32_t>{block.Number(1), block.Number(2)}));
    EXPECT_EQ(result.tried, 14u);  // .0 and .15 are the network's and its broadcast
    EXPECT_EQ(result.silent, 2u);
    EXPECT_EQ(result.refused, 10u);
    EXPECT_FALSE(result.cancelled);
    for (const testing::QuietListener::Taken& taken : block.TakeAll()) {
        EXPECT_EQ(taken.connections, 1);
        EXPECT_EQ(taken.bytes, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RangeScanTest, ::testing::Values(std::size_t{1}, std::size_t{3}, std::size_t{512}));

TEST(RangeScan, StopsWhenAskedWithConnectsStillWaiting)
{
    ScannedBlock block;
    ASSERT_TRUE(block.ok());
    ScanOptions options = Options(512);
    options.timeout = 60s;
    options.keepGoing = [] { return false; };
    const ScanResult result = ScanRange(block.Range(), options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_LT(result.tried, 14u);  // the full backlogs never answered
}

// With few descriptors left the scan goes on with fewer connects at once
// instead of counting the addresses it had no socket for as failed.
TEST(RangeScan, NarrowsItsWindowWhenDescriptorsRunOut)
{
    ScannedBlock block;
    ASSERT_TRUE(block.ok());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Room for four sockets above the descriptors open now.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit narrow = before;
    narrow.rlim_cur = static_cast<rlim_t>(lowestFree + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
    const ScanResult result = ScanRange(block.Range(), Options(512));
    ::setrlimit(RLIMIT_NOFILE, &before);

    EXPECT_EQ(result.accepted, (std::vector<std::uint32_t>{block.Number(1), block.Number(2)}));
    EXPECT_EQ(result.tried, 14u);
    EXPECT_EQ(result.failed, 0u) << result.failure;
}

TEST(RangeScan, WindowKeepsDescriptorsFree)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit narrow = before;
    narrow.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
    const std::size_t window = ScanWindow();
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_GE(window, 1u);
    EXPECT_LT(window, 100u);
}

}  // namespace
}  // namespace quav
