#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "commands/printer_commands.h"
#include "config_folder.h"
#include "json_lines.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::Child;
using testing::RunToEnd;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each drill runs a small shell script in a private folder, with $Q the
// command line and $S the test printer.
class FaultDrill : public ::testing::Test {
protected:
    void SetUp() override { testing::UseConfigFolder(dir_ / "config"); }

    std::string Prologue() const
    {
        return "set -u; cd '" + dir_.path().string() + "'; Q='" QUAV_BIN "'; S='" QUAV_SIM_BIN "'; ";
    }
    testing::Finished Script(const std::string& script) const
    {
        return RunToEnd({"/bin/bash", "-c", Prologue() + script});
    }
    // Writes a file of varied bytes and returns them.
    std::string File(const std::string& name, std::size_t size) const
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        dir_.Write(name, bytes);
        return bytes;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    testing::TempDir dir_;
};

TEST_F(FaultDrill, ClosedStandardStreamsNeverReachThePrinter)
{
    File("fw.bin", 3000);
    struct Case {
        std::string command;
        std::string closed;
        std::size_t streamSize;
    };
    const std::size_t firmwareStream = 20 + FirmwareMarkCommand(3000).size() + 2 + 3000 + 2 + 128;
    const Case cases[] = {
        {"--json firmware fw.bin", ">&-", firmwareStream},
        {"firmware fw.bin", "2>&-", firmwareStream},
        {"--json init", "<&- >&- 2>&-", 10},
    };
    for (const Case& c : cases) {
        const auto run = Script("rm -f out.bin; \"$Q\" -p file:out.bin " + c.command + " " + c.closed +
                                "; echo \"exit $?\"; \"$S\" out.bin");
        EXPECT_EQ(run.exitCode, 0) << c.command << c.closed << "\n" << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "exit 0\n")) << run.out;
        EXPECT_EQ(std::filesystem::file_size(Path("out.bin")), c.streamSize) << c.command << c.closed;
    }
}

TEST_F(FaultDrill, AReaderThatGoesAwayNeverStopsASend)
{
    const std::string image = File("big.bin", 4 << 20);
    // The watcher of the JSON lines leaves after the first; the send goes on
    // to its end and says so in its exit code.
    const auto watched = Script(
        "\"$Q\" --json -p file:out.bin binary big.bin | head -1 >/dev/null; "
        "echo \"exit ${PIPESTATUS[0]}\"");
    EXPECT_EQ(watched.out, "exit 0\n") << watched.err;
    EXPECT_TRUE(testing::ReadWholeFile(Path("out.bin")) == image);

    // A printer FIFO whose reader leaves is a write failure, told as such.
    const auto printer = Script(
        "mkfifo p; head -c 1000 p >/dev/null & \"$Q\" -p file:p binary big.bin; "
        "echo \"exit $?\"");
    EXPECT_EQ(printer.out, "exit 1\n") << printer.err;
    EXPECT_TRUE(Has(printer.err, "Send failed")) << printer.err;
    EXPECT_TRUE(Has(printer.err, "p: Broken pipe")) << printer.err;
    EXPECT_TRUE(Has(printer.err, "as the status bar shows")) << printer.err;
}

// Waits until the process `pid` runs quav itself (the script has exec'd it),
// however slowly it starts (under the sanitizers, seconds), then lets it
// reach the stage it is to be stopped at.
void WaitUntilQuavRuns(const std::string& pid, std::chrono::milliseconds settle)
{
    const std::filesystem::path exe = "/proc/" + pid + "/exe";
    for (int tries = 0; tries < 400; ++tries) {
        std::error_code ec;
        if (std::filesystem::read_symlink(exe, ec).filename() == std::filesystem::path(QUAV_BIN).filename())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(settle);
}

// A send held at one stage: the script prints quav's process id, then
// becomes quav.
struct Stage {
    std::string name;
    std::string setUp;    // shell lines run first
    std::string command;  // quav's arguments
    bool portOpened;      // whether out.bin can exist when it stops
};

const Stage kStages[] = {
    {"reading a file that gives nothing", "mkfifo in; sleep 20 >in 2>/dev/null &", "-p file:out.bin binary in", false},
    {"waiting for a file's writer", "mkfifo in;", "-p file:out.bin firmware in", false},
    {"a printer that takes nothing", "mkfifo out.bin; sleep 20 <out.bin >/dev/null 2>&1 &",
     "-p file:out.bin firmware big.bin", true},
};

TEST_F(FaultDrill, SignalsStopEveryStage)
{
    File("big.bin", 1 << 20);
    for (const Stage& stage : kStages) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::filesystem::remove(Path("in"));
            std::filesystem::remove(Path("out.bin"));
            Child quav({"/bin/bash", "-c", Prologue() + stage.setUp + " echo $$; exec \"$Q\" " + stage.command});
            const auto pid = quav.OutLine();
            ASSERT_TRUE(pid) << stage.name;
            WaitUntilQuavRuns(*pid, std::chrono::milliseconds(1500));
            if (stage.portOpened) {
                // Every descriptor the program opened (those on the files of
                // this test; others were handed down) stays out of programs it
                // could start.
                int ownFiles = 0;
                for (const auto& entry : std::filesystem::directory_iterator("/proc/" + *pid + "/fdinfo")) {
                    std::error_code gone;
                    const auto target = std::filesystem::read_symlink(
                        "/proc/" + *pid + "/fd/" + entry.path().filename().string(), gone);
                    if (gone || target.string().rfind(dir_.path().string(), 0) != 0)
                        continue;
                    ++ownFiles;
                    std::string flags;
                    std::ifstream(entry.path()) >> flags >> flags >> flags >> flags;
                    EXPECT_NE(std::stoul(flags, nullptr, 8) & 02000000, 0u) << target;
                }
                EXPECT_EQ(ownFiles, 2) << "the image and the port";
            }
            quav.Signal(signal);
            const auto run = quav.Wait();
            EXPECT_EQ(run.exitCode, 1) << stage.name << " " << signal << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, "Send cancelled")) << stage.name << " " << signal << "\n" << run.err;
            if (!stage.portOpened) {
                EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << stage.name;
            }
        }
    }
}

// A settings file that is a FIFO with no writer holds the open; a stop then
// is the user's, not a settings file that cannot be read.
TEST_F(FaultDrill, AStopWhileTheSettingsFileOpensIsCancelled)
{
    for (int signal : {SIGINT, SIGTERM}) {
        std::filesystem::remove(Path("settings.toml"));
        Child quav({"/bin/bash", "-c",
                    Prologue() + "mkfifo settings.toml; echo $$; exec \"$Q\" --json --config settings.toml "
                                 "-p file:out.bin init"});
        const auto pid = quav.OutLine();
        ASSERT_TRUE(pid);
        WaitUntilQuavRuns(*pid, std::chrono::milliseconds(1000));
        quav.Signal(signal);
        const auto run = quav.Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << run.out;
        EXPECT_EQ(lines.back().value("reason", ""), "cancelled") << run.out;
        EXPECT_TRUE(Has(lines.back().value("detail", ""), "settings.toml")) << run.out;
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    }
}

TEST_F(FaultDrill, APrinterThatStallsEndsTheSendWithoutATerminal)
{
    File("big.bin", 1 << 20);
    const auto run = Script(
        "mkfifo p; sleep 20 <p >/dev/null 2>&1 & "
        "\"$Q\" --stall-timeout 0.5 -p file:p firmware big.bin </dev/null; echo \"exit $?\"");
    EXPECT_EQ(run.out, "exit 1\n") << run.err;
    EXPECT_TRUE(Has(run.err, "Send timed out")) << run.err;
    EXPECT_TRUE(Has(run.err, "  p took no data for 0.5 s (--stall-timeout)")) << run.err;
    EXPECT_TRUE(Has(run.err, "as the status bar shows")) << run.err;
}

TEST_F(FaultDrill, HostileSettingsAreRefusedWithAReason)
{
    std::string dotted = "a";
    for (int i = 0; i < 40000; ++i)
        dotted += ".a";
    dir_.Write("dotted.toml", dotted + " = 1\n");
    dir_.Write("arrays.toml", "x = " + std::string(40000, '[') + "\n");
    dir_.Write("huge.toml", std::string(2 << 20, '#'));
    struct Case {
        std::string config;
        std::string reason;
    };
    const Case cases[] = {
        {Path("dotted.toml"), "dotted.toml:1: nested more than"},
        {Path("arrays.toml"), "arrays.toml:1: nested more than"},
        {Path("huge.toml"), "huge.toml: larger than 1024 KiB"},
        {"/dev/zero", "/dev/zero: larger than 1024 KiB"},
    };
    for (const Case& c : cases) {
        const auto run = RunToEnd({QUAV_BIN, "--config", c.config, "-p", "file:" + Path("out.bin"), "init"});
        EXPECT_EQ(run.exitCode, 1) << c.config << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

TEST_F(FaultDrill, SettingsNeverComeFromTheCurrentFolder)
{
    dir_.Write(".config/quav-download-tool/settings.toml", "[ports]\nLPT1 = \"" + Path("planted") + "\"\n");
    for (const std::string environment : {"env -u HOME -u XDG_CONFIG_HOME", "env HOME=. XDG_CONFIG_HOME=.config"}) {
        const auto run = Script(environment + " \"$Q\" --json ports");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "\"LPT1\"")) << run.out;
        EXPECT_FALSE(Has(run.out, "planted")) << environment << "\n" << run.out;
    }
}

TEST_F(FaultDrill, AConnectionMappedToAFileGetsOnlyTheLastSend)
{
    File("fw.bin", 3000);
    dir_.Write("settings.toml", "[ports]\nLPT1 = \"" + Path("lpt1.out") + "\"\n");
    dir_.Write("lpt1.out", "");
    const auto run = Script(
        "\"$Q\" --config settings.toml -p LPT1 firmware fw.bin && "
        "\"$Q\" --config settings.toml -p LPT1 init");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(testing::ReadWholeFile(Path("lpt1.out")), "^default\r\n");
}

TEST_F(FaultDrill, TheLargestFileIsCountedToItsLastByte)
{
#ifdef QUAV_SKIP_LARGEST_FILE
    GTEST_SKIP() << "run in the optimised build only";
#endif
    // Sparse: two gigabytes on no disk space.
    const auto largest = Script(
        "truncate -s 2147483647 largest.bin && "
        "\"$Q\" --json -p file:/dev/null binary largest.bin | tail -2");
    ASSERT_EQ(largest.exitCode, 0) << largest.err;
    const auto lines = testing::JsonLines(largest.out);
    ASSERT_EQ(lines.size(), 2u) << largest.out;
    const auto& progress = lines[0];
    EXPECT_EQ(progress["event"], "progress") << largest.out;
    EXPECT_EQ(progress["file_bytes"], 2147483647LL) << largest.out;
    EXPECT_EQ(progress["file_total"], 2147483647LL) << largest.out;
    EXPECT_EQ(progress["percent"], 100) << largest.out;
    const auto& result = lines[1];
    EXPECT_EQ(result["result"], "ok") << largest.out;
    EXPECT_EQ(result["file_bytes"], 2147483647LL) << largest.out;
    EXPECT_EQ(result["wire_bytes"], 2147483647LL) << largest.out;
    EXPECT_EQ(result["status"], "2147483647 Bytes") << largest.out;

    const auto tooLarge = Script("truncate -s 2147483648 larger.bin && \"$Q\" -p file:out.bin firmware larger.bin");
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_TRUE(Has(tooLarge.err, "files of 2 GiB or more cannot be sent")) << tooLarge.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

// Input that tells no size is copied in pieces, refused the moment it
// passes the action's limit, and given up when it stays silent.
TEST_F(FaultDrill, InputWithoutASizeIsReadWithinLimits)
{
    File("big.bin", 10000);
    struct Case {
        const char* name;
        std::string script;
        const char* reason;
        const char* says;
    };
    const Case cases[] = {
        {"an endless device", "\"$Q\" --json -p file:out.bin dl-firmware /dev/zero", "file-too-large",
         "holds more than 131072 bytes"},
        {"a pipe past the DL-mode limit", "head -c 200000 /dev/zero | \"$Q\" --json -p file:out.bin dl-firmware /dev/stdin",
         "file-too-large", "DL MODE SHOW LESS THEN 128KByte"},
        {"a FIFO that stays silent", "mkfifo in; sleep 20 >in 2>/dev/null & \"$Q\" --json --stall-timeout 0.5 -p file:out.bin firmware in",
         "file-unreadable", "nothing came from it for 0.5 s"},
        {"a regular file past 2 GiB", "truncate -s 3G huge.bin; \"$Q\" --json -p file:out.bin firmware huge.bin",
         "file-too-large", "files of 2 GiB or more cannot be sent"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path("in"));
        std::filesystem::remove(Path("out.bin"));
        const auto run = Script(c.script);
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << c.name << "\n" << run.out << run.err;
        const auto& result = lines.back();
        EXPECT_EQ(result["reason"], c.reason) << c.name << "\n" << run.out;
        EXPECT_TRUE(Has(result.dump(), c.says)) << c.name << "\n" << run.out;
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << c.name;
    }
    // A pipe within the limits arrives whole.
    const auto piped = Script("head -c 5000 big.bin | \"$Q\" -p file:out.bin binary /dev/stdin");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(std::filesystem::file_size(Path("out.bin")), 5000u);
}

// A file rewritten in place while it is sent (same size, so only its times
// tell) is never finished: the closing bytes stay back and the send fails.
TEST_F(FaultDrill, AFileRewrittenWhileSentIsNeverFinished)
{
    File("fw.bin", 1 << 20);
    const auto run = Script(
        "mkfifo p; { dd bs=100 count=1 of=/dev/null 2>/dev/null; "
        "printf new | dd of=fw.bin bs=1 seek=700000 conv=notrunc 2>/dev/null; cat >got.bin; } <p & "
        "\"$Q\" --json -p file:p firmware fw.bin; wait");
    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out << run.err;
    EXPECT_EQ(lines.back()["reason"], "read-failed") << run.out;
    EXPECT_TRUE(Has(lines.back()["detail"], "fw.bin: it changed while it was being sent")) << run.out;
    EXPECT_LT(lines.back()["file_bytes"].get<long long>(), 1 << 20) << run.out;
}

// A connection mapped to a FIFO waits for its reader and gives every byte
// to it; with none it stalls, and nothing is reported as sent.
TEST_F(FaultDrill, AFifoConnectionWaitsForItsReader)
{
    dir_.Write("settings.toml", "[ports]\nLPT1 = \"" + Path("lpt1") + "\"\n");
    const auto late = Script(
        "mkfifo lpt1; (sleep 1; cat lpt1 >got) & \"$Q\" --config settings.toml -p LPT1 init; echo \"exit $?\"; wait");
    EXPECT_EQ(late.out, "exit 0\n") << late.err;
    EXPECT_EQ(testing::ReadWholeFile(Path("got")), "^default\r\n");

    const auto none = Script("\"$Q\" --json --stall-timeout 0.5 --config settings.toml -p LPT1 init </dev/null");
    EXPECT_EQ(none.exitCode, 1) << none.out;
    const auto lines = testing::JsonLines(none.out);
    ASSERT_FALSE(lines.empty()) << none.out << none.err;
    EXPECT_EQ(lines.back()["reason"], "stalled") << none.out;
    EXPECT_EQ(lines.back()["wire_bytes"], 0) << none.out;
    EXPECT_TRUE(Has(lines.back()["detail"], "nothing reads from this FIFO yet")) << none.out;
}

// A disk is never written, however the connection names it; the message is
// the same each way. The block node has a number no driver serves.
TEST_F(FaultDrill, ADiskIsNoConnectionHoweverItIsNamed)
{
    if (Script("mknod disk b 240 7").exitCode != 0)
        GTEST_SKIP() << "cannot make a device node here";
    dir_.Write("settings.toml", "[ports]\nLPT1 = \"" + Path("disk") + "\"\n");
    for (const std::string& port : {std::string("LPT1"), Path("disk"), "file:" + Path("disk")}) {
        const auto run = Script("\"$Q\" --json --config settings.toml -p '" + port + "' init");
        EXPECT_EQ(run.exitCode, 1) << port << "\n" << run.out;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << port << "\n" << run.out << run.err;
        EXPECT_EQ(lines.back()["reason"], "not-a-port") << port << "\n" << run.out;
        EXPECT_TRUE(Has(lines.back()["detail"], Path("disk") + " is a block device (a disk or a part of one), not a "
                                                               "printer connection; nothing was written to it"))
            << port << "\n" << run.out;
    }
}

// A failed open changes nothing: a serial port mapped to a plain file keeps
// the file as it was when the line settings are refused.
TEST_F(FaultDrill, AFailedOpenLeavesAMappedFileAsItWas)
{
    dir_.Write("settings.toml", "[ports]\nCOM1 = \"" + Path("com1.out") + "\"\n");
    dir_.Write("com1.out", "the last stream");
    const auto run = Script("\"$Q\" --json --config settings.toml -p COM1 init");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "\"reason\":\"line-settings-refused\"")) << run.out;
    EXPECT_EQ(testing::ReadWholeFile(Path("com1.out")), "the last stream");
}

// A link another user planted in a shared folder (sticky and writable by
// all, as /tmp) is not followed for a file quav empties, whatever the
// system's own setting; one of the caller's own is.
TEST_F(FaultDrill, LinksPlantedInSharedFoldersAreNotFollowed)
{
    const auto made = Script(
        "mkdir -m 1777 shared && printf precious >victim && ln -s \"$PWD/victim\" shared/planted && "
        "chown -h 65534:65534 shared/planted && ln -s \"$PWD/victim\" shared/own");
    if (made.exitCode != 0)
        GTEST_SKIP() << "cannot give a link to another user here: " << made.err;
    dir_.Write("settings.toml", "[ports]\nLPT1 = \"" + Path("shared/planted") + "\"\n");
    for (const std::string args : {"-p file:shared/planted init", "-p file:out.bin --trace shared/planted init",
                                   "--config settings.toml -p LPT1 init"}) {
        const auto run = Script("\"$Q\" " + args);
        EXPECT_EQ(run.exitCode, 1) << args << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "a link in a shared folder that belongs to another user is not followed"))
            << args << "\n" << run.err;
        EXPECT_EQ(testing::ReadWholeFile(Path("victim")), "precious") << args;
    }
    const auto own = Script("\"$Q\" -p file:shared/own init");
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(testing::ReadWholeFile(Path("victim")), "^default\r\n");
}

// A serial printer that stops taking data: once the send has ended, what
// the line still held is dropped, so the printer that resumes never gets
// the rest of a stopped send ahead of the next one.
TEST_F(FaultDrill, AStoppedSerialSendLeavesNothingQueued)
{
    File("big.bin", 1 << 20);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const auto run = RunToEnd({QUAV_BIN, "--json", "--stall-timeout", "0.5", "-p", slave, "binary", Path("big.bin")});
    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out << run.err;
    const auto& result = lines.back();
    EXPECT_EQ(result["reason"], "stalled") << run.out;
    const long long wire = result["wire_bytes"];
    const long long queued = result.value("bytes_queued", 0LL);
    // The printer resumes: it gets at most what the message says reached it.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    long long delivered = 0;
    char buffer[65536];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        delivered += n;
    ::close(master);
    EXPECT_GT(wire, 0) << run.out;
    EXPECT_LE(delivered, wire - queued) << run.out;
    EXPECT_NE(run.out.find("at most " + std::to_string(wire) + " bytes reached the printer"),
              std::string::npos)
        << run.out;
}

TEST_F(FaultDrill, WhatIsShownIsSafeAndAgreesWithTheExitCode)
{
    // A name with a terminal escape sequence is shown escaped.
    const auto named = Script("\"$Q\" -p file:out.bin firmware $'a\\e[31mred'");
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(Has(named.err, "a\\x1b[31mred")) << named.err;
    EXPECT_FALSE(Has(named.err, "\x1b")) << named.err;

    // A trace that cannot be written fails the run, and no success is shown.
    const auto trace = Script("\"$Q\" -p file:out.bin --trace /dev/full init");
    EXPECT_EQ(trace.exitCode, 1);
    EXPECT_EQ(trace.out, "");
    EXPECT_TRUE(Has(trace.err, "/dev/full: No space left on device")) << trace.err;
}

}  // namespace
}  // namespace quav
