/*
 * Runs the quav command line as a separate process while something goes wrong around it: closed
 * streams, readers that leave, FIFOs that stall, signals, unusable settings, and files that are
 * too large or change under it. The FaultDrill fixture gives each test a fresh folder; the test
 * lays out its input there, starts the program through Script, RunToEnd or Child, then compares
 * exit code, messages and the bytes left at the port. The port is often out.bin in that folder, so
 * a send that must not begin is recognised by that file not existing. The scripts rely on bash,
 * and one drill on Linux's /proc.
 */
#include <gtest/gtest.h>

#include <csignal>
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

    // Stops the script on an unset variable and enters the private folder, so scripts use bare
    // file names. The paths stand in single quotes, so none of them may contain one.
    std::string Prologue() const
    {
        return "set -u; cd '" + dir_.path().string() + "'; Q='" QUAV_BIN "'; S='" QUAV_SIM_BIN "'; ";
    }
    // The exit code is that of the script's last command. A script that goes on after quav must
    // therefore print quav's own code, as the "exit $?" lines do. It has to be bash, since drills
    // use PIPESTATUS and $'...' quoting.
    testing::Finished Script(const std::string& script) const
    {
        return RunToEnd({"/bin/bash", "-c", Prologue() + script});
    }
    // Writes a file of varied bytes and returns them.
    std::string File(const std::string& name, std::size_t size) const
    {
        std::string bytes(size, '\0');
        // Byte i is (i * 131 + 7) mod 256: 7, 138, 13 and so on. As 131 is odd, each run of 256
        // bytes holds every value once, so control bytes and bytes above 127 are sent too.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        dir_.Write(name, bytes);
        return bytes;
    }
    // The test process does not change folder as the scripts do, so its own file checks need the
    // full path.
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
    // Summed from its parts, of which 3000 is the image. The mark command comes from the program's
    // own function because its text is built from the image size.
    const std::size_t firmwareStream = 20 + FirmwareMarkCommand(3000).size() + 2 + 3000 + 2 + 128;
    // An exact length shows that no message slipped into the stream: a port opened while
    // descriptor 1 or 2 is closed could be given that number, and text meant for the user would
    // land in it. The init stream is "^default" and CR LF, 8 + 2 = 10 bytes.
    const Case cases[] = {
        {"--json firmware fw.bin", ">&-", firmwareStream},
        {"firmware fw.bin", "2>&-", firmwareStream},
        {"--json init", "<&- >&- 2>&-", 10},
    };
    for (const Case& c : cases) {
        // The redirection belongs to quav alone, so the echo after it can still report. Removing
        // out.bin first keeps an earlier case's bytes from being measured. The test printer runs
        // last, so run.exitCode is its verdict on the stream, and quav's own code is in the text.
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
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 4 MiB.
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

// A send held at one stage: the script prints quav's process id, then
// becomes quav.
struct Stage {
    std::string name;
    std::string setUp;    // shell lines run first
    std::string command;  // quav's arguments
    bool portOpened;      // whether out.bin can exist when it stops
};

// The sleeps hold one end of a FIFO open without using it. In the second stage nobody opens the
// other end at all. In the third, 1 MiB does not fit the pipe's default buffer, so the send blocks
// midway. The sleeps' output goes elsewhere, so they do not keep quav's streams open after it
// ends.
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
            // A sleep from the previous round may still hold the old FIFO. Removing the name makes
            // mkfifo create a new one that the old process has no part in.
            std::filesystem::remove(Path("in"));
            std::filesystem::remove(Path("out.bin"));
            // $$ is the shell's process id, and exec keeps it, so the printed number is quav's and
            // the signal reaches quav itself, not a parent shell.
            Child quav({"/bin/bash", "-c", Prologue() + stage.setUp + " echo $$; exec \"$Q\" " + stage.command});
            const auto pid = quav.OutLine();
            ASSERT_TRUE(pid) << stage.name;
            // The id is printed before exec, so having it does not mean quav has started. The
            // pause gives it time to reach the stage under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (stage.portOpened) {
                // Every descriptor the program opened (those on the files of
                // this test; others were handed down) stays out of programs it
                // could start.
                int ownFiles = 0;
                for (const auto& entry : std::filesystem::directory_iterator("/proc/" + *pid + "/fdinfo")) {
                    // A descriptor may be closed between listing and reading it; the error code
                    // lets the loop pass over it instead of throwing.
                    std::error_code gone;
                    const auto target = std::filesystem::read_symlink(
                        "/proc/" + *pid + "/fd/" + entry.path().filename().string(), gone);
                    // rfind with position 0 can match only at the start, so this asks whether the
                    // target lies in the test's folder.
                    if (gone || target.string().rfind(dir_.path().string(), 0) != 0)
                        continue;
                    ++ownFiles;
                    std::string flags;
                    // An fdinfo file begins "pos: N", then "flags: N". The fourth word is the
                    // flags value, and the earlier three are overwritten on the way.
                    std::ifstream(entry.path()) >> flags >> flags >> flags >> flags;
                    // The kernel prints the flags in octal, hence base 8. The bit is
                    // close-on-exec.
                    EXPECT_NE(std::stoul(flags, nullptr, 8) & 02000000, 0u) << target;
                }
                EXPECT_EQ(ownFiles, 2) << "the image and the port";
            }
            quav.Signal(signal);
            const auto run = quav.Wait();
            EXPECT_EQ(run.exitCode, 1) << stage.name << " " << signal << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, "Send cancelled")) << stage.name << " " << signal << "\n" << run.err;
            // The third stage makes out.bin itself as a FIFO, so its existence says nothing there.
            if (!stage.portOpened) {
                EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << stage.name;
            }
        }
    }
}

TEST_F(FaultDrill, APrinterThatStallsEndsTheSendWithoutATerminal)
{
    File("big.bin", 1 << 20);
    // The sleep opens p but reads nothing, so 1 MiB cannot fit and writing stops. Input from
    // /dev/null means there is no terminal on standard input to ask.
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
    // 40001 key parts make a line of about 80 KB, and the arrays file about 40 KB. Both are far
    // below 1024 KiB, so only the nesting limit can refuse them. huge.toml is one 2 MiB comment,
    // so only its size can.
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
    // Without the variables there is no home to look in; with relative ones, both would lead to
    // the planted file, since Script has entered that folder.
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
    // Had the second send been appended, the firmware stream would stand before these 10 bytes.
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

    // One byte more, 2^31, is refused before the port is opened.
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
    // The DL-mode limit is 128 * 1024 = 131072 bytes, which the 200000 bytes of the pipe pass. The
    // last case is a regular file whose size is known, checked for the same reason code.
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
        // The result is the last line. The wording is searched in the whole dumped object,
        // whichever field holds it.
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
    // The braces keep p open for dd and cat alike, so quav sees no broken pipe between them. After
    // 100 bytes are taken, three bytes at offset 700000 are replaced; the 1048576-byte image
    // cannot have gone through the pipe by then. conv=notrunc keeps the size, and wait lets the
    // reader finish.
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
