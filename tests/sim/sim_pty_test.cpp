/*
 * Runs the simulator behind a pseudo-terminal and sends to it through the symbolic link it makes.
 * Start must come before Send, since the link is there only once the simulator says it is ready.
 * Each Send is a session of its own, and the tests check how items are put together across
 * sessions, what a signal does to an unfinished one, and what becomes of the link. Where a test
 * reads a report line before it signals or waits, it knows that the data has been handled.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "child_process.h"
#include "json_lines.h"
#include "stream_builders.h"
#include "temp_dir.h"

namespace quav::sim::test {

using quav::testing::Child;
using quav::testing::Finished;
using quav::testing::RunToEnd;
using quav::testing::TempDir;
namespace {

const std::string kSim = QUAV_PRINTER_SIM;

// One sender session: open the printer, write, close, as the tool does per action.
void Send(const std::filesystem::path& link, const std::string& bytes, bool exclusive = false)
{
    // O_NOCTTY keeps the printer's terminal from becoming the controlling terminal of the test
    // process.
    const int fd = ::open(link.c_str(), O_WRONLY | O_NOCTTY);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_GE(fd, 0) << link << ": " << std::strerror(errno);
    if (exclusive) {
        ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    }
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

class SimPtyTest : public ::testing::Test {
protected:
    // Starts the printer and waits until it says it is ready.
    Child& Start(std::vector<std::string> options)
    {
        std::vector<std::string> argv{kSim, "--pty", link.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        child = std::make_unique<Child>(argv);
        // Blocks until the first line on the error output; without it a test could open the link
        // before it exists.
        const auto ready = child->ErrLine();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(ready && ready->find("ready on " + link.string()) != std::string::npos)
            << ready.value_or("(nothing)");
        return *child;
    }

    // Members are destroyed in reverse order, so the child goes before the directory that holds
    // its link.
    TempDir dir;
    std::filesystem::path link = dir / "printer";
    std::unique_ptr<Child> child;
};

TEST_F(SimPtyTest, ReportsAFirmwareSentOverSeveralSessions)
{
    Child& sim = Start({"--count", "1", "--json"});
    const std::string stream = FirmwareStream("123456789");
    // The first cut falls inside the command: 20 bytes of preamble and 10 more. Neither close may
    // end the item.
    Send(link, stream.substr(0, 30));
    Send(link, stream.substr(30, 40));
    Send(link, stream.substr(70));

    const auto line = sim.OutLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(quav::testing::JsonLines(*line),
              quav::testing::JsonLines(R"({"kind": "firmware", "size": 9, "preamble": 20, "crc": "374B", )"
                                       R"("crc_computed": "374B", "crc_ok": true, "trailer_ok": true, "received": 9, )"
                                       R"("truncated": false, "ok": true})"));
    const Finished end = sim.Wait();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    // The link is removed on exit; is_symlink looks at the link itself, not at its target.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(SimPtyTest, StopReportsTheItemInProgressAsTruncated)
{
    Child& sim = Start({});
    Send(link, InitializePrinterCommand());
    // Takes this line off the output, so that only the firmware's report is left for Wait.
    ASSERT_EQ(sim.OutLine(), "init ok");
    // Of the 500 bytes sent, 58 are preamble and command, which leaves 442 of data. The signal
    // follows at once, so the full 442 also shows that bytes already sent are read before the
    // simulator stops.
    Send(link, FirmwareStream(std::string(1000, 'x')).substr(0, 500));
    sim.Signal(SIGTERM);
    const Finished end = sim.Wait();
    EXPECT_EQ(end.out, "firmware 1000 bytes MALFORMED: truncated after 442 of 1000 bytes\n");
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// Our own descriptor keeps the terminal alive, so a sender that leaves it
// exclusive would otherwise lock every later sender out.
TEST_F(SimPtyTest, ASenderLeavingTheTerminalExclusiveDoesNotLockOutTheNext)
{
    Child& sim = Start({});
    Send(link, InitializePrinterCommand(), true);
    Send(link, ChangeModeCommand());
    ASSERT_EQ(sim.OutLine(), "init ok");
    ASSERT_EQ(sim.OutLine(), "change-mode ok");
    // A privileged process may open an exclusive terminal anyway, so the second Send getting
    // through proves little. The flag itself is read here, after both reports show that the
    // sessions were handled.
    const int fd = ::open(link.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Starts at a value that is neither on nor off, so a call that stored nothing would fail the
    // check.
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    ::close(fd);
    EXPECT_EQ(exclusive, 0);
    sim.Signal(SIGINT);
    EXPECT_EQ(sim.Wait().exitCode, 0);
}

TEST_F(SimPtyTest, ReplacesAStaleLink)
{
    // The target does not exist, as when an earlier run left its link behind.
    std::filesystem::create_symlink("/nonexistent/pts", link);
    Child& sim = Start({});
    // Follows the link, so it holds only if the link now leads to a real terminal.
    EXPECT_TRUE(std::filesystem::is_character_file(link));
    sim.Signal(SIGINT);
    const Finished end = sim.Wait();
    // Nothing was sent, so nothing can be judged well-formed.
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_NE(end.err.find("stopped before anything arrived"), std::string::npos) << end.err;
    EXPECT_EQ(end.out, "");
    // symlink_status does not follow the link; a plain exists would also say no for a dangling
    // link left in place.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimPtyTest, RefusesToReplaceAFile)
{
    // The same path as the fixture's link, now taken by a regular file.
    dir.Write("printer", "keep me");
    const Finished run = RunToEnd({kSim, "--pty", link.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(link.string() + " exists and is not a symbolic link"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
}

TEST_F(SimPtyTest, RawDataIsReportedWhenTheSenderCloses)
{
    // The raw data counts as the first item and the firmware as the second, after which the
    // simulator ends by itself.
    Child& sim = Start({"--count", "2"});
    Send(link, "raw bytes of a binary file\r\n");
    // 26 characters and the line end make 28. Raw data carries no length, so the close is what
    // ends it.
    EXPECT_EQ(sim.OutLine(), "raw 28 bytes");
    // A firmware split over sessions is still one item.
    const std::string stream = FirmwareStream("123456789");
    Send(link, stream.substr(0, 40));
    Send(link, stream.substr(40));
    EXPECT_EQ(sim.OutLine(), "firmware 9 bytes CRC=374B ok");
    EXPECT_EQ(sim.Wait().exitCode, 0);
}

// A paced printer takes the stream no faster than its rate, and judges it
// the same.
TEST_F(SimPtyTest, TakesDataNoFasterThanItsRate)
{
    Child& sim = Start({"--count", "1", "--rate", "4000"});
    const std::string stream = FirmwareStream(Image(8000));
    // Taken once the simulator is ready, so its start-up time cannot help to pass the lower bound.
    const auto start = std::chrono::steady_clock::now();
    Send(link, stream);
    const auto line = sim.OutLine();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(line);
    // rfind from position 0 tests the beginning of the line only; the CRC between it and " ok" is
    // left unchecked.
    EXPECT_EQ(line->rfind("firmware 8000 bytes", 0), 0u) << *line;
    EXPECT_EQ(line->substr(line->size() - 3), " ok") << *line;
    // A bucket of 200 bytes at the start, then 4000 a second.
    EXPECT_GE(seconds, (stream.size() - 200) / 4000.0);
    EXPECT_EQ(sim.Wait().exitCode, 0);
}

#ifdef QUAV_CLI
// The whole road: the tool's command line sends to the test printer.
TEST_F(SimPtyTest, TakesWhatTheToolSends)
{
    // Each run of the tool below sends one item, so the second one ends the simulator.
    Child& sim = Start({"--count", "2"});
    const std::string image = Image(70000);
    const std::string file = dir.Write("fw.bin", image);
    EXPECT_EQ(RunToEnd({QUAV_CLI, "--port", link.string(), "-q", "firmware", file}).exitCode, 0);
    EXPECT_EQ(RunToEnd({QUAV_CLI, "--port", link.string(), "-q", "init"}).exitCode, 0);
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", ImageCrc(image));
    EXPECT_EQ(sim.OutLine(), "firmware 70000 bytes CRC=" + std::string(crc) + " ok");
    EXPECT_EQ(sim.OutLine(), "init ok");
    EXPECT_EQ(sim.Wait().exitCode, 0);
}
#endif

}  // namespace
}  // namespace quav::sim::test
