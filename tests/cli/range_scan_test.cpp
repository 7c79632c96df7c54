/*
 * Runs the quav binary as a child process and checks discover --scan on loopback: which addresses
 * it lists, how many it tries and which ranges it refuses. Each test hands a range to the
 * fixture's Scan and reads the exit code and the text or JSON output; one also asks the listeners
 * what reached them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "config_folder.h"
#include "json_lines.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace quav {
namespace {

using testing::RunToEnd;

// Members are built anew for each test and before SetUp, so the listeners are already up, or known
// to have failed, when SetUp looks at them.
class QuavRangeScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the first run of quav, since the --help probe below is a run too.
        testing::UseConfigFolder(dir_ / "config");
        // A skip in SetUp returns at once and keeps the test body from running, so a build without
        // the command doesn't fail.
        if (RunToEnd({QUAV_BIN, "--help"}).out.find("\n  discover ") == std::string::npos)
            GTEST_SKIP() << "this quav has no discover command";
        ASSERT_TRUE(block_.ok()) << "no free 127.83.X.0/28 block at port 9100";
    }

    testing::Finished Scan(const std::vector<std::string>& more)
    {
        // The timeout stands before the discover command; whatever the test passes, --json
        // included, follows it.
        std::vector<std::string> argv{QUAV_BIN, "--net-timeout", "1", "discover"};
        argv.insert(argv.end(), more.begin(), more.end());
        return RunToEnd(argv);
    }

    testing::TempDir dir_;
    testing::PrinterBlock block_;
};

// Two silent addresses within one second each: the scan ends, with the two
// listeners alone, which were let go without a byte.
TEST_F(QuavRangeScan, ListsTheAddressesThatAcceptedAndSendsNothing)
{
    const testing::Finished text = Scan({"--scan", block_.prefix() + "0/28"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(testing::TextLines(text.out),
              (std::vector<std::string>{"tcp:" + block_.Host(1) + ":9100", "tcp:" + block_.Host(2) + ":9100"}));
    // A /28 has 16 addresses; without the network and broadcast addresses 14 are left to try. The
    // tally goes to stderr, so stdout holds port names alone.
    EXPECT_NE(text.err.find("Tried 14 of 14 addresses"), std::string::npos) << text.err;

    const testing::Finished json = Scan({"--json", "--scan", block_.prefix() + "0/28"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto lines = testing::JsonLines(json.out);
    // One line per listener, then the result line. The assert stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[0], nlohmann::json({{"kind", "address"},
                                        {"port_name", "tcp:" + block_.Host(1) + ":9100"},
                                        {"address", block_.Host(1)},
                                        {"port", 9100}}));
    EXPECT_EQ(lines[1]["address"], block_.Host(2));
    EXPECT_EQ(lines[2]["result"], "ok");
    EXPECT_EQ(lines[2]["found"], 2);
    EXPECT_EQ(lines[2]["tried"], 14);

    // Read only after both scans: another scan above would raise the count of connections.
    for (const testing::QuietListener::Taken& taken : block_.TakeAll()) {
        EXPECT_EQ(taken.connections, 2);  // one per scan
        EXPECT_EQ(taken.bytes, 0);
    }
}

// Without --force each is refused; --force lifts the /22 limit alone.
TEST_F(QuavRangeScan, RefusesABadOrTooWideRange)
{
    struct Case {
        std::string range;
        std::string says;
        bool forceTakesIt;
    };
    for (const Case& c : std::vector<Case>{
             {block_.prefix() + "0/21", "holds 2046 addresses, more than a /22 (1024); add --force", true},
             {"fd00::/120", "IPv6 ranges are not scanned", false},
             {"127.83.0.0/8x", "not an IPv4 range", false},
             {"127.0.0.0/8", "at most a /16", false},
         }) {
        const testing::Finished unforced = Scan({"--scan", c.range});
        EXPECT_EQ(unforced.exitCode, 2) << c.range;
        EXPECT_NE(unforced.err.find(c.says), std::string::npos) << unforced.err;
        EXPECT_TRUE(unforced.out.empty()) << unforced.out;
        // With --force this range would really be scanned, so it has no second refusal to check.
        if (c.forceTakesIt)
            continue;
        const testing::Finished forced = Scan({"--json", "--scan", c.range, "--force"});
        EXPECT_EQ(forced.exitCode, 2) << c.range;
        const auto lines = testing::JsonLines(forced.out);
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was printed.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["reason"], "usage");
    }
}

// Refusals come back at once on loopback, so a forced /21 is cheap here. It
// keeps to 127.85/16, away from the blocks whose listeners count connections.
TEST_F(QuavRangeScan, ForceTakesARangeWiderThanA22)
{
    const testing::PrinterBlock wide(85);
    ASSERT_TRUE(wide.ok()) << "no free 127.85.X.0/28 block at port 9100";
    const testing::Finished run = Scan({"--json", "--scan", wide.prefix() + "0/21", "--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    // A /21 has 2048 addresses, less the network and broadcast ones.
    EXPECT_EQ(lines.back()["tried"], 2046);
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.contains("kind"))
            found.push_back(line["address"]);
    // Other runs may listen in the same /21; ours are among what it found.
    for (int last : {1, 2})
        EXPECT_NE(std::find(found.begin(), found.end(), wide.Host(last)), found.end()) << wide.Host(last);
}

}  // namespace
}  // namespace quav
