/*
 * Checks how IPv4 range text becomes a first and last host to try, and how wide a range may be.
 * The table cases parse a text and compare its normal form, end hosts and count, while the two
 * plain tests cover text that must be refused and the width limits. Width is judged on a range
 * already parsed, so that test parses each text before asking.
 */
#include <gtest/gtest.h>

#include "net/address_range.h"

namespace quav {
namespace {

struct RangeCase {
    const char* text;
    const char* normal;  // the range as Text() writes it
    const char* first;
    const char* last;
    // Hosts to try, not the size of the block: a /22 spans 1024 addresses and loses its network
    // and broadcast address, leaving 1022, while a /31 or /32 loses none.
    std::uint64_t count;
};

class AddressRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AddressRangeTest, TriesTheHostsOfTheRange)
{
    const RangeCase& c = GetParam();
    std::string error;
    const auto range = ParseAddressRange(c.text, error);
    // Must stop the test here, since the checks below dereference the result.
    ASSERT_TRUE(range) << error;
    EXPECT_EQ(range->Text(), c.normal);
    EXPECT_EQ(Ipv4Text(range->first), c.first);
    EXPECT_EQ(Ipv4Text(range->last), c.last);
    EXPECT_EQ(range->Count(), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressRangeTest,
    ::testing::Values(RangeCase{"10.0.3.0/24", "10.0.3.0/24", "10.0.3.1", "10.0.3.254", 254},
                      RangeCase{"10.0.3.77/24", "10.0.3.0/24", "10.0.3.1", "10.0.3.254", 254},  // host bits dropped
                      RangeCase{"192.168.4.0/22", "192.168.4.0/22", "192.168.4.1", "192.168.7.254", 1022},
                      RangeCase{"10.0.0.4/30", "10.0.0.4/30", "10.0.0.5", "10.0.0.6", 2},
                      RangeCase{"10.0.0.4/31", "10.0.0.4/31", "10.0.0.4", "10.0.0.5", 2},  // a link: both hosts
                      RangeCase{"10.0.0.9/32", "10.0.0.9/32", "10.0.0.9", "10.0.0.9", 1},
                      RangeCase{"10.0.0.9", "10.0.0.9/32", "10.0.0.9", "10.0.0.9", 1},
                      RangeCase{"255.255.255.255/32", "255.255.255.255/32", "255.255.255.255", "255.255.255.255", 1}));

TEST(AddressRange, RefusesWhatIsNoIpv4Range)
{
    for (const char* text : {"", "10.0.3/24", "10.0.3.0/", "10.0.3.0/33", "10.0.3.256/24", "010.0.3.0/24",
                             "10.0.3.0/24x", "10.0.3.0 /24", "printer.local/24", "10.0.3.0/-1"}) {
        // Fresh for each text, so a message left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(ParseAddressRange(text, error)) << text;
        EXPECT_NE(error.find("not an IPv4 range"), std::string::npos) << text << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(ParseAddressRange("fd00::/120", error));
    EXPECT_NE(error.find("IPv6 ranges are not scanned"), std::string::npos) << error;
}

TEST(AddressRange, WiderThanA22NeedsForceAndNothingWiderThanA16IsTaken)
{
    std::string error;
    // Dereferences the result unchecked, so give it only text that parses.
    const auto range = [&](const char* text) { return *ParseAddressRange(text, error); };
    EXPECT_EQ(RefuseRangeWidth(range("10.0.0.0/22"), false), "");
    // A /21 spans 2048 addresses, less two gives 2046; the 1024 in the message is the full /22
    // block.
    EXPECT_EQ(RefuseRangeWidth(range("10.0.0.0/21"), false),
              "10.0.0.0/21 holds 2046 addresses, more than a /22 (1024); add --force to scan them all");
    EXPECT_EQ(RefuseRangeWidth(range("10.0.0.0/21"), true), "");
    EXPECT_EQ(RefuseRangeWidth(range("10.0.0.0/16"), true), "");
    EXPECT_NE(RefuseRangeWidth(range("10.0.0.0/15"), true).find("at most a /16"), std::string::npos);
    EXPECT_NE(RefuseRangeWidth(range("0.0.0.0/0"), true).find("4294967294 addresses"), std::string::npos);
}

}  // namespace
}  // namespace quav
