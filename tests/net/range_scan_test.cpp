#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loopback.h"
#include "net/address_range.h"
#include "net/network_address.h"
#include "net/range_scan.h"

namespace quav {
namespace {

using namespace std::chrono_literals;

// 127.83.X.0/28 with X picked per run, so that runs side by side do not
// meet: listeners on .1 and .2, backlogs full on .3 and .4, nothing on the
// rest. Every one at the raw print port, as printers are.
class ScannedBlock {
public:
    ScannedBlock()
    {
        std::random_device seed;
        for (int attempt = 0; attempt < 20 && !ok(); ++attempt) {
            listening_.clear();
            full_.clear();
            block_ = "127.83." + std::to_string(1 + seed() % 254) + ".";
            for (const char* host : {"1", "2"})
                listening_.push_back(std::make_unique<testing::QuietListener>(block_ + host, kRawPrintPort));
            for (const char* host : {"3", "4"})
                full_.push_back(std::make_unique<testing::FullListener>(block_ + host, kRawPrintPort));
        }
    }

    bool ok() const
    {
        bool all = !listening_.empty();
        for (const auto& listener : listening_)
            all = all && listener->ok();
        for (const auto& listener : full_)
            all = all && listener->ok();
        return all;
    }

    AddressRange Range() const
    {
        std::string error;
        return *ParseAddressRange(block_ + "0/28", error);
    }
    std::uint32_t Host(int last) const { return Range().network + static_cast<std::uint32_t>(last); }
    std::vector<std::unique_ptr<testing::QuietListener>>& listening() { return listening_; }

private:
    std::string block_;
    std::vector<std::unique_ptr<testing::QuietListener>> listening_;
    std::vector<std::unique_ptr<testing::FullListener>> full_;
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

    EXPECT_EQ(result.accepted, (std::vector<std::uint32_t>{block.Host(1), block.Host(2)}));
    EXPECT_EQ(result.tried, 14u);  // .0 and .15 are the network's and its broadcast
    EXPECT_EQ(result.silent, 2u);
    EXPECT_EQ(result.refused, 10u);
    EXPECT_FALSE(result.cancelled);
    for (auto& listener : block.listening()) {
        const testing::QuietListener::Taken taken = listener->TakeAll();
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

    EXPECT_EQ(result.accepted, (std::vector<std::uint32_t>{block.Host(1), block.Host(2)}));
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
