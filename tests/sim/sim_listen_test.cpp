#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "child_process.h"
#include "stream_builders.h"
#include "temp_dir.h"

namespace quav::sim::test {

using quav::testing::Child;
using quav::testing::Finished;
using quav::testing::RunToEnd;
using quav::testing::TempDir;
namespace {

// The test printer listening on a free loopback port.
class Listener {
public:
    explicit Listener(std::vector<std::string> options)
    {
        options.insert(options.begin(), {QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0"});
        child_.emplace(options);
        if (const auto ready = WaitFor("printer ready on 127.0.0.1:"))
            port_ = std::stoi(ready->substr(ready->rfind(':') + 1));
    }

    int port() const { return port_; }
    Child& child() { return *child_; }

    // The first line on stderr that holds `text`; nothing when it never comes.
    std::optional<std::string> WaitFor(const std::string& text)
    {
        while (auto line = child_->ErrLine()) {
            if (line->find(text) != std::string::npos)
                return line;
        }
        return std::nullopt;
    }

private:
    std::optional<Child> child_;
    int port_ = -1;
};

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Closes with a reset instead of an orderly end, as a sender that dies does.
void Reset(int fd)
{
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

TEST(SimListen, AConnectionResetInsideTheFirmwareCommandIsCut)
{
    Listener sim({"--count", "1"});
    ASSERT_GT(sim.port(), 0);
    const int fd = Connect(sim.port());
    ASSERT_GE(fd, 0);
    const std::string first30 = FirmwareStream(Image(300000)).substr(0, 30);
    ASSERT_EQ(::send(fd, first30.data(), first30.size(), MSG_NOSIGNAL), 30);
    Reset(fd);
    const Finished end = sim.child().Wait();
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.out, "firmware MALFORMED: the stream ends inside the command line, after \"~O\\r\\nKORVA_\"\n");
    EXPECT_NE(end.err.find("ended after 30 bytes"), std::string::npos) << end.err;
}

TEST(SimListen, ResetAfterNothing)
{
    Listener sim({"--reset-after", "0"});
    ASSERT_GT(sim.port(), 0);
    const int fd = Connect(sim.port());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(sim.WaitFor("reset the connection after 0 bytes"));
    char byte = 0;
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
    sim.child().Signal(SIGTERM);
    EXPECT_EQ(sim.child().Wait().exitCode, 1);
}

#ifdef QUAV_CLI
// A printer that takes nothing at all: what is sent stays in the system's
// buffers, the send fails, and nothing is judged well-formed.
TEST(SimListen, StallAfterNothing)
{
    const TempDir dir;
    const std::string record = (dir / "record.bin").string();
    Listener sim({"--stall-after", "0", "--record", record});
    ASSERT_GT(sim.port(), 0);
    const Finished quav = RunToEnd({QUAV_CLI, "--port", "tcp:127.0.0.1:" + std::to_string(sim.port()),
                                    "--net-timeout", "1", "-q", "change-mode"});
    EXPECT_EQ(quav.exitCode, 1) << quav.err;
    EXPECT_TRUE(sim.WaitFor("stopped reading after 0 bytes"));
    sim.child().Signal(SIGTERM);
    const Finished end = sim.child().Wait();
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.out, "");
    EXPECT_NE(end.err.find("stopped before anything arrived"), std::string::npos) << end.err;
    EXPECT_EQ(quav::testing::ReadWholeFile(record), "");
}

// The tool waits for a paced printer to take everything, as it would for a
// slow one.
TEST(SimListen, TakesDataNoFasterThanItsRate)
{
    const TempDir dir;
    const std::string image = Image(8000);
    const std::string file = dir.Write("fw.bin", image);
    Listener sim({"--count", "1", "--rate", "4000"});
    ASSERT_GT(sim.port(), 0);
    const auto start = std::chrono::steady_clock::now();
    const Finished quav =
        RunToEnd({QUAV_CLI, "--port", "tcp:127.0.0.1:" + std::to_string(sim.port()), "-q", "firmware", file});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(quav.exitCode, 0) << quav.err;
    // A bucket of 200 bytes at the start, then 4000 a second.
    EXPECT_GE(seconds, (FirmwareStream(image).size() - 200) / 4000.0);
    const Finished end = sim.child().Wait();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.out.rfind("firmware 8000 bytes", 0), 0u) << end.out;
}
#endif

}  // namespace
}  // namespace quav::sim::test
