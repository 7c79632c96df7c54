#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "json_lines.h"
#include "quav_cli_fixture.h"

namespace quav {
namespace {

using testing::JsonLines;

// Two runs into one file: the second is refused as busy while the first
// holds it, and the file holds the first stream alone. The first is held
// mid-send by its trace, a FIFO this test reads only in part.
TEST_F(QuavCli, AFilePortTakenByAnotherRunIsBusy)
{
    const std::string image = MakeFile("big.bin", 1 << 20);
    ASSERT_EQ(::mkfifo(Path("trace").c_str(), 0600), 0);
    testing::Child first({QUAV_BIN, "--trace", Path("trace"), "--json", "-p", "file:" + Path("out.bin"), "binary",
                          Path("big.bin")});
    std::FILE* trace = std::fopen(Path("trace").c_str(), "r");
    ASSERT_NE(trace, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);  // a write went out: the file is the first run's

    const auto second = Quav({"--json", "-p", "file:" + Path("out.bin"), "init"});
    EXPECT_EQ(second.exitCode, 1) << second.out;
    const auto lines = JsonLines(second.out);
    ASSERT_FALSE(lines.empty()) << second.err;
    EXPECT_EQ(lines.back()["reason"], "port-busy") << lines.back();

    while (std::fread(line, 1, sizeof line, trace) > 0) {
    }
    std::fclose(trace);
    EXPECT_EQ(first.Wait().exitCode, 0);
    std::ifstream out(Path("out.bin"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), image);
}

// What a send refuses is no port in the listing, told without opening it: a
// FIFO's reader would take an open for a stream's end.
TEST_F(QuavCli, PortsTellsNoPortWithoutOpeningIt)
{
    std::filesystem::create_directories(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::string settings = "[ports]\nLPT1 = \"" + Path("folder") + "\"\nCOM2 = \"" + Path("fifo") + "\"\n";
    if (::mknod(Path("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0)
        settings += "COM1 = \"" + Path("disk") + "\"\n";
    std::ofstream(Path("s.toml")) << settings;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_OPEN), 0);
    const auto run = Quav({"--config", Path("s.toml"), "--json", "ports"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, nlohmann::json> connections;
    for (const auto& line : JsonLines(run.out))
        if (line.value("kind", "") == "connection")
            connections[line["name"].get<std::string>()] = line;
    EXPECT_EQ(connections["LPT1"]["state"], "not a port") << connections["LPT1"];
    if (settings.find("COM1") != std::string::npos) {
        EXPECT_EQ(connections["COM1"]["state"], "not a port") << connections["COM1"];
    }
    EXPECT_EQ(connections["COM2"]["state"], "not ready") << connections["COM2"];

    alignas(inotify_event) char events[4096];
    std::vector<std::string> opened;
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            if (reinterpret_cast<inotify_event*>(at)->len)
                opened.emplace_back(reinterpret_cast<inotify_event*>(at)->name);
    ::close(watch);
    for (const char* node : {"fifo", "disk"})
        EXPECT_EQ(std::count(opened.begin(), opened.end(), node), 0) << node;
}

}  // namespace
}  // namespace quav
