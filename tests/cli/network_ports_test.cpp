#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "config_folder.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace quav {
namespace {

using testing::TextLines;

// The row of a [network] printer, by where it stands in the listing.
std::size_t RowOf(const std::vector<std::string>& lines, const std::string& name)
{
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.rfind("  " + name + "  ", 0) == 0; });
    return static_cast<std::size_t>(it - lines.begin());
}

// Connections of this machine still waiting for an answer from 127.0.0.1:port.
int WaitingConnectionsTo(int port)
{
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    // The table is made afresh for each read of it, so a socket that comes
    // or goes meanwhile can show a neighbour twice: each attempt is counted
    // once, by its own local port.
    std::set<std::string> attempts;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        fields >> slot >> local >> rem >> state;
        if (rem == remote && state == "02")  // SYN_SENT
            attempts.insert(local);
    }
    return static_cast<int>(attempts.size());
}

std::string NetworkSettings(const std::vector<std::pair<std::string, std::string>>& printers)
{
    std::string text = "[network]\n";
    for (const auto& [name, address] : printers)
        text += "\"" + name + "\" = \"" + address + "\"\n";
    return text;
}

std::string Loopback(int port)
{
    return "tcp:127.0.0.1:" + std::to_string(port);
}

class QuavNetworkPorts : public ::testing::Test {
protected:
    void SetUp() override { testing::UseConfigFolder(dir_ / "config"); }

    std::vector<std::string> Args(const std::string& settings)
    {
        return {QUAV_BIN, "--config", dir_.Write("settings.toml", settings), "--net-timeout", "2", "ports"};
    }

    testing::TempDir dir_;
};

// Each printer's row says what its probe found, in the order the settings
// give them, and the one that answers is let go without a byte.
TEST_F(QuavNetworkPorts, TextShowsEachPrinterStateAndReason)
{
    testing::FullListener silent;
    if (!silent.ok())
        GTEST_SKIP() << "this system answers connections beyond a full backlog, so no printer here stays silent";
    testing::ScriptedPrinter listening(testing::ReadToEnd);
    const std::string refusing = Loopback(testing::UnusedLoopbackPort());
    const std::string quiet = Loopback(silent.port());

    const auto run = testing::RunToEnd(Args(NetworkSettings({{"silent b", quiet},
                                                            {"listening", listening.address()},
                                                            {"refusing", refusing},
                                                            {"silent a", quiet}})));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The probe lets go at once (a reset, as for any stream that was not
    // ended as agreed), with nothing sent before it.
    EXPECT_EQ(listening.BytesRead(), 0) << "-1: never connected; more: the probe sent bytes";

    const auto lines = TextLines(run.out);
    const struct {
        std::string name;
        std::string address;
        std::string state;  // what the row says after the address
    } rows[] = {
        {"silent b", quiet, "failed (" + quiet + ": no answer within 2 s"},
        {"listening", listening.address(), "ok"},
        {"refusing", refusing, "failed (" + refusing + ": the connection was refused"},
        {"silent a", quiet, "failed (" + quiet + ": no answer within 2 s"},
    };
    std::size_t previous = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t at = RowOf(lines, row.name);
        ASSERT_LT(at, lines.size()) << run.out;
        EXPECT_GT(at, previous) << "rows keep the order of the settings\n" << run.out;
        previous = at;
        const std::string& line = lines[at];
        const std::size_t address = line.find(row.address + "  ");
        ASSERT_NE(address, std::string::npos) << line;
        const std::string state = line.substr(address + row.address.size() + 2);
        EXPECT_EQ(state.rfind(row.state, 0), 0u) << line;
        if (row.state != "ok") {
            EXPECT_EQ(state.back(), ')') << line;
        }
    }
}

// Printers that never answer are all waited for together: every probe is
// seen waiting for its answer at the same moment, so the whole listing takes
// one --net-timeout, not one for each printer.
TEST_F(QuavNetworkPorts, SilentPrintersAreProbedAtOnce)
{
    testing::FullListener silent;
    if (!silent.ok())
        GTEST_SKIP() << "this system answers connections beyond a full backlog, so no printer here stays silent";
    constexpr int kPrinters = 6;
    std::vector<std::pair<std::string, std::string>> printers;
    for (int i = 0; i < kPrinters; ++i)
        printers.emplace_back("silent " + std::to_string(i), Loopback(silent.port()));

    // The full listener's own last attempt waits too.
    const int before = WaitingConnectionsTo(silent.port());
    std::atomic<bool> done{false};
    std::atomic<int> most{0};
    std::thread watch([&] {
        while (!done) {
            most = std::max(most.load(), WaitingConnectionsTo(silent.port()) - before);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    testing::Child quav(Args(NetworkSettings(printers)));
    // A hang guard only: the listing comes once every probe has ended.
    const auto first = quav.OutLine(std::chrono::seconds(60));
    done = true;
    watch.join();
    ASSERT_TRUE(first.has_value()) << "quav ports did not finish";
    const auto run = quav.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(most, kPrinters) << "probes waiting at the same moment";

    const auto lines = TextLines(run.out);
    for (const auto& [name, address] : printers) {
        const std::size_t at = RowOf(lines, name);
        ASSERT_LT(at, lines.size()) << run.out;
        EXPECT_NE(lines[at].find(address + "  failed (" + address + ": no answer within 2 s"), std::string::npos)
            << lines[at];
    }
}

}  // namespace
}  // namespace quav
