/*
 * Runs the printer simulator as a child process and checks its exit code, standard output and
 * standard error. Each entry of CliCases goes through twice, once as a file named on the command
 * line and once on standard input, and must give the same result both ways. The exit code is 0 for
 * a sound stream, 1 for a malformed or empty one and 2 for a wrong command line. Separate tests
 * cover a large piped image, empty input and usage errors.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "json_lines.h"
#include "stream_builders.h"
#include "temp_dir.h"

namespace quav::sim::test {

using quav::testing::Child;
using quav::testing::Finished;
using quav::testing::JsonLines;
using quav::testing::RunToEnd;
using quav::testing::TempDir;
namespace {

const std::string kSim = QUAV_PRINTER_SIM;

// The expected line for the nine-byte image, without its line break, which the case adds.
const std::string kGoodFirmwareJson =
    R"({"kind": "firmware", "size": 9, "preamble": 20, "crc": "374B", "crc_computed": "374B", )"
    R"("crc_ok": true, "trailer_ok": true, "received": 9, "truncated": false, "ok": true})";

struct CliCase {
    std::string name;
    std::vector<std::string> options;
    std::string stream;
    int exitCode;
    std::string out;
};

// A case prints as its name: the test list then names every test the same way
// on every run, where gtest's default would print the bytes of its pointers.
void PrintTo(const CliCase& c, std::ostream* os)
{
    *os << c.name;
}

// CrcWrong passes 0x0100 to the builder, and the CRC in the stream reads 364B instead of 374B.
// CountStopsEarly puts a firmware with a wrong CRC behind the init command: the exit code 0 shows
// that it was not judged. Names holding a NUL are built with an explicit length, since the literal
// would otherwise end at the NUL.
std::vector<CliCase> CliCases()
{
    std::string cut = FirmwareStream("123456789");
    // Takes the 100 bytes from the trailer alone: the image and its CRC still arrive whole, so the
    // case expects crc_ok true, trailer_ok false and 9 bytes received.
    cut.resize(cut.size() - 100);
    return {
        {"Text",
         {},
         FirmwareStream("123456789") + InitializePrinterCommand(),
         0,
         "firmware 9 bytes CRC=374B ok\ninit ok\n"},
        {"Json", {"--json"}, FirmwareStream("123456789"), 0, kGoodFirmwareJson + "\n"},
        {"CrcWrong",
         {},
         FirmwareStream("123456789", 0x0100),
         1,
         "firmware 9 bytes CRC=364B MALFORMED: CRC wrong, computed 374B\n"},
        {"Truncated",
         {"--json"},
         cut,
         1,
         R"({"kind": "firmware", "size": 9, "preamble": 20, "crc": "374B", "crc_computed": "374B", )"
         R"("crc_ok": true, "trailer_ok": false, "received": 9, "truncated": true, "ok": false})"
         "\n"},
        // The tool sends font names in Windows-1252.
        {"FontNameInCodePage",
         {"--json"},
         FontStream('E', "Caf\xE9 \x80 \"1\"", "xy"),
         0,
         R"({"kind": "font", "size": 2, "preamble": 2, "letter": "E", "name": "Café € \"1\"", )"
         R"("received": 2, "truncated": false, "ok": true})"
         "\n"},
        {"CountStopsEarly", {"--count", "1"}, InitializePrinterCommand() + FirmwareStream("1", 1), 0, "init ok\n"},
        {"RawOnly", {}, "\x1B@binary\r\n", 0, "raw 10 bytes\n"},
        {"CutInsideACommand",
         {},
         "\r\r\r~O\r\nKORVA_FW",
         1,
         "firmware MALFORMED: the stream ends inside the command line, after \"~O\\r\\nKORVA_FW\"\n"},
        {"CutBeforeTheCrc",
         {},
         FirmwareStream("123456789").substr(0, 20 + FirmwareMarkCommand(9).size() + 2 + 9),
         1,
         "firmware 9 bytes MALFORMED: truncated before its CRC\n"},
        // A name is shown whole, its control characters escaped.
        {"FontNameWithANul",
         {},
         FontStream('E', std::string("Sans\0Bold\x1B[2J", 13), ""),
         1,
         "font E \"Sans\\x00Bold\\x1B[2J\" 0 bytes MALFORMED: font name holds the control character \\x00\n"},
        {"FontNameWithANulAsJson",
         {"--json"},
         FontStream('E', std::string("Sans\0Bold", 9), ""),
         1,
         R"({"kind": "font", "size": 0, "preamble": 2, "letter": "E", "name": "Sans\u0000Bold", "received": 0, )"
         R"("truncated": false, "error": "font name holds the control character \\x00", "ok": false})"
         "\n"},
    };
}

class SimCliTest : public ::testing::TestWithParam<CliCase> {};

// JSON is compared as JSON: every line must parse, key order and spacing aside.
void ExpectOutput(const CliCase& c, const std::string& out)
{
    // The case's own options decide how its output is compared, so a case with --json must hold
    // valid JSON lines as its expected text.
    const bool json = std::find(c.options.begin(), c.options.end(), "--json") != c.options.end();
    if (json)
        EXPECT_EQ(JsonLines(out), JsonLines(c.out)) << out;
    else
        EXPECT_EQ(out, c.out);
}

TEST_P(SimCliTest, FromAFile)
{
    // Must outlive the run, since the child reads the stream from a file in this directory.
    const TempDir dir;
    std::vector<std::string> argv{kSim};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    argv.push_back(dir.Write("stream.bin", GetParam().stream));
    const Finished run = RunToEnd(argv);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    ExpectOutput(GetParam(), run.out);
}

TEST_P(SimCliTest, FromStandardInput)
{
    // No file is named, and that makes the simulator read standard input.
    std::vector<std::string> argv{kSim};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    const Finished run = RunToEnd(argv, GetParam().stream);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    ExpectOutput(GetParam(), run.out);
}

// The case's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Streams, SimCliTest, ::testing::ValuesIn(CliCases()),
                         [](const ::testing::TestParamInfo<CliCase>& info) { return info.param.name; });

// A large image on standard input goes through in pieces: the pipe never
// holds it all, so the parser's chunk edges fall all over it.
TEST(SimCli, LargeImageThroughAPipe)
{
    // The odd 3 bytes keep the size from being a multiple of any likely buffer size: 5242880 + 3 =
    // 5242883, the figure expected below.
    const std::string image = Image(5 * 1024 * 1024 + 3);
    char crc[8];
    // Four digits with leading zeros, as the simulator prints a CRC; without the padding a small
    // CRC would not match.
    std::snprintf(crc, sizeof crc, "%04X", ImageCrc(image));
    // The five bytes in front belong to no command, so they are reported as raw data before the
    // firmware.
    const Finished run = RunToEnd({kSim}, "noise" + FirmwareStream(image));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "raw 5 bytes\nfirmware 5242883 bytes CRC=" + std::string(crc) + " ok\n");
}

// Every action sends something: an empty stream was cut before it began.
TEST(SimCli, AnEmptyStreamIsNoSuccess)
{
    const TempDir dir;
    const std::string empty = dir.Write("empty.bin", "");
    // Each command line is paired with the name its error message should give the source: standard
    // input, or the path in quotes.
    for (const auto& [argv, name] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{{{kSim}, "standard input"},
                                                                        {{kSim, "--json", empty}, "'" + empty + "'"}}) {
        const Finished run = RunToEnd(argv);
        EXPECT_EQ(run.exitCode, 1) << name;
        // Standard output stays empty with --json too; the explanation goes to standard error
        // only.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(name + " is empty: nothing arrived"), std::string::npos) << run.err;
    }
}

TEST(SimCli, UsageErrors)
{
    const TempDir dir;
    // Only the path is made, not the file, so opening it has to fail.
    const std::string missing = (dir / "missing.bin").string();
    // Each message is a fragment to be found in standard error, not the whole text. The cases for
    // live-printer options also give --listen, so that the bad number is the only thing wrong;
    // --rate without it is a case of its own.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{kSim, missing}, missing + "': No such file or directory"},
        // The system's own reason follows; Windows gives another one.
        {{kSim, (dir / ".").string()}, (dir / ".").string() + "': "},
        {{kSim, "--bogus"}, "--bogus"},
        {{kSim, "--pty", (dir / "link").string(), missing}, "excludes"},
        // Each number's range in words.
        {{kSim, "--count", "0"}, "--count: must be a whole number, 1 or more; \"0\" is not"},
        {{kSim, "--listen", "0", "--stall-after", "x"},
         "--stall-after: must be a whole number of bytes, 0 or more; \"x\" is not"},
        {{kSim, "--listen", "0", "--reset-after", "99999999999999999999"},
         "--reset-after: must be a whole number of bytes, 0 or more; \"99999999999999999999\" is too large"},
        {{kSim, "--listen", "0", "--rate", "0"},
         "--rate: must be a whole number of bytes per second, 1 or more; \"0\" is not"},
        {{kSim, "--rate", "100"}, "--rate: paces a live printer: give --listen or --pty too"},
        {{kSim, "--listen", "70000"}, "the port must be a number from 0 (any free port) to 65535"},
    };
    for (const auto& [argv, message] : cases) {
        const Finished run = RunToEnd(argv);
        // Code 2 keeps a wrong command line apart from a malformed stream, which gives 1.
        EXPECT_EQ(run.exitCode, 2) << argv.back();
        EXPECT_EQ(run.out, "") << argv.back();
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // The message must put the range in words, as the cases above do, and not use this bare
        // phrase.
        EXPECT_EQ(run.err.find("not in range"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace quav::sim::test
