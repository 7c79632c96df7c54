#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "config_folder.h"
#include "json_lines.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace quav {
namespace {

using testing::TextLines;

const std::string* LineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    const auto it =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    return it == lines.end() ? nullptr : &*it;
}

bool HasControlCharacters(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7F; }) ||
           text.find("\xC2\x9B") != std::string::npos;
}

// Every connection mapped into a scratch folder, so that the listing probes
// no device of this machine; the names hold a terminal escape, a C1 control
// and characters wider and narrower than their bytes.
class QuavListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::UseConfigFolder(dir_ / "config");
        folder_ = dir_.path().string();
        std::string settings = "[ports]\n";
        settings += "COM1 = \"" + folder_ + "/\u00fc-port\\u001b[2J\"\n";
        settings += "COM2 = \"" + folder_ + "/\u5b57\"\n";
        settings += "COM3 = \"" + folder_ + "/csi\\u009b\"\n";
        for (const char* name : {"COM4", "COM5", "COM6", "COM7", "COM8", "LPT1"})
            settings += std::string(name) + " = \"" + folder_ + "/plain\"\n";
        settings +=
            "[network]\n"
            "\"Versand \u00fc\" = \"tcp:127.0.0.1:9\"\n"
            "\"Lager\" = \"tcp:127.0.0.1:9\"\n";
        config_ = dir_.Write("settings.toml", settings);
    }

    testing::Finished Quav(std::vector<std::string> args)
    {
        args.insert(args.begin(), {QUAV_BIN, "--config", config_});
        return testing::RunToEnd(args);
    }

    testing::TempDir dir_;
    std::string folder_;
    std::string config_;
};

TEST_F(QuavListing, PortsShowsOutsideTextEscapedInColumnsAsWideAsTheyLook)
{
    const auto run = Quav({"ports"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(HasControlCharacters(run.out)) << run.out;

    // The widest node, "/ü-port\x1b[2J", takes 14 columns after the folder;
    // the state column starts right after it on every row.
    const auto lines = TextLines(run.out);
    const struct {
        std::string row;
        std::string node;
        std::size_t columns;
    } rows[] = {
        {"  COM1  ", "/\u00fc-port\\x1b[2J", 14},
        {"  COM2  ", "/\u5b57", 3},
        {"  COM3  ", "/csi\\xc2\\x9b", 12},
        {"  COM4  ", "/plain", 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const std::string* line = LineStarting(lines, row.row);
        ASSERT_NE(line, nullptr) << run.out;
        EXPECT_EQ(line->rfind(row.row + folder_ + row.node + std::string(14 - row.columns, ' ') + "  missing", 0), 0u)
            << *line;
    }

    const std::string* shortName = LineStarting(lines, "  Lager");
    ASSERT_NE(shortName, nullptr) << run.out;
    EXPECT_EQ(shortName->rfind("  Lager      tcp:127.0.0.1:9  ", 0), 0u) << *shortName;
    const std::string* wideName = LineStarting(lines, "  Versand");
    ASSERT_NE(wideName, nullptr) << run.out;
    EXPECT_EQ(wideName->rfind("  Versand \u00fc  tcp:127.0.0.1:9  ", 0), 0u) << *wideName;
}

// A device's name reaches stderr in a note as well as in a failure: a
// pseudo-terminal cannot report clear-to-send, and the note that says so
// names the device, escaped like every other line.
TEST_F(QuavListing, ANoteNamingTheDeviceIsEscaped)
{
    if (std::string(QUAV_SIM_BIN).empty())
        GTEST_SKIP() << "the test printer is not built";
    const struct {
        const char* port;
        std::string node;
        std::string shown;
    } cases[] = {
        {"COM1", "/\u00fc-port\x1b[2J", "/\u00fc-port\\x1b[2J: "},
        {"COM3", "/csi\u009b", "/csi\\xc2\\x9b: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        testing::Child printer({QUAV_SIM_BIN, "--pty", folder_ + c.node, "--count", "1"});
        const auto ready = printer.ErrLine();
        ASSERT_TRUE(ready && ready->find("ready on") != std::string::npos) << ready.value_or("(nothing)");
        const auto run = Quav({"--port", c.port, "init"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(printer.Wait().out, "init ok\n");
        EXPECT_FALSE(HasControlCharacters(run.err)) << run.err;
        EXPECT_NE(run.err.find("quav: note: " + folder_ + c.shown), std::string::npos) << run.err;
    }
}

// The names --port takes, for shell completion: the designed connections,
// then the [network] printers (serial ports found are listed between them;
// this machine may have none).
TEST_F(QuavListing, PortNamesAreTheNamesPortTakes)
{
    const auto run = Quav({"ports", "--names"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto names = TextLines(run.out);
    const std::vector<std::string> designed{"USB",  "LPT1", "COM1", "COM2", "COM3",
                                            "COM4", "COM5", "COM6", "COM7", "COM8"};
    ASSERT_GE(names.size(), designed.size() + 2) << run.out;
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10), designed);
    EXPECT_EQ(names[names.size() - 2], "Versand \u00fc");
    EXPECT_EQ(names.back(), "Lager");
    // The nodes are not looked at, so nothing says whether they can be used.
    EXPECT_EQ(run.out.find("missing"), std::string::npos) << run.out;

    const auto json = Quav({"--json", "ports", "--names"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto objects = testing::JsonLines(json.out);
    ASSERT_EQ(objects.size(), names.size() + 1) << json.out;
    EXPECT_EQ(objects.front()["name"], "USB");
    EXPECT_EQ(objects.back()["result"], "ok");
}

}  // namespace
}  // namespace quav
