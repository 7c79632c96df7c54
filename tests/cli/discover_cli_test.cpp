/*
 * Tests the discover command where no avahi-daemon can be reached, and its refusal of bad
 * arguments. The missing daemon counts as a note, not a failure: the run exits with 0 and still
 * lists the printers named in the settings. The same facts are checked as text, as JSON and as a
 * settings fragment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "json_lines.h"
#include "quav_cli_fixture.h"
#include "text_lines.h"

namespace quav {
namespace {

using testing::JsonLines;
using testing::TextLines;

// Shared by both forms of output, so text and JSON must give the same words.
const std::string kNoDaemon =
    "avahi-daemon is not running: network printers cannot be found by name; start it, or name them in [network]";

// Never start one here: it would announce this machine on the real network.
bool AvahiDaemonReachable()
{
    // Either trace of a daemon is enough to skip, since the answers expected below hold only
    // without one.
    return std::filesystem::exists("/run/avahi-daemon/socket") || std::filesystem::exists("/run/avahi-daemon/pid");
}

TEST_F(QuavCli, DiscoverWithoutAvahiDaemonSaysSoAndListsTheNamedPrinters)
{
    if (AvahiDaemonReachable())
        GTEST_SKIP() << "skipped: an avahi-daemon runs in this machine's namespace";
    std::ofstream(Path("settings.toml")) << "[network]\n\"Halle 2\" = \"tcp:10.77.0.11\"\n";

    const auto text = Quav({"--config", Path("settings.toml"), "discover", "--time", "0.2"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(TextLines(text.err), std::vector<std::string>{"quav: " + kNoDaemon});
    // The settings give no port number, and the listing shows the address completed with 9100.
    EXPECT_EQ(text.out, "Named in the settings:\n  Halle 2  tcp:10.77.0.11:9100\n");

    const auto json = Quav({"--json", "--config", Path("settings.toml"), "discover", "--time", "0.2"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // With --json the note moves into the "browse" line on stdout, and stderr stays empty.
    EXPECT_EQ(json.err, "");
    const auto lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[0]["kind"], "browse");
    EXPECT_EQ(lines[0]["status"], "no-service");
    EXPECT_EQ(lines[0]["detail"], kNoDaemon);
    // dump() writes keys in alphabetical order, so comparing text is dependable.
    EXPECT_EQ(lines[1].dump(), R"({"address":"tcp:10.77.0.11:9100","kind":"network","name":"Halle 2"})");
    EXPECT_EQ(lines[2]["result"], "ok");
    // Counts what browsing found; the printer named in the settings is not included.
    EXPECT_EQ(lines[2]["found"], 0);

    // Nothing found, nothing to paste: no table header that could break a file it is appended to.
    const auto asNetwork = Quav({"--config", Path("settings.toml"), "discover", "--time", "0.2", "--as-network"});
    EXPECT_EQ(asNetwork.exitCode, 0) << asNetwork.err;
    EXPECT_EQ(asNetwork.out.find("[network]"), std::string::npos) << asNetwork.out;
}

TEST_F(QuavCli, DiscoverRefusesABadTimeAndTwoFormsAtOnce)
{
    const std::vector<std::vector<std::string>> refused = {
        {"discover", "--time", "0"},
        {"discover", "--time", "61"},
        {"discover", "--time", "soon"},
        {"discover", "--as-network", "--as-printers"},
        {"discover", "--force"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.back());
        const auto run = Quav(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        // Stdout may be redirected into a settings file, so a refusal must put nothing there.
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace quav
