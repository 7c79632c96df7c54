#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixtures.h"
#include "json_lines.h"
#include "port/port_survey.h"
#include "testbed.h"

extern char** environ;

namespace quav::ostest {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quav program running in the same fake device tree as the test (it
// inherits the preload and the tree's location), with its output in files.
class Quav {
public:
    Quav(const fs::path& folder, const std::string& tag, const std::vector<std::string>& args) :
        out_(folder / (tag + ".out")), err_(folder / (tag + ".err"))
    {
        std::vector<std::string> argv{QUAV_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Quav()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    int Wait()
    {
        if (pid_ <= 0)
            return -1;
        if (!waited_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            waited_ = true;
        }
        return exitCode_;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool waited_ = false;
    int exitCode_ = -1;
};

class QuavProcessTest : public ::testing::Test {
protected:
    QuavProcessTest()
    {
        folder = fs::path(::testing::TempDir()) / ("quav-os-" + std::to_string(::getpid()));
        fs::create_directories(folder / "config");
        // Default settings: vendor 1A2B, COM1 on /dev/ttyS0.
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        bed.AddFromFile(QUAV_OS_FIXTURES "/usb_printers.umockdev");
        bed.AddFromString(kSerialPortTtyS0);
    }
    ~QuavProcessTest() override { fs::remove_all(folder); }

    // What `init` puts on the wire, from a dry run into a file.
    std::vector<std::uint8_t> InitBytes()
    {
        Quav dry(folder, "dry", {"--port", "file:" + (folder / "init.bin").string(), "-q", "init"});
        EXPECT_EQ(dry.Wait(), 0) << dry.Err();
        const std::string bytes = ReadFile(folder / "init.bin");
        return {bytes.begin(), bytes.end()};
    }

    fs::path folder;
    Testbed bed;
};

TEST_F(QuavProcessTest, UsbConnectionSendsToThePrinterOfOursOnly)
{
    const std::vector<std::uint8_t> expected = InitBytes();
    ASSERT_FALSE(expected.empty());
    FarEndReader reader(bed.FarEnd("/dev/usb/lp3"));
    Quav quav(folder, "usb", {"--port", "USB", "-q", "init"});
    ASSERT_EQ(quav.Wait(), 0) << quav.Err();
    EXPECT_EQ(reader.Finish(expected.size()), expected);
    for (const char* decoy : {"/dev/usb/lp0", "/dev/usb/lp1", "/dev/usb/lp2", "/dev/usb/lp4"})
        EXPECT_EQ(BytesWaiting(bed.FarEnd(decoy)), 0u) << decoy;

    Quav ports(folder, "ports", {"--json", "ports"});
    ASSERT_EQ(ports.Wait(), 0) << ports.Err();
    const auto listing = testing::JsonLines(ports.Out());
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back()["result"], "ok");
    int usbConnections = 0;
    int chosen = 0;
    for (const auto& row : listing) {
        if (row.value("kind", "") == "connection" && row["name"] == "USB") {
            ++usbConnections;
            EXPECT_EQ(row["node"], "/dev/usb/lp3");
            EXPECT_EQ(row["state"], "ok");
        }
        if (row.value("kind", "") == "usb_printer" && row["chosen"] == true) {
            ++chosen;
            EXPECT_EQ(row["node"], "/dev/usb/lp3");
            EXPECT_EQ(row["vendor"], "1a2b");
            EXPECT_EQ(row["description"], "   quav LP-200");
            EXPECT_EQ(row["qualifies"], true);
        }
    }
    EXPECT_EQ(usbConnections, 1) << ports.Out();
    EXPECT_EQ(chosen, 1) << ports.Out();
}

TEST_F(QuavProcessTest, SecondQuavOnTheSameSerialPortIsRefusedAsBusy)
{
    const std::vector<std::uint8_t> expected = InitBytes();
    FakeLine line(bed, "/dev/ttyS0");
    line.clearToSend = false;  // keeps the first sender waiting with the port open
    FarEndReader reader(bed.FarEnd("/dev/ttyS0"));

    Quav first(folder, "first", {"--port", "COM1", "-q", "init"});
    // Until the first one holds the port; no assertion rests on how long.
    for (int i = 0; i < 2000 && ProbeSystemPort("/dev/ttyS0").state != PortState::Busy; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ProbeSystemPort("/dev/ttyS0").state, PortState::Busy);

    Quav second(folder, "second", {"--port", "COM1", "-q", "init"});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Err().find("/dev/ttyS0 is busy: another program is sending to it"), std::string::npos)
        << second.Err();

    line.clearToSend = true;
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(reader.Finish(expected.size()), expected);
    EXPECT_EQ(line.writesWhileClearToSendOff, 0);
}

}  // namespace
}  // namespace quav::ostest
