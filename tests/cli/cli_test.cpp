/*
 * Runs the command-line program as a child with real arguments and judges it from outside, by exit
 * code, stdout, stderr and the files it leaves. A "file:" port stands for the printer, so the
 * bytes sent can be read back and compared, while --trace shows how they were split into writes.
 * The cases expect 2 for refused arguments and 1 for work that failed. With --json, the last line
 * of stdout is the result and the lines before it tell progress or list items. Two tests also run
 * the printer simulator, when its path is set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "quav_cli_fixture.h"
#include "temp_dir.h"
#include "checksum/crc16.h"
#include "commands/printer_commands.h"
#include "child_process.h"
#include "config_folder.h"
#include "json_lines.h"
#include "quav/version.h"

namespace quav {
namespace {

using testing::JsonLines;
using testing::RunToEnd;


// Two lowercase digits a byte, as the trace writes them: "\r" gives "0d". The unsigned loop
// variable keeps bytes from 0x80 up from becoming negative indexes.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The size 1027 is two packages of 512 bytes and 3 bytes over, so the trace has to show a first
// package, a later one and a short rest.
TEST_F(QuavCli, FirmwareIntoAFilePortWithTrace)
{
    const std::string image = MakeFile("fw.bin", 1027);
    const auto run =
        Quav({"--port", "file:" + Path("out.bin"), "--trace", Path("trace.txt"), "firmware", Path("fw.bin")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::uint16_t crc =
        Crc16Update(kCrcStart, std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    // The CRC goes out high byte first; swapping these two would still match the printed text
    // below but not the stream.
    const std::string crcBytes{static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
    const std::string command = FirmwareMarkCommand(1027);
    // The whole stream in order: 20 carriage returns, the command with the image size, two more
    // returns, the image, its CRC, the trailer. Comparing it in one piece also catches stray bytes
    // between the parts.
    EXPECT_EQ(testing::ReadWholeFile(Path("out.bin")),
              std::string(20, '\r') + command + "\r\r" + image + crcBytes + CountUpTrailer());
    // %X pads nothing, so a CRC of 0x0A3F is shown as "A3F"; four digits and the end mark fit the
    // buffer.
    char crcText[8];
    std::snprintf(crcText, sizeof crcText, "%X", crc);
    EXPECT_EQ(run.out, "1027 Bytes  CRC=" + std::string(crcText) + "\n");

    // The trace: a line per write, the second package whole.
    std::vector<std::string> lines;
    std::istringstream trace(testing::ReadWholeFile(Path("trace.txt")));
    for (std::string line; std::getline(trace, line);)
        lines.push_back(line);
    // What comes before the image is written byte by byte, one trace line each: 20 returns, the
    // command, 2 returns.
    const std::size_t head = 22 + command.size();
    // After the head come 512 single bytes for the first package, 1 line for the whole second
    // package, 3 for the remaining bytes, 2 for the CRC and 128 for the trailer, 646 in all.
    ASSERT_EQ(lines.size(), head + 512 + 1 + 3 + 2 + 128);
    EXPECT_EQ(lines.front(), "write 1 0d");
    // Counting from 0, the line after the first package's 512 holds image bytes 512 to 1023.
    EXPECT_EQ(lines[head + 512], "write 512 " + Hex(image.substr(1024 - 512, 512)));
    EXPECT_EQ(lines.back(), "write 1 7f");
}

TEST_F(QuavCli, SetUpCommandsAndDlModeTrace)
{
    ASSERT_EQ(Quav({"-p", "file:" + Path("init.bin"), "init"}).exitCode, 0);
    EXPECT_EQ(testing::ReadWholeFile(Path("init.bin")), "^default\r\n");
    ASSERT_EQ(Quav({"-p", "file:" + Path("mode.bin"), "--trace", Path("t.txt"), "change-mode"}).exitCode, 0);
    // One line for all 21 bytes, the closing CR LF included: unlike the firmware head, this
    // command must leave in a single write.
    EXPECT_EQ(testing::ReadWholeFile(Path("t.txt")), "write 21 " + Hex("~~INTERNALCOMMANDCA\r\n") + "\n");

    MakeFile("dl.bin", 600);
    ASSERT_EQ(Quav({"-p", "file:" + Path("dl.out"), "--trace", Path("dl.txt"), "dl-firmware", Path("dl.bin")}).exitCode,
              0);
    const std::string trace = testing::ReadWholeFile(Path("dl.txt"));
    // rfind with position 0 is a prefix test. Only the start is fixed here: five returns in one
    // write, the pause, then a write of 20 bytes.
    EXPECT_EQ(trace.rfind("write 5 0d0d0d0d0d\npause 50\nwrite 20 ", 0), 0u) << trace.substr(0, 80);
}

TEST_F(QuavCli, FailuresSayWhyAndExitNonZero)
{
    // One byte more than 128 * 1024 = 131072, the smallest size the DL-mode check must refuse.
    MakeFile("big.bin", 131073);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stderrHas;
    };
    // Exit code 2 goes with arguments wrong in themselves, such as an unknown port name or no
    // FILE; 1 goes with sound arguments whose file, folder or device lets the run down.
    const Case cases[] = {
        {{"-p", "file:" + Path("o"), "dl-firmware", Path("big.bin")}, 1, "DL MODE SHOW LESS THEN 128KByte"},
        {{"-p", "file:" + Path("o"), "firmware", Path("missing.bin")},
         1,
         Path("missing.bin") + ": No such file or directory"},
        {{"-p", "file:" + Path("o"), "binary", Path("")}, 1, "is a folder"},
        {{"-p", "file:" + Path("no/such/dir/o"), "init"}, 1, "Open port failed"},
        {{"-p", "COM9", "init"}, 2, "unknown port"},
        {{"-p", Path("big.bin"), "init"}, 1, "not a serial port or a printer"},
        {{"firmware"}, 2, "FILE is required"},
        {{"--config", Path("none.toml"), "init"}, 1, "none.toml: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = Quav(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    }
    // Nothing was half-sent by the refused DL-mode image.
    EXPECT_FALSE(std::filesystem::exists(Path("o")));
}

// A port or trace is opened for writing, which would destroy the image before it is read. The
// clash must therefore be found first, whether the file is named directly, through a link or as
// the trace.
TEST_F(QuavCli, NeverWritesOverTheFileItSends)
{
    const std::string image = MakeFile("fw.bin", 700);
    // Given an error_code, create_symlink reports a refusal here instead of throwing, which lets
    // the hard link take over.
    std::error_code noSymlinks;
    std::filesystem::create_symlink(Path("fw.bin"), Path("link.bin"), noSymlinks);
    if (noSymlinks)  // Windows lets few users make symbolic links; a second name will do
        std::filesystem::create_hard_link(Path("fw.bin"), Path("link.bin"));
    const std::vector<std::vector<std::string>> cases = {
        {"-p", "file:" + Path("fw.bin"), "firmware", Path("fw.bin")},
        {"-p", "file:" + Path("link.bin"), "binary", Path("fw.bin")},
        {"-p", "file:" + Path("o.bin"), "--trace", Path("fw.bin"), "firmware", Path("fw.bin")},
    };
    for (const auto& args : cases) {
        const auto run = Quav(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("are the same file"), std::string::npos) << run.err;
    }
    // Compared after all the refused runs, so that damage done by an earlier one shows too.
    EXPECT_EQ(testing::ReadWholeFile(Path("fw.bin")), image);

    // This run makes o.bin, so the next one meets an existing file named both as port and as
    // trace.
    ASSERT_EQ(Quav({"-p", "file:" + Path("o.bin"), "init"}).exitCode, 0);
    const auto clash = Quav({"-p", "file:" + Path("o.bin"), "--trace", Path("o.bin"), "init"});
    EXPECT_EQ(clash.exitCode, 2) << clash.err;
}

TEST_F(QuavCli, ClearToSendTimeoutMustBeSeconds)
{
    // Besides zero, negatives and plain text, the list holds what a number parser may let through:
    // nan, inf, 1e999, which overflows a double, and 90000, a finite number that is too large. The
    // port is a good one, so only the timeout can cause the refusal.
    for (const char* value : {"0", "-1", "abc", "nan", "inf", "1e999", "90000"}) {
        const auto run = Quav({"--cts-timeout", value, "-p", "file:" + Path("o"), "init"});
        EXPECT_EQ(run.exitCode, 2) << value;
        EXPECT_NE(run.err.find("must be a number of seconds"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Quav({"--cts-timeout", "2.5", "-p", "file:" + Path("o"), "init"}).exitCode, 0);
}

TEST_F(QuavCli, ProgramsTellTheirVersion)
{
    const auto quav = Quav({"--version"});
    EXPECT_EQ(quav.exitCode, 0);
    EXPECT_EQ(quav.out, std::string("quav ") + kVersion + "\n");
    // A plain return, not a skip: the program's own version has been checked by now, and that
    // result should count.
    if (std::string(QUAV_SIM_BIN).empty())
        return;
    const auto sim = RunToEnd({QUAV_SIM_BIN, "--version"});
    EXPECT_EQ(sim.exitCode, 0);
    // A console line on Windows may end in CR LF.
    std::string simLine = sim.out;
    std::erase(simLine, '\r');
    EXPECT_EQ(simLine, std::string("quav-printer-sim ") + kVersion + "\n");
}

TEST_F(QuavCli, JsonFailuresAreOneResultWithAReason)
{
    MakeFile("big.bin", 131073);
    // The bytes 0xFF and 0xFE occur in no valid UTF-8, which JSON text must be. The result line
    // must still parse, and only the readable end of the name is looked for.
    const std::string badName = "bad\xff\xfe name.bin";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string reason;
        std::string told;  // in the message or the detail
    };
    // The reason is a fixed word for scripts to branch on, so it is compared exactly; the wording
    // for people is only searched for a part.
    const Case cases[] = {
        {{"-p", "bogus", "init"}, 2, "usage", "unknown port"},
        {{"--cts-timeout", "0", "init"}, 2, "usage", "must be a number of seconds"},
        {{"firmware"}, 2, "usage", "FILE is required"},
        {{"-p", "file:" + Path("o"), "firmware", Path(badName)}, 1, "file-unreadable", "name.bin: No such file"},
        {{"-p", "file:" + Path("o"), "dl-firmware", Path("big.bin")}, 1, "file-too-large", "DL MODE SHOW LESS"},
        {{"-p", "file:" + Path("big.bin"), "binary", Path("big.bin")}, 2, "file-clash", "are the same file"},
        {{"-p", Path("big.bin"), "change-mode"}, 1, "not-a-port", "Can't open port"},
        {{"-p", Path("no-such-node"), "init"}, 1, "port-missing", "Open port failed"},
        {{"--config", Path("none.toml"), "init"}, 1, "settings-unreadable", "Can't read settings"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = Quav(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        const auto lines = JsonLines(run.out);
        // Stops the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(lines.empty()) << c.reason;
        const auto& result = lines.back();
        EXPECT_EQ(result["result"], "failed") << run.out;
        EXPECT_EQ(result["exit_code"], c.exitCode) << run.out;
        EXPECT_EQ(result["reason"], c.reason) << run.out;
        // The two texts are joined so that a case need not say which of them carries its words.
        const std::string told = result["message"].get<std::string>() + "\n" + result["detail"].get<std::string>();
        EXPECT_NE(told.find(c.told), std::string::npos) << run.out;
    }
}

TEST_F(QuavCli, ADevicePathKeepsItsNameAndTheActionsMessage)
{
    struct Case {
        const char* command;
        const char* message;
    };
    // Each action has its own headline for the same missing device, and the path must follow it
    // unchanged.
    for (const Case c : {Case{"init", "Open port failed"}, Case{"change-mode", "Can't open port"}}) {
        const auto run = Quav({"-p", Path("no-such-node"), c.command});
        EXPECT_EQ(run.exitCode, 1);
        // The reason after the path is the system's own text.
        const std::string named = std::string("quav: ") + c.message + "\n  " + Path("no-such-node") + ": ";
        EXPECT_EQ(run.err.rfind(named, 0), 0u) << run.err;
        // The prefix and a newline alone would be named.size() + 1 long, so at least one character
        // of the system's reason must follow.
        EXPECT_GT(run.err.size(), named.size() + 1) << run.err;
    }
}

TEST_F(QuavCli, MalformedSettingsNameTheFileAndLine)
{
    std::ofstream(Path("s.toml")) << "[code_words]\ndl_firmware = pivrus\n";
    const auto run = Quav({"--config", Path("s.toml"), "-p", "file:" + Path("o"), "init"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(Path("s.toml") + ":2"), std::string::npos) << run.err;
}

// What the settings name is told in their words: a connection by its
// setting, a file by its line, a name that would mean two connections.
TEST_F(QuavCli, SettingsMistakesAreToldByTheirSetting)
{
    const std::string settings = Path("s.toml");
    // The last case shows that names are not compared letter by letter: "com3 115200" clashes with
    // COM3 despite its case and the number after it.
    const struct {
        std::string file;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        // A literal string: a Windows path's backslashes are no escapes there.
        {"[ports]\nLPT1 = '" + Path("lp9") + "'\n", {"-p", "LPT1", "init"},
         "LPT1 opens " + Path("lp9") + ", as ports.LPT1 in " + settings + " says: set it there"},
        {"usb_vendor_id = \"1A2B\n", {"-p", "file:" + Path("o"), "init"},
         settings + ":1: a text in quotes is not closed on this line"},
        {"[network]\n\"com3 115200\" = \"tcp:127.0.0.1:9100\"\n", {"-p", "file:" + Path("o"), "init"},
         "network printer name \"com3 115200\" is already the name of the connection COM3 (ports.COM3)"},
    };
    for (const auto& c : cases) {
        std::ofstream(settings, std::ios::trunc) << c.file;
        std::vector<std::string> args{"--config", settings};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = Quav(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// Every connection the window offers is a line of quav ports --json with its
// type and target; a network printer is one wherever the settings put it.
TEST_F(QuavCli, PortsListsEveryConnectionWithItsTypeAndTarget)
{
    std::ofstream(Path("s.toml")) << "[ports]\nLPT1 = \"tcp:127.0.0.1:1\"\n"
                                  << "[network]\n\"Shipping desk\" = \"tcp:127.0.0.1:2\"\n";
    const auto run = Quav({"--config", Path("s.toml"), "--net-timeout", "2", "--json", "ports"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Keyed by name for the lookups below. Lines without a "kind" yield an empty text and are
    // passed over.
    std::map<std::string, nlohmann::json> connections;
    for (const auto& line : JsonLines(run.out))
        if (line.value("kind", "") == "connection")
            connections[line["name"].get<std::string>()] = line;
    // Asserted before the lookups, since operator[] on a missing name would quietly add a null
    // entry.
    for (const char* name : {"USB", "LPT1", "COM1", "COM8", "Shipping desk"})
        ASSERT_EQ(connections.count(name), 1u) << name << " in " << run.out;
    for (const auto& [name, line] : connections)
        for (const char* field : {"node", "state", "detail", "type", "target"})
            EXPECT_TRUE(line.contains(field)) << name << " has no " << field;
    EXPECT_EQ(connections["USB"]["type"], "usb");
    EXPECT_EQ(connections["COM1"]["type"], "serial");
    EXPECT_EQ(connections["LPT1"]["type"], "network");
    EXPECT_EQ(connections["LPT1"]["target"], "tcp:127.0.0.1:1");
    // Probed as a network printer: nothing listens there, which is no missing device.
    EXPECT_EQ(connections["LPT1"]["state"], "failed") << connections["LPT1"];
    EXPECT_EQ(connections["LPT1"]["detail"].get<std::string>().find("no such device"), std::string::npos);
    EXPECT_EQ(connections["Shipping desk"]["type"], "network");
    EXPECT_EQ(connections["Shipping desk"]["target"], "tcp:127.0.0.1:2");
}

TEST_F(QuavCli, JsonGivesProgressThenResult)
{
    MakeFile("bin.bin", 5000);
    const auto run = Quav({"--json", "-p", "file:" + Path("o"), "binary", Path("bin.bin")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = JsonLines(run.out);
    ASSERT_GT(lines.size(), 3u) << run.out;
    std::uint64_t lastBytes = 0;
    // Written as i + 1 < size, the loop leaves out the last line, which is the result and has no
    // progress fields.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i]["event"], "progress") << lines[i];
        // Bytes the device took, never more than the file holds.
        EXPECT_GE(lines[i]["file_bytes"], lastBytes);
        EXPECT_LE(lines[i]["file_bytes"], 5000u);
        EXPECT_EQ(lines[i]["file_total"], 5000u);
        // A binary send adds nothing of its own to the file, so both counts must agree at every
        // step.
        EXPECT_EQ(lines[i]["wire_bytes"], lines[i]["file_bytes"]);
        lastBytes = lines[i]["file_bytes"];
    }
    EXPECT_EQ(lastBytes, 5000u);
    // Whole objects are compared, so a field added to the result fails here as well.
    EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"result": "ok", "exit_code": 0, "outcome": "done",
        "file_bytes": 5000, "wire_bytes": 5000, "status": "5000 Bytes"})"));

    // A firmware's wire bytes count its command, CRC and trailer too.
    MakeFile("fw.bin", 2048);
    const auto firmware = Quav({"--json", "-p", "file:" + Path("fw.out"), "firmware", Path("fw.bin")});
    ASSERT_EQ(firmware.exitCode, 0) << firmware.err;
    const auto result = JsonLines(firmware.out).back();
    EXPECT_EQ(result["file_bytes"], 2048u);
    // The port file holds exactly what went out, so its size is the expected count: by the layout
    // tested at the top, 2048 + 20 + 2 + 2 + 128 = 2200 bytes and the command.
    EXPECT_EQ(result["wire_bytes"], std::filesystem::file_size(Path("fw.out")));
}

TEST_F(QuavCli, PrinterSimulatorConfirmsWhatWasSent)
{
    if (std::string(QUAV_SIM_BIN).empty())
        GTEST_SKIP() << "the test printer is not built";
    // More than 65535 bytes, so a size cut to 16 bits would show, and no multiple of 512, so a
    // short package ends the image.
    MakeFile("fw.bin", 70000);
    ASSERT_EQ(Quav({"-p", "file:" + Path("fw.out"), "firmware", Path("fw.bin")}).exitCode, 0);
    // The simulator reads the recorded stream as a second program, so the check does not lean on
    // the sender's own arithmetic.
    const auto sim = RunToEnd({QUAV_SIM_BIN, "--json", Path("fw.out")});
    EXPECT_EQ(sim.exitCode, 0) << sim.out << sim.err;
    const auto items = JsonLines(sim.out);
    ASSERT_EQ(items.size(), 1u) << sim.out;
    EXPECT_EQ(items[0]["kind"], "firmware");
    EXPECT_EQ(items[0]["crc_ok"], true);
    EXPECT_EQ(items[0]["trailer_ok"], true);
}

}  // namespace
}  // namespace quav
