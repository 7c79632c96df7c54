/*
 * Runs ParseNetworkAddress and IsNetworkPort over tables of texts, so that a new form or refusal
 * is one more row. Accepted texts are judged by host, port and what Text() writes back, refused
 * ones by the wording of the error. Where a text gives no port, 9100 is expected.
 */
#include <gtest/gtest.h>

#include "net/network_address.h"

namespace quav {
namespace {

TEST(NetworkAddressTest, ReadsHostsAndPortsInEveryForm)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
        // The one normal form: lower-case scheme, port spelled out, brackets round a host with
        // colons. So tcp:fe80::1, whose colons all belong to the host, comes back as
        // tcp:[fe80::1]:9100.
        const char* written;
    };
    const Case cases[] = {
        {"tcp:10.0.0.7", "10.0.0.7", 9100, "tcp:10.0.0.7:9100"},
        {"tcp:printer.local:9101", "printer.local", 9101, "tcp:printer.local:9101"},
        {"TCP:printer", "printer", 9100, "tcp:printer:9100"},
        {"192.168.1.50:1", "192.168.1.50", 1, "tcp:192.168.1.50:1"},
        {"tcp:[::1]:65535", "::1", 65535, "tcp:[::1]:65535"},
        {"tcp:[::1]", "::1", 9100, "tcp:[::1]:9100"},
        {"tcp:fe80::1", "fe80::1", 9100, "tcp:[fe80::1]:9100"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = ParseNetworkAddress(c.text, error);
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->Text(), c.written);
    }
}

TEST(NetworkAddressTest, RefusesWhatNamesNoPrinter)
{
    const std::pair<const char*, const char*> cases[] = {
        {"tcp:", "host is missing"},
        {"tcp::9100", "host is missing"},
        {"tcp:host:", "port number is missing"},
        {"tcp:host:0", "from 1 to 65535"},
        {"tcp:host:65536", "from 1 to 65535"},
        {"tcp:host:91a", "from 1 to 65535"},
        {"tcp:[::1", "closing \"]\""},
        {"tcp:[::1]9100", "only \":PORT\""},
        {"tcp:a b", "not a host name"},
        {"tcp:/dev/lp0", "not a host name"},
    };
    for (const auto& [text, says] : cases) {
        std::string error;
        EXPECT_FALSE(ParseNetworkAddress(text, error)) << text;
        // The error has to quote the whole input as well as give the reason.
        EXPECT_NE(error.find(text), std::string::npos) << error;
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

TEST(NetworkAddressTest, OnlyTheSchemeMarksANetworkPort)
{
    EXPECT_TRUE(IsNetworkPort("tcp:x"));
    EXPECT_TRUE(IsNetworkPort("Tcp:x"));
    // The scheme counts only at the very start, and only with its colon.
    EXPECT_FALSE(IsNetworkPort("/dev/tcp:x"));
    EXPECT_FALSE(IsNetworkPort("tcp"));
}

}  // namespace
}  // namespace quav
