#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "checksum/sha256.h"
#include "child_process.h"
#include "json_lines.h"
#include "loopback.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::Child;
using testing::RunToEnd;
using Json = nlohmann::json;

// The test printer listening on a free loopback port, judging what arrives.
class ListeningPrinter {
public:
    // Port 0 lets the system choose a free port, so the address is known only from the line the
    // child prints. The constructor returns once that line has come, which means the printer
    // already accepts connections. If the child ends without printing it, address_ stays empty.
    explicit ListeningPrinter(std::vector<std::string> options, const std::string& listen = "127.0.0.1:0") :
        child_(Command(std::move(options), listen))
    {
        while (auto line = child_.ErrLine()) {
            if (const auto at = line->find("printer ready on "); at != std::string::npos) {
                // 17 is the length of "printer ready on ", so what follows is the host and port,
                // and "tcp:" turns it into a port as a job file writes it.
                address_ = "tcp:" + line->substr(at + 17);
                break;
            }
        }
    }

    const std::string& address() const { return address_; }
    std::optional<std::string> WaitFor(const std::string& text)
    {
        // Lines read on the way to the match are consumed, so several texts have to be waited for
        // in the order the printer prints them. The result is empty if the output ends first.
        while (auto line = child_.ErrLine())
            if (line->find(text) != std::string::npos)
                return line;
        return std::nullopt;
    }
    testing::Finished Stop()
    {
        child_.Signal(SIGTERM);
        return child_.Wait();
    }
    // Sends no signal, so it returns only when the printer ends by itself. Use it after --count
    // has been reached, and Stop() otherwise.
    testing::Finished Wait() { return child_.Wait(); }

private:
    // Static because it runs while child_ is still being constructed.
    static std::vector<std::string> Command(std::vector<std::string> options, const std::string& listen)
    {
        // Inserted at the front so that the program comes first and the test's own options follow
        // the common ones.
        options.insert(options.begin(), {QUAV_PRINTER_SIM, "--listen", listen, "--json"});
        return options;
    }

    Child child_;
    std::string address_;
};

std::string Sha256Of(const std::string& bytes)
{
    Sha256 hash;
    hash.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return Sha256::Hex(hash.Finish());
}

std::string Trimmed(std::string text)
{
    // isspace is undefined for negative values, and a plain char can be negative, hence the cast.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The kinds the test printer judged, in order, and whether each was whole.
std::vector<std::string> Judged(const std::string& out)
{
    std::vector<std::string> kinds;
    // A stream is marked bad only when its check is present and false; a kind without a CRC or
    // trailer gets no mark. Comparing the whole list with {"firmware", "font", "init"} therefore
    // checks order, number and wholeness at once.
    for (const auto& item : testing::JsonLines(out)) {
        std::string kind = item.value("kind", "?");
        if (item.contains("crc_ok") && !item["crc_ok"].get<bool>())
            kind += " (bad CRC)";
        if (item.contains("trailer_ok") && !item["trailer_ok"].get<bool>())
            kind += " (bad trailer)";
        kinds.push_back(kind);
    }
    return kinds;
}

class JobRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made once for the suite, so the fontconfig cache built by one run can serve the next.
        fonts_ = new testing::TempDir;
        const auto folder = fonts_->path() / "fonts";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
        fonts_->Write("fonts.conf", "<fontconfig><dir>" + folder.string() + "</dir><cachedir>" +
                                        (fonts_->path() / "cache").string() + "</cachedir></fontconfig>");
        // Child processes inherit the environment, so this has to be set before any of them
        // starts. They then see this one font folder, whatever else the machine has installed.
        setenv("FONTCONFIG_FILE", (fonts_->path() / "fonts.conf").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete fonts_;
        fonts_ = nullptr;
    }

    void SetUp() override
    {
        // Passed with --config in each command, so the settings of whoever runs the tests have no
        // effect.
        settings_ = scratch_.Write("settings.toml", "");
        firmware_ = std::string(70000, '\0');
        for (std::size_t i = 0; i < firmware_.size(); ++i)
            firmware_[i] = static_cast<char>((i * 167 + i / 251) & 0xFF);
        scratch_.Write("images/fw.bin", firmware_);
    }

    // A job file in the scratch folder: firmware, a short wait, font and
    // init unless other steps are given.
    std::string WriteJob(const std::vector<std::pair<std::string, std::string>>& printers, const std::string& run = "",
                         const std::string& steps = "[[step]]\nfirmware = \"fw24\"\n[[step]]\nwait = 0.2\n"
                                                    "[[step]]\nfont = \"DejaVu Sans (TrueType)\"\nletter = \"E\"\n"
                                                    "[[step]]\ninit = true\n",
                         std::string sha = "")
    {
        // In TOML the root keys have to come before the first table header, so version and name
        // lead. An empty sha means the hash of firmware_ as it is in memory now: a test that
        // changes firmware_ has to write images/fw.bin again as well, or the check fails. Each
        // call overwrites the same job.toml, so a path returned earlier names the newest job.
        std::string text = "version = 1\nname = \"Line 3: firmware 2.4 and fonts\"\n" + run +
                           "[[file]]\nid = \"fw24\"\npath = \"images/fw.bin\"\nsha256 = \"" +
                           (sha.empty() ? Sha256Of(firmware_) : sha) + "\"\n";
        for (const auto& [name, port] : printers)
            text += "[[printer]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n";
        return scratch_.Write("job.toml", text + steps);
    }

    std::vector<std::string> Quav(std::vector<std::string> args) const
    {
        // Goes in front because --config is an option of the program itself and has to precede the
        // "job" command.
        args.insert(args.begin(), {QUAV_CLI, "--config", settings_});
        return args;
    }

    static std::map<std::string, Json> Printers(const Json& report)
    {
        // Keyed by name so that tests do not depend on the order of printers in the report. The
        // entries are copies, which lets callers pass a temporary report.
        std::map<std::string, Json> printers;
        for (const Json& printer : report["printers"])
            printers[printer["name"]] = printer;
        return printers;
    }

    Json ReadReport(const std::string& name) const
    {
        return Json::parse(testing::ReadWholeFile(scratch_ / name));
    }

    static testing::TempDir* fonts_;
    testing::TempDir scratch_;
    std::string settings_;
    std::string firmware_;
};

testing::TempDir* JobRunTest::fonts_ = nullptr;

// The README's example to four printers, one of which stops reading: the
// other three take every step, each stream judged whole by its printer; the
// report, the JSON lines, the JUnit file and the exit code say who failed and why.
TEST_F(JobRunTest, FourPrintersOneStalledThreeComplete)
{
    std::vector<std::unique_ptr<ListeningPrinter>> printers;
    std::vector<std::pair<std::string, std::string>> named;
    for (const char* name : {"line3-a", "line3-b", "line3-c"}) {
        printers.push_back(std::make_unique<ListeningPrinter>(std::vector<std::string>{"--count", "3"}));
        named.emplace_back(name, printers.back()->address());
    }
    ListeningPrinter stalled({"--stall-after", "1000"});
    named.emplace_back("line3-stalled", stalled.address());
    const std::string job = WriteJob(named);

    const auto run = RunToEnd(Quav({"--json", "--stall-timeout", "1", "job", "run", job, "--report",
                                    (scratch_ / "report.json").string(), "--junit",
                                    (scratch_ / "report.xml").string()}));
    EXPECT_EQ(run.exitCode, 1) << run.err;

    for (auto& printer : printers) {
        const auto judged = printer->Wait();
        EXPECT_EQ(judged.exitCode, 0) << judged.err;
        EXPECT_EQ(Judged(judged.out), (std::vector<std::string>{"firmware", "font", "init"})) << judged.out;
    }
    stalled.Stop();

    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].contains("printer")) << lines[i];
        EXPECT_TRUE(lines[i].contains("step")) << lines[i];
        // A step says whether trying again may help: only the stalled one may.
        if (lines[i].value("event", "") == "step") {
            EXPECT_EQ(lines[i]["retry"], lines[i]["reason"] == "stalled") << lines[i];
        }
    }
    const Json& result = lines.back();
    EXPECT_EQ(result["result"], "failed");
    EXPECT_EQ(result["exit_code"], 1);
    EXPECT_EQ(result["reason"], "stalled");
    EXPECT_EQ(result["retry"], true);
    EXPECT_EQ(result["summary"]["printers"]["ok"], 3);
    EXPECT_EQ(result["summary"]["printers"]["failed"], 1);
    EXPECT_EQ(result["summary"]["steps"]["skipped"], 3);

    const Json report = ReadReport("report.json");
    EXPECT_EQ(report["job"], "Line 3: firmware 2.4 and fonts");
    EXPECT_EQ(report["files"][0]["sha256"], Sha256Of(firmware_));
    auto byName = Printers(report);
    for (const char* name : {"line3-a", "line3-b", "line3-c"}) {
        EXPECT_EQ(byName[name]["outcome"], "ok") << name;
        EXPECT_EQ(byName[name]["steps"][0]["file_bytes"], firmware_.size()) << name;
    }
    const Json& failed = byName["line3-stalled"];
    EXPECT_EQ(failed["outcome"], "failed");
    EXPECT_EQ(failed["steps"][0]["outcome"], "failed");
    EXPECT_EQ(failed["steps"][0]["reason"], "stalled");
    EXPECT_EQ(failed["steps"][0]["retry"], true);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(failed["steps"][i]["outcome"], "skipped");
        EXPECT_EQ(failed["steps"][i]["retry"], false);
    }

    const auto xml = RunToEnd({"/usr/bin/xmllint", "--xpath", "count(//testcase)", (scratch_ / "report.xml").string()});
    EXPECT_EQ(xml.exitCode, 0) << xml.err;
    EXPECT_EQ(Trimmed(xml.out), "16");
    const auto failures = RunToEnd({"/usr/bin/xmllint", "--xpath", "string(//testcase/failure/@type)",
                                    (scratch_ / "report.xml").string()});
    EXPECT_EQ(Trimmed(failures.out), "stalled");
}

// A printer that refuses the connection fails at its first step, and with
// on_failure = "stop" no printer starts after it; the running ones finish.
TEST_F(JobRunTest, ARefusingPrinterAndStop)
{
    const std::string refused = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    for (const std::string mode : {"continue", "stop"}) {
        SCOPED_TRACE(mode);
        ListeningPrinter good({"--count", "1"});
        const std::string job = WriteJob({{"refuses", refused}, {"good", good.address()}},
                                         "[run]\nparallel = 1\non_failure = \"" + mode + "\"\n",
                                         "[[step]]\ninit = true\n");
        const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        auto byName = Printers(ReadReport("report.json"));
        EXPECT_EQ(byName["refuses"]["outcome"], "failed");
        EXPECT_EQ(byName["refuses"]["steps"][0]["reason"], "connection-refused");
        EXPECT_EQ(byName["refuses"]["steps"][0]["retry"], true);
        EXPECT_NE(byName["refuses"]["steps"][0]["detail"].get<std::string>().find("refused"), std::string::npos);
        if (mode == "continue") {
            EXPECT_EQ(byName["good"]["outcome"], "ok");
            EXPECT_EQ(good.Wait().exitCode, 0);
        } else {
            EXPECT_EQ(byName["good"]["outcome"], "not-started");
            EXPECT_EQ(byName["good"]["steps"][0]["reason"], "not-started");
            good.Stop();
        }
        // The table names each printer and its outcome.
        EXPECT_NE(run.out.find("refuses"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("connection-refused"), std::string::npos) << run.out;
    }
}

// A budget of two failures: the first leaves the run going, the second
// starts no printer more, and the one after it is sent nothing.
TEST_F(JobRunTest, AFailureBudgetStopsAfterItsLastFailure)
{
    for (const std::string budget : {"2", "\"50%\""}) {
        SCOPED_TRACE(budget);
        const std::string refusedA = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
        const std::string refusedB = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
        ListeningPrinter between({"--count", "1"});
        ListeningPrinter after({});
        const std::string job =
            WriteJob({{"refuses-a", refusedA}, {"between", between.address()}, {"refuses-b", refusedB},
                      {"after", after.address()}},
                     "[run]\nparallel = 1\nmax_failed = " + budget + "\n", "[[step]]\ninit = true\n");
        const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        auto byName = Printers(ReadReport("report.json"));
        EXPECT_EQ(byName["refuses-a"]["outcome"], "failed");
        EXPECT_EQ(byName["between"]["outcome"], "ok");
        EXPECT_EQ(byName["refuses-b"]["outcome"], "failed");
        EXPECT_EQ(byName["after"]["outcome"], "not-started");
        EXPECT_EQ(between.Wait().exitCode, 0);
        EXPECT_EQ(after.Stop().out, "");
    }
}

// A printer refusing the first two connections takes the step on the
// third try, and the report lists every try.
TEST_F(JobRunTest, ARefusedStepIsTriedAgainUntilThePrinterListens)
{
    const int port = testing::UnusedLoopbackPort();
    const std::string job = WriteJob({{"late", "tcp:127.0.0.1:" + std::to_string(port)}},
                                     "[run]\nretry = { attempts = 3, backoff = 2, backoff_max = 60 }\n",
                                     "[[step]]\ninit = true\n");
    Child quav(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
    std::optional<std::string> second;
    std::string told;
    while (auto line = quav.ErrLine()) {
        told += *line + "\n";
        if (line->find("try 3 of 3 in 4 s") != std::string::npos) {
            second = line;
            break;
        }
    }
    ASSERT_TRUE(second) << told;
    EXPECT_NE(second->find("connection-refused"), std::string::npos) << *second;
    ListeningPrinter printer({"--count", "1"}, "127.0.0.1:" + std::to_string(port));
    const auto done = quav.Wait();
    EXPECT_EQ(done.exitCode, 0) << done.err << done.out;
    EXPECT_NE(printer.Wait().out.find("\"init\""), std::string::npos);

    const Json step = ReadReport("report.json")["printers"][0]["steps"][0];
    EXPECT_EQ(step["outcome"], "ok") << step;
    ASSERT_EQ(step["attempts"].size(), 3u) << step;
    EXPECT_EQ(step["attempts"][0]["reason"], "connection-refused");
    EXPECT_EQ(step["attempts"][1]["reason"], "connection-refused");
    EXPECT_EQ(step["attempts"][2]["reason"], "");
    EXPECT_FALSE(step["attempts"][0]["message"].get<std::string>().empty());
    EXPECT_FALSE(step["attempts"][0]["start"].get<std::string>().empty());
}

// A step that sent bytes is never sent again, whatever its reason.
TEST_F(JobRunTest, AStepCutOffAfterSendingIsNotTriedAgain)
{
    ListeningPrinter reset({"--reset-after", "1000"});
    const std::string job = WriteJob({{"reset", reset.address()}},
                                     "[run]\nretry = { attempts = 3, backoff = 0.1 }\n", "[[step]]\nfirmware = \"fw24\"\n");
    const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
    reset.Stop();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.find("try 2 of 3"), std::string::npos) << run.err;
    const Json step = ReadReport("report.json")["printers"][0]["steps"][0];
    EXPECT_EQ(step["outcome"], "failed") << step;
    EXPECT_EQ(step["retry"], true) << step;  // a retry might help, but not this one: bytes were sent
    EXPECT_GT(step["wire_bytes"].get<int>(), 0) << step;
    EXPECT_EQ(step["attempts"].size(), 1u) << step;
}

// A printer's own time-out counts before the command line's, which counts
// before the job's [run], which counts before the default.
TEST_F(JobRunTest, TimeOutsThePrinterSetsOverrideTheCommandLine)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string run;
        std::string printer;  // keys of the printer's own table
    };
    const Case cases[] = {
        {"the printer's over the command line", {"--stall-timeout", "30"}, "", "stall_timeout = 1\n"},
        {"the printer's over [run]", {}, "[run]\nstall_timeout = 30\n", "stall_timeout = 1\n"},
        {"the command line over [run]", {"--stall-timeout", "1"}, "[run]\nstall_timeout = 30\n", ""},
        {"[run] over the default", {}, "[run]\nstall_timeout = 1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListeningPrinter stalled({"--stall-after", "1000"});
        // The printer's keys close its table, before the first step.
        const std::string job =
            WriteJob({{"stalls", stalled.address()}}, c.run, c.printer + "[[step]]\nfirmware = \"fw24\"\n");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"job", "run", job, "--report", (scratch_ / "report.json").string()});
        const auto run = RunToEnd(Quav(args));
        stalled.Stop();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const Json step = ReadReport("report.json")["printers"][0]["steps"][0];
        EXPECT_EQ(step["reason"], "stalled") << step;
        EXPECT_NE(step["detail"].get<std::string>().find("took no data for 1 s"), std::string::npos) << step;
    }
}

// Nothing reaches any printer when the check fails: a hash that differs,
// two names of one printer, a DL-mode image over its limit.
TEST_F(JobRunTest, ACheckThatFailsSendsNothingToAnyone)
{
    struct Case {
        const char* what;
        // Gives printer b the address of printer a.
        bool sameDevice;
        std::size_t size;
        // Empty means the true hash of the image, so that the fault meant by the case is the only
        // one.
        std::string sha;
        std::string steps;
        std::string expected;
    };
    const Case cases[] = {
        {"hash differs", false, 100, std::string(64, '0'), "[[step]]\ninit = true\n", "checksum-mismatch"},
        {"one device by two names", true, 100, "", "[[step]]\ninit = true\n", "job-invalid"},
        {"DL-mode image too large", false, 131073, "", "[[step]]\ndl_firmware = \"fw24\"\n", "file-too-large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firmware_.assign(c.size, 'd');
        // Has to match firmware_, because WriteJob takes its hash from memory while the program
        // reads the file.
        scratch_.Write("images/fw.bin", firmware_);
        const std::string record = (scratch_ / "record.bin").string();
        ListeningPrinter printer({"--record", record});
        ListeningPrinter other({});
        const std::string second = c.sameDevice ? "tcp:" + printer.address().substr(4) : other.address();
        const std::string job = WriteJob({{"a", printer.address()}, {"b", second}}, "", c.steps, c.sha);
        const auto run = RunToEnd(Quav({"--json", "job", "run", job}));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["reason"], c.expected) << lines.back();
        // The printer is stopped before its output and record are judged, so a late connection
        // could not be missed.
        const auto judged = printer.Stop();
        other.Stop();
        // Asks for more than no data: the check may not even open a connection.
        EXPECT_EQ(judged.err.find("connection from"), std::string::npos) << judged.err;
        EXPECT_EQ(testing::ReadWholeFile(record).size(), 0u);
    }
}

// A port given as a path to what is no printer connection fails the check
// as the send would fail it as it opens: not after the others had theirs.
TEST_F(JobRunTest, APortThatIsNoPrinterConnectionFailsTheCheck)
{
    std::filesystem::create_directories(scratch_ / "folder");
    scratch_.Write("plain", "");
    ASSERT_EQ(::mkfifo((scratch_ / "fifo").c_str(), 0600), 0);
    const bool block = ::mknod((scratch_ / "disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
    std::vector<std::pair<std::string, std::string>> paths = {{"a folder", (scratch_ / "folder").string()},
                                                              {"a plain file", (scratch_ / "plain").string()},
                                                              {"a FIFO", (scratch_ / "fifo").string()},
                                                              {"/dev/null", "/dev/null"}};
    if (block)
        paths.emplace_back("a block node", (scratch_ / "disk").string());
    for (const auto& [what, path] : paths) {
        SCOPED_TRACE(what);
        const std::string job = WriteJob({{"good", "file:" + (scratch_ / "good.out").string()}, {"odd", path}}, "",
                                         "[[step]]\ninit = true\n");
        const auto check = RunToEnd(Quav({"--json", "job", "check", job}));
        EXPECT_EQ(check.exitCode, 2) << check.out;
        const auto lines = testing::JsonLines(check.out);
        ASSERT_FALSE(lines.empty()) << check.err;
        EXPECT_EQ(lines.back()["reason"], "not-a-port") << lines.back();
        EXPECT_NE(lines.back()["detail"].get<std::string>().find("printer \"odd\": " + path), std::string::npos)
            << lines.back();
    }
    // The run checks first: the good printer gets nothing either.
    const auto run = RunToEnd(Quav({"job", "run", (scratch_ / "job.toml").string()}));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "good.out"));
}

// One printer on the network however its address is written: IPv4 shorthand
// as the connect reads it, a v4-mapped IPv6 address, a name that leads to it.
TEST_F(JobRunTest, OnePrinterByTwoSpellingsFailsTheCheck)
{
    const std::string port = std::to_string(testing::UnusedLoopbackPort());
    for (const std::string other : {"tcp:127.1:", "tcp:0x7f.0.0.1:", "tcp:2130706433:", "tcp:[::ffff:127.0.0.1]:",
                                    "tcp:[::FFFF:7f00:1]:", "tcp:localhost:"}) {
        SCOPED_TRACE(other);
        const std::string job = WriteJob({{"a", "tcp:127.0.0.1:" + port}, {"b", other + port}}, "",
                                         "[[step]]\ninit = true\n");
        const auto check = RunToEnd(Quav({"job", "check", job}));
        EXPECT_EQ(check.exitCode, 2) << check.out;
        EXPECT_NE(check.err.find("printers \"a\" and \"b\" reach the same device, tcp tcp:127.0.0.1:" + port),
                  std::string::npos)
            << check.err;
    }
    // Another port, or another address, is another printer.
    for (const std::string& other : {"tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()),
                                    "tcp:127.0.0.2:" + port}) {
        SCOPED_TRACE(other);
        const std::string job =
            WriteJob({{"a", "tcp:127.0.0.1:" + port}, {"b", other}}, "", "[[step]]\ninit = true\n");
        EXPECT_EQ(RunToEnd(Quav({"job", "check", job})).exitCode, 0);
    }
}

// `job check` shows the plan with sizes and hashes and sends nothing.
TEST_F(JobRunTest, CheckShowsThePlan)
{
    const std::string job = WriteJob({{"a", "file:" + (scratch_ / "a.out").string()}});
    const auto run = RunToEnd(Quav({"job", "check", job}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(Sha256Of(firmware_)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("70000 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("a.out"), std::string::npos) << run.out;
    // Opening a file port for writing would have created this file.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "a.out"));

    // The JSON plan names each printer's connection as the catalog labels it:
    // what a front end such as the Ansible collection keys its records by.
    const auto json = RunToEnd(Quav({"--json", "job", "check", job}));
    const auto plan = testing::JsonLines(json.out);
    ASSERT_FALSE(plan.empty()) << json.err;
    // The label is the path alone, while port keeps the "file:" prefix as the job gives it.
    EXPECT_EQ(plan.front()["printers"][0]["label"], (scratch_ / "a.out").string()) << plan.front();
    EXPECT_EQ(plan.front()["printers"][0]["port"], "file:" + (scratch_ / "a.out").string());

    // A pipe cannot be read again, the same, for each printer.
    std::filesystem::remove(scratch_ / "images/fw.bin");
    // Takes the place of the image under the same name. Opening a pipe for reading normally blocks
    // until something writes to it, and here nothing does, so the kind of file has to be found out
    // without such an open.
    ASSERT_EQ(::mkfifo((scratch_ / "images/fw.bin").c_str(), 0600), 0);
    const auto pipe = RunToEnd(Quav({"job", "check", job}));
    EXPECT_EQ(pipe.exitCode, 2);
    EXPECT_NE(pipe.err.find("fw.bin: is not a plain file"), std::string::npos) << pipe.err;

    scratch_.Write("job.toml", "version = 1\n[[printer]]\nname = \"a\"\nport = \"USB\"\n[[step]]\ninit = yes\n");
    const auto bad = RunToEnd(Quav({"job", "check", (scratch_ / "job.toml").string()}));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("job.toml:6"), std::string::npos) << bad.err;
}

// Names from the job file are shown escaped on every line (a printer named
// with a C1 CSI, a device with an ESC), and the plan's and the table's
// columns line up by the width the names take on screen, not by their bytes.
TEST_F(JobRunTest, NamesReachTheTerminalEscapedInColumnsAsWideAsTheyLook)
{
    const std::string refused = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    const std::string file = "file:" + (scratch_ / "a.out").string();
    const std::string other = "file:" + (scratch_ / "b.out").string();
    const std::string escaping = "file:" + (scratch_ / "c").string();
    // As the job file writes them, as a terminal shows them, and how many
    // columns the name takes: the widest, 11, sets the column.
    const struct {
        std::string name;
        std::string port;
        std::string shown;
        std::size_t columns;
        std::string shownPort;
        const char* outcome;
    } printers[] = {
        {"csi\u009b", refused, "csi\\xc2\\x9b", 11, refused, "failed"},
        {"dev", escaping + "\\u001b[2J", "dev", 3, escaping + "\\x1b[2J", "ok"},
        {"\u5b57\u5b57", file, "\u5b57\u5b57", 4, file, "ok"},
        {"u\u0308", other, "u\u0308", 1, other, "ok"},
    };
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& printer : printers)
        named.emplace_back(printer.name, printer.port);
    const std::string job = WriteJob(named, "", "[[step]]\ninit = true\n");
    const auto hasControls = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 && c != '\n'; }) ||
               text.find("\xc2\x9b") != std::string::npos;
    };
    const auto lineStarting = [](const std::string& text, const std::string& start) -> std::optional<std::string> {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0)
                return line;
        return std::nullopt;
    };

    const auto check = RunToEnd(Quav({"job", "check", job}));
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_FALSE(hasControls(check.out)) << check.out;
    for (const auto& printer : printers) {
        SCOPED_TRACE(printer.shown);
        const auto line = lineStarting(check.out, "  " + printer.shown + " ");
        ASSERT_TRUE(line) << check.out;
        EXPECT_EQ(line->rfind("  " + printer.shown + std::string(11 - printer.columns + 2, ' ') + printer.shownPort, 0),
                  0u)
            << *line;
    }

    const auto run = RunToEnd(Quav({"job", "run", job}));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(hasControls(run.err)) << run.err;
    EXPECT_FALSE(hasControls(run.out)) << run.out;
    for (const auto& printer : printers) {
        SCOPED_TRACE(printer.shown);
        EXPECT_NE(run.err.find(printer.shown + ": "), std::string::npos) << run.err;
        const auto row = lineStarting(run.out, printer.shown + " ");
        ASSERT_TRUE(row) << run.out;
        EXPECT_EQ(row->rfind(printer.shown + std::string(11 - printer.columns + 2, ' ') + printer.outcome + " ", 0), 0u)
            << *row;
    }
}

// wait_reachable tries a network printer every second until it takes a
// connection, and fails once its time has run out.
TEST_F(JobRunTest, WaitReachableWaitsForThePrinterToListen)
{
    const int port = testing::UnusedLoopbackPort();
    const std::string address = "tcp:127.0.0.1:" + std::to_string(port);
    const std::string job = WriteJob({{"late", address}}, "", "[[step]]\nwait_reachable = 20\n[[step]]\ninit = true\n");
    Child quav(Quav({"job", "run", job}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ListeningPrinter printer({}, "127.0.0.1:" + std::to_string(port));
    const auto done = quav.Wait();
    EXPECT_EQ(done.exitCode, 0) << done.err << done.out;
    EXPECT_NE(printer.Stop().out.find("\"init\""), std::string::npos);

    const std::string never = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    WriteJob({{"never", never}}, "", "[[step]]\nwait_reachable = 1.5\n[[step]]\ninit = true\n");
    const auto start = std::chrono::steady_clock::now();
    const auto failed = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    const Json step = ReadReport("report.json")["printers"][0]["steps"][0];
    // The last attempt tells why it was not reachable.
    EXPECT_EQ(step["reason"], "connection-refused") << step;
    EXPECT_EQ(step["retry"], true) << step;
    EXPECT_NE(step["message"].get<std::string>().find("was not reachable within 1.5 s"), std::string::npos) << step;

    // A connection that gets no answer at all is given up with the step,
    // not after the whole --net-timeout.
    testing::FullListener silent;
    if (!silent.ok())
        GTEST_SKIP() << "this system answers a connection to a full listener";
    WriteJob({{"silent", "tcp:127.0.0.1:" + std::to_string(silent.port())}}, "",
             "[[step]]\nwait_reachable = 1.5\n[[step]]\ninit = true\n");
    const auto silentStart = std::chrono::steady_clock::now();
    const auto unanswered =
        RunToEnd(Quav({"--net-timeout", "30", "job", "run", job, "--report", (scratch_ / "report.json").string()}));
    EXPECT_EQ(unanswered.exitCode, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - silentStart, std::chrono::seconds(8));
    const Json unansweredStep = ReadReport("report.json")["printers"][0]["steps"][0];
    EXPECT_EQ(unansweredStep["reason"], "network-timeout") << unansweredStep;
    EXPECT_NE(unansweredStep["message"].get<std::string>().find("was not reachable within 1.5 s"), std::string::npos)
        << unansweredStep;
}

// A printer that takes the last bytes slowly, however long that takes, has
// not stalled while the system sees it take them.
TEST_F(JobRunTest, ASlowPrinterTakingTheLastBytesIsNotStalled)
{
    // 1 MiB at a rate of 524288 takes about two seconds, twice the stall timeout of one. Much of
    // that can pass after the program has handed over its last byte, so a timer that watched only
    // its own writes would call this a stall.
    firmware_.assign(1024 * 1024, '\x5a');
    scratch_.Write("images/fw.bin", firmware_);
    ListeningPrinter slow({"--rate", "524288"});
    const std::string job = WriteJob({{"slow", slow.address()}}, "", "[[step]]\nfirmware = \"fw24\"\n");
    const auto run = RunToEnd(Quav({"--stall-timeout", "1", "job", "run", job}));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto judged = slow.Stop();
    EXPECT_EQ(Judged(judged.out), (std::vector<std::string>{"firmware"})) << judged.out;
}

// A signal mid-job stops every running send within a second or two; the
// report is still written, with the sends cancelled.
TEST_F(JobRunTest, ASignalStopsEveryPrinterAndTheReportIsWritten)
{
    ListeningPrinter a({"--stall-after", "1000"});
    ListeningPrinter b({"--stall-after", "1000"});
    const std::string job = WriteJob({{"a", a.address()}, {"b", b.address()}});
    Child quav(Quav({"--json", "job", "run", job, "--report", (scratch_ / "report.json").string()}));
    // Both printers have to be in the middle of a send before the signal; sent earlier, it could
    // reach the program before a step has begun, and the outcomes below would differ.
    ASSERT_TRUE(a.WaitFor("stopped reading"));
    ASSERT_TRUE(b.WaitFor("stopped reading"));
    const auto signalled = std::chrono::steady_clock::now();
    quav.Signal(SIGTERM);
    const auto done = quav.Wait();
    // Measured from the signal to the end of the program, so it includes writing the report.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_EQ(done.exitCode, 1) << done.err;
    const auto lines = testing::JsonLines(done.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["summary"]["printers"]["cancelled"], 2) << lines.back();
    for (auto& [name, printer] : Printers(ReadReport("report.json"))) {
        EXPECT_EQ(printer["outcome"], "cancelled") << name;
        EXPECT_EQ(printer["steps"][0]["reason"], "cancelled") << name;
        // The running step is cancelled and those after it are skipped; step 3 is the last of the
        // four.
        EXPECT_EQ(printer["steps"][3]["outcome"], "skipped") << name;
    }
    a.Stop();
    b.Stop();
}

// --resume leaves out printers that completed every step and starts each
// other one at its first step not reported ok; a report of other files is refused.
TEST_F(JobRunTest, ResumeGoesOnWhereTheLastRunStopped)
{
    const auto done = scratch_ / "done.out";
    const auto later = scratch_ / "later" / "printer.out";  // its folder is missing at first
    const std::string job = WriteJob({{"done", "file:" + done.string()}, {"later", "file:" + later.string()}}, "",
                                     "[[step]]\ninit = true\n[[step]]\nchange_mode = true\n");
    const auto report = (scratch_ / "first.json").string();
    const auto first = RunToEnd(Quav({"job", "run", job, "--report", report}));
    EXPECT_EQ(first.exitCode, 1) << first.err;
    ASSERT_TRUE(std::filesystem::exists(done));
    std::filesystem::remove(done);
    std::filesystem::create_directories(later.parent_path());

    const auto second =
        RunToEnd(Quav({"job", "run", job, "--resume", report, "--report", (scratch_ / "second.json").string()}));
    EXPECT_EQ(second.exitCode, 0) << second.err << second.out;
    EXPECT_FALSE(std::filesystem::exists(done));
    EXPECT_EQ(testing::ReadWholeFile(later), "~~INTERNALCOMMANDCA\r\n");  // the last step's stream alone
    auto byName = Printers(ReadReport("second.json"));
    EXPECT_EQ(byName["done"]["outcome"], "ok");
    EXPECT_EQ(byName["later"]["outcome"], "ok");

    Json altered = ReadReport("second.json");
    altered["files"][0]["sha256"] = std::string(64, 'a');
    scratch_.Write("altered.json", altered.dump());
    const auto refused = RunToEnd(Quav({"job", "run", job, "--resume", (scratch_ / "altered.json").string()}));
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("SHA-256"), std::string::npos) << refused.err;
}


// The report on disk as a kill -9 leaves it: this run's, whole, unfinished,
// with the printer that ended ok and the one cut mid-way not ok; an older
// run's report at the path never stands for this run.
TEST_F(JobRunTest, AKilledRunLeavesItsOwnValidReport)
{
    const std::string path = (scratch_ / "report.json").string();
    scratch_.Write("report.json", R"({"job": "Line 3: firmware 2.4 and fonts", "finished": true, "printers": []})");
    ListeningPrinter stalled({"--stall-after", "1000"});
    const std::string job = WriteJob({{"done", "file:" + (scratch_ / "done.out").string()}, {"stalled", stalled.address()}},
                                     "", "[[step]]\nfirmware = \"fw24\"\n[[step]]\ninit = true\n");
    Child quav(Quav({"--json", "--stall-timeout", "600", "job", "run", job, "--report", path}));
    bool doneEnded = false;
    while (!doneEnded) {
        const auto line = quav.OutLine();
        ASSERT_TRUE(line) << "quav ended before the printer \"done\" did";
        const Json event = Json::parse(*line, nullptr, false);
        doneEnded = event.value("event", "") == "step" && event.value("printer", "") == "done" &&
                    event["step"]["index"] == 1;
    }
    ASSERT_TRUE(stalled.WaitFor("stopped reading"));
    // Every read finds a whole report: each write replaces the file at once.
    Json report;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);;) {
        report = Json::parse(testing::ReadWholeFile(path), nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << testing::ReadWholeFile(path);
        auto byName = Printers(report);
        if ((byName["done"].value("outcome", "") == "ok" && byName["stalled"].value("outcome", "") == "running") ||
            std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    quav.Signal(SIGKILL);
    quav.Wait();
    report = Json::parse(testing::ReadWholeFile(path), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["format"], 1);
    EXPECT_EQ(report["finished"], false);
    EXPECT_TRUE(report["end"].is_null()) << report;
    auto byName = Printers(report);
    EXPECT_EQ(byName["done"]["outcome"], "ok") << report;
    for (const Json& step : byName["done"]["steps"])
        EXPECT_EQ(step["outcome"], "ok") << step;
    EXPECT_EQ(byName["stalled"]["outcome"], "running") << report;
    EXPECT_EQ(byName["stalled"]["steps"][0]["outcome"], "running");
    EXPECT_EQ(byName["stalled"]["steps"][1]["outcome"], "not-started");
    stalled.Stop();
}

// A report or JUnit path that is one of the job's own files, the other
// report, the --resume file or no plain file is refused before anything is
// sent, without waiting on a FIFO; the file there is left as it was.
TEST_F(JobRunTest, AReportPathThatMustNotBeWrittenIsRefusedBeforeSending)
{
    ASSERT_EQ(::mkfifo((scratch_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(scratch_ / "folder");
    const std::string record = (scratch_ / "record.bin").string();
    ListeningPrinter printer({"--record", record});
    const std::string job =
        WriteJob({{"net", printer.address()}, {"file", "file:" + (scratch_ / "file.out").string()}}, "",
                 "[[step]]\nfirmware = \"fw24\"\n");
    const std::string earlier = scratch_.Write(
        "earlier.json", Json{{"format", 1}, {"job", "Line 3: firmware 2.4 and fonts"}, {"finished", true},
                             {"files", {{{"id", "fw24"}, {"sha256", Sha256Of(firmware_)}}}}, {"printers", Json::array()}}
                            .dump());
    const std::string fw = (scratch_ / "images" / ".." / "images" / "fw.bin").string();
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* reason;
        const char* told;
    } cases[] = {
        {"report over the firmware", {"--report", fw}, "file-clash", "the job's file fw24"},
        {"junit over the firmware", {"--junit", fw}, "file-clash", "the job's file fw24"},
        {"report over the job file", {"--report", job}, "file-clash", "the job file"},
        {"both reports one file", {"--report", record + ".x", "--junit", record + ".x"}, "file-clash", "--junit file"},
        {"report over a file: printer", {"--report", (scratch_ / "file.out").string()}, "file-clash", "printer file"},
        {"report over --resume", {"--resume", earlier, "--report", earlier}, "file-clash", "the --resume file"},
        {"page over the job file", {"--html", job}, "file-clash", "the job file"},
        {"page over the report", {"--report", record + ".y", "--html", record + ".y"}, "file-clash", "--html file"},
        {"page over --resume", {"--resume", earlier, "--html", earlier}, "file-clash", "the --resume file"},
        {"page into a folder", {"--html", (scratch_ / "folder").string()}, "usage", "folder: is a folder"},
        {"a FIFO", {"--report", (scratch_ / "fifo").string()}, "usage", "fifo: is a FIFO"},
        {"a folder", {"--junit", (scratch_ / "folder").string()}, "usage", "folder: is a folder"},
        {"a device", {"--report", "/dev/full"}, "usage", "/dev/full: is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--json", "job", "run", job};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunToEnd(Quav(args));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << run.err;
        EXPECT_EQ(lines.back()["reason"], c.reason) << lines.back();
        EXPECT_NE(lines.back().dump().find(c.told), std::string::npos) << lines.back();
        EXPECT_EQ(Sha256Of(testing::ReadWholeFile(scratch_ / "images/fw.bin")), Sha256Of(firmware_));
        EXPECT_FALSE(std::filesystem::exists(scratch_ / "file.out"));
        EXPECT_EQ(Json::parse(testing::ReadWholeFile(earlier))["finished"], true);
    }
    EXPECT_EQ(printer.Stop().err.find("connection from"), std::string::npos);
    EXPECT_EQ(testing::ReadWholeFile(record).size(), 0u);
}

// The page of a run, written with its report, is the page `quav job report`
// makes of that report: one made later tells what the run's own told.
TEST_F(JobRunTest, ThePageOfARunIsThePageOfItsReport)
{
    ListeningPrinter good({"--count", "1"});
    const std::string refused = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    const std::string job = WriteJob({{"good <one>", good.address()}, {"refuses & fails", refused}}, "",
                                     "[[step]]\nfirmware = \"fw24\"\n[[step]]\ninit = true\n");
    const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string(), "--html",
                                    (scratch_ / "run.html").string()}));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    good.Wait();

    const std::string page = testing::ReadWholeFile(scratch_ / "run.html");
    EXPECT_NE(page.find("<td>good &lt;one&gt;<td>1 firmware &quot;fw24&quot;<td>ok<td>"), std::string::npos);
    EXPECT_NE(page.find("<td>refuses &amp; fails<td>failed<td>1 firmware &quot;fw24&quot;<td><code>connection-refused"),
              std::string::npos);

    const auto made = RunToEnd(Quav({"--json", "job", "report", (scratch_ / "report.json").string(), "--html",
                                     (scratch_ / "later.html").string()}));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(testing::ReadWholeFile(scratch_ / "later.html"), page);
    EXPECT_EQ(testing::JsonLines(made.out).back()["job"], "Line 3: firmware 2.4 and fonts");
}

// A spreadsheet saved in Latin-1 gives a name that is no UTF-8: the report
// and its page are written all the same, that byte as U+FFFD, not the run
// ended by the writer of the report.
TEST_F(JobRunTest, ANameThatIsNoUtf8StillGetsItsReport)
{
    ListeningPrinter printer({"--count", "1"});
    scratch_.Write("latin1.csv", "name,port\ncaf\xE9," + printer.address() + "\n");
    const std::string job = WriteJob({}, "", "[[printer_list]]\ncsv = \"latin1.csv\"\n[[step]]\ninit = true\n");
    const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string(), "--html",
                                    (scratch_ / "report.html").string()}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Judged(printer.Wait().out), (std::vector<std::string>{"init"}));
    EXPECT_EQ(ReadReport("report.json")["printers"][0]["name"], "caf\uFFFD");
    EXPECT_NE(testing::ReadWholeFile(scratch_ / "report.html").find("<td>caf\xEF\xBF\xBD<td>1 init<td>ok"),
              std::string::npos);
}

// `quav job report` reads a report as --resume does, and refuses what no run
// wrote, naming the file, without writing a page.
TEST_F(JobRunTest, JobReportRefusesWhatNoRunWrote)
{
    const std::string good = scratch_.Write(
        "good.json", R"({"format": 1, "job": "j", "finished": true, "files": [], "printers": []})");
    const struct {
        const char* what;
        std::string report;
        std::string html;
        int exitCode;
        std::string told;
    } cases[] = {
        {"missing", (scratch_ / "missing.json").string(), "", 2, "missing.json: No such file or directory"},
        {"not JSON", scratch_.Write("cut.json", "{\"job\": "), "", 2, "cut.json: it is not JSON (at byte 9)"},
        {"another format", scratch_.Write("f2.json", R"({"format": 2, "job": "j", "files": [], "printers": []})"), "",
         2, "f2.json: it is written in format 2, and this version reads format 1"},
        {"nested deep", scratch_.Write("deep.json", std::string(50, '[') + std::string(50, ']')), "", 2,
         "deep.json: line 1 is nested more than 32 levels deep"},
        {"not a report", scratch_.Write("other.json", "{\"name\": 1}"), "", 2,
         "other.json: it is not the report of a quav job"},
        {"page over its report", good, good, 2, "Refused: the --html file and the report read are the same file"},
        {"page into a folder", good, scratch_.path().string(), 2, "is a folder, not a plain file"},
        {"page unwritable", good, (scratch_ / "no" / "such" / "page.html").string(), 1, "page.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string html = c.html.empty() ? (scratch_ / "page.html").string() : c.html;
        const auto made = RunToEnd(Quav({"job", "report", c.report, "--html", html}));
        EXPECT_EQ(made.exitCode, c.exitCode) << made.err;
        EXPECT_NE(made.err.find(c.told), std::string::npos) << made.err;
        EXPECT_FALSE(std::filesystem::exists(scratch_ / "page.html"));
    }
    EXPECT_EQ(testing::ReadWholeFile(good).substr(0, 12), R"({"format": 1)");
}

// A small file system of its own for the report, mounted as root can.
class SmallMount {
public:
    SmallMount(const std::filesystem::path& at, bool readOnly) : at_(at)
    {
        std::filesystem::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=1m") == 0;
    }
    ~SmallMount()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Writes until the file system is full.
    void Fill() const
    {
        std::ofstream filler(at_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// A report that cannot be written is report-unwritable, not a usage error:
// before the first printer, no printer starts; once under way, every
// printer's outcome is still in the result.
TEST_F(JobRunTest, AReportThatCannotBeWrittenIsReportUnwritable)
{
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "fills up during the run");
        const auto folder = scratch_ / (readOnly ? "ro" : "full");
        SmallMount mount(folder, readOnly);
        if (!mount.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (not root, or no CAP_SYS_ADMIN)";
        const auto out = scratch_ / "printer.out";
        std::filesystem::remove(out);
        const std::string job = WriteJob({{"p", "file:" + out.string()}}, "",
                                         "[[step]]\ninit = true\n[[step]]\nwait = 1.5\n");
        const auto report = folder / "report.json";
        Child quav(Quav({"--json", "job", "run", job, "--report", report.string()}));
        if (!readOnly) {
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                 !std::filesystem::exists(report) && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(std::filesystem::exists(report));
            mount.Fill();
        }
        const auto done = quav.Wait();
        EXPECT_EQ(done.exitCode, 1) << done.err;
        const auto lines = testing::JsonLines(done.out);
        ASSERT_FALSE(lines.empty()) << done.err;
        const Json& result = lines.back();
        EXPECT_EQ(result["reason"], "report-unwritable") << result;
        EXPECT_EQ(result["retry"], false);
        EXPECT_NE(result["detail"].get<std::string>().find("report.json"), std::string::npos) << result;
        if (readOnly) {
            EXPECT_EQ(result["summary"]["printers"]["not_started"], 1) << result;
            EXPECT_FALSE(std::filesystem::exists(out));
        } else {
            EXPECT_EQ(result["summary"]["printers"]["ok"], 1) << result;
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const Json& line) { return line.value("event", "") == "step"; }),
                      2);
            // What is there is the last good report, never a cut one.
            EXPECT_EQ(Json::parse(testing::ReadWholeFile(report))["finished"], false);
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// TMPDIR for one test, the run's copies going there.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::filesystem::path& folder)
    {
        if (const char* was = std::getenv("TMPDIR"))
            was_ = was;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolder()
    {
        if (was_)
            setenv("TMPDIR", was_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> was_;
};

// Every printer of a run gets the content its check read, byte for byte,
// though the file is rewritten and cut short once the check is done; the
// report holds the SHA-256 checked. The copy it is sent from never has a
// name in the temporary folder, so nothing is left there after any end.
TEST_F(JobRunTest, AFileChangedAfterTheCheckDoesNotChangeWhatIsSent)
{
    const auto tmp = scratch_ / "tmp";
    std::filesystem::create_directories(tmp);
    const TemporaryFolder useTmp(tmp);
    firmware_.resize(300000);  // past a send's read buffer and the check's
    scratch_.Write("images/fw.bin", firmware_);
    scratch_.Write("checked.bin", firmware_);
    const auto expected = scratch_ / "expected.out";
    const auto single = RunToEnd(Quav({"-q", "-p", "file:" + expected.string(), "firmware", (scratch_ / "checked.bin").string()}));
    ASSERT_EQ(single.exitCode, 0) << single.err;

    std::vector<std::pair<std::string, std::string>> printers;
    for (const char* name : {"a", "b", "c", "d"})
        printers.emplace_back(name, "file:" + (scratch_ / (std::string(name) + ".out")).string());
    const std::string job = WriteJob(printers, "", "[[step]]\nwait = 1\n[[step]]\nfirmware = \"fw24\"\n");
    const auto report = scratch_ / "report.json";
    Child quav(Quav({"--json", "job", "run", job, "--report", report.string()}));
    // The first report is written once the check is done, before any printer starts.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !std::filesystem::exists(report) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(report));
    std::string changed = firmware_;
    changed[1000] ^= 0x55;
    scratch_.Write("images/fw.bin", changed.substr(0, 200000));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    const auto done = quav.Wait();
    EXPECT_EQ(done.exitCode, 0) << done.err << done.out;
    const std::string stream = testing::ReadWholeFile(expected);
    for (const auto& [name, port] : printers)
        EXPECT_TRUE(testing::ReadWholeFile(scratch_ / (name + ".out")) == stream) << name;
    EXPECT_EQ(ReadReport("report.json")["files"][0]["sha256"], Sha256Of(firmware_));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// A run whose copies cannot be made starts no printer, and says which folder
// and why; a check alone makes no copy and does not need the folder.
TEST_F(JobRunTest, ARunWithoutRoomForItsCopiesDoesNotStart)
{
    struct Case {
        const char* what;
        std::string folder;
        bool full;
        const char* why;
    };
    const Case cases[] = {
        {"a missing folder", (scratch_ / "no such folder").string(), false, "No such file or directory"},
        {"a full folder", (scratch_ / "full").string(), true, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<SmallMount> mount;
        if (c.full) {
            mount.emplace(c.folder, false);
            if (!mount->mounted()) {
                std::cout << "cannot mount a tmpfs here (not root, or no CAP_SYS_ADMIN): the full folder is not tried\n";
                continue;
            }
            mount->Fill();
        }
        const TemporaryFolder useTmp(c.folder);
        const auto out = scratch_ / "printer.out";
        const std::string job = WriteJob({{"p", "file:" + out.string()}}, "", "[[step]]\nfirmware = \"fw24\"\n");
        const auto run = RunToEnd(Quav({"--json", "job", "run", job}));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << run.err;
        const std::string detail = lines.back()["detail"];
        EXPECT_EQ(lines.back()["reason"], "job-invalid") << lines.back();
        EXPECT_NE(detail.find("images/fw.bin"), std::string::npos) << detail;
        EXPECT_NE(detail.find(c.folder + ": " + c.why), std::string::npos) << detail;
        EXPECT_NE(detail.find("TMPDIR"), std::string::npos) << detail;
        EXPECT_FALSE(std::filesystem::exists(out));

        EXPECT_EQ(RunToEnd(Quav({"job", "check", job})).exitCode, 0);
    }
}

constexpr const char* kNotThisJob = "it is not the report of this job";
constexpr const char* kStartsOver = "from the first step";

// A report whose steps are not the job's does not leave them out: job B
// resumed from job A's report sends every step of B to every printer.
TEST_F(JobRunTest, ResumeFromAnotherStepListStartsEveryPrinterOver)
{
    const auto one = scratch_ / "one.out";
    const auto two = scratch_ / "two.out";
    const std::vector<std::pair<std::string, std::string>> printers{{"one", "file:" + one.string()},
                                                                    {"two", "file:" + two.string()}};
    const std::string jobA = WriteJob(printers, "", "[[step]]\nfirmware = \"fw24\"\n[[step]]\ninit = true\n");
    const auto report = (scratch_ / "a.json").string();
    const auto first = RunToEnd(Quav({"job", "run", jobA, "--report", report}));
    ASSERT_EQ(first.exitCode, 0) << first.err;

    const std::string jobB = WriteJob(
        printers, "", "[[step]]\nchange_mode = true\n[[step]]\ninit = true\n[[step]]\nfirmware = \"fw24\"\n");
    std::filesystem::remove(one);
    std::filesystem::remove(two);
    const auto second =
        RunToEnd(Quav({"job", "run", jobB, "--resume", report, "--report", (scratch_ / "b.json").string()}));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("printers \"one\", \"two\" start " + std::string(kStartsOver)), std::string::npos)
        << second.err;
    // Each step opens the file anew: the report tells that every one was sent.
    for (const auto& [name, printer] : Printers(ReadReport("b.json")))
        for (const Json& step : printer["steps"]) {
            EXPECT_EQ(step["outcome"], "ok") << name;
            EXPECT_GT(step["wire_bytes"].get<int>(), 0) << name << " step " << step["index"];
            EXPECT_FALSE(step.contains("earlier_run")) << name << " step " << step["index"];
        }
}

// A printer whose port now reaches another device starts over; a report
// written before devices were recorded is compared by the port's text.
TEST_F(JobRunTest, ResumeToAnotherConnectionStartsThatPrinterOver)
{
    const struct {
        const char* name;
        bool dropDevice;  // an older report
        bool movePort;
        bool resumed;
    } cases[] = {
        {"same port", false, false, true},
        {"other device", false, true, false},
        {"older report, same port", true, false, true},
        {"older report, other port", true, true, false},
    };
    const std::string steps = "[[step]]\ninit = true\n[[step]]\nchange_mode = true\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = scratch_ / "before.out";
        const auto after = scratch_ / "after.out";
        std::filesystem::remove(before);
        std::filesystem::remove(after);
        const auto report = (scratch_ / "moved.json").string();
        const auto first = RunToEnd(Quav({"job", "run", WriteJob({{"p", "file:" + before.string()}}, "", steps),
                                          "--report", report}));
        ASSERT_EQ(first.exitCode, 0) << first.err;
        Json earlier = ReadReport("moved.json");
        ASSERT_TRUE(earlier["printers"][0].contains("device"));
        if (c.dropDevice)
            earlier["printers"][0].erase("device");
        scratch_.Write("moved.json", earlier.dump());

        const auto target = c.movePort ? after : before;
        std::filesystem::remove(before);
        const auto second = RunToEnd(
            Quav({"job", "run", WriteJob({{"p", "file:" + target.string()}}, "", steps), "--resume", report}));
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(std::filesystem::exists(target), !c.resumed);
        EXPECT_EQ(second.err.find("printer \"p\" starts " + std::string(kStartsOver)) != std::string::npos,
                  !c.resumed)
            << second.err;
    }
}

// Whatever a run of this job would not have written is refused whole, before
// anything is sent; the keys a journaled report adds are taken.
TEST_F(JobRunTest, ResumeTakesOnlyAReportThisJobWrote)
{
    const auto out = scratch_ / "p.out";
    const std::string job = WriteJob({{"p", "file:" + out.string()}}, "",
                                     "[[step]]\ninit = true\n[[step]]\nchange_mode = true\n");
    const auto report = (scratch_ / "good.json").string();
    ASSERT_EQ(RunToEnd(Quav({"job", "run", job, "--report", report})).exitCode, 0);
    const Json good = ReadReport("good.json");

    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json altered = good;
        change(altered);
        return altered.dump(2);
    };
    const struct {
        const char* name;
        std::string text;
        const char* refusal;  // empty: taken, and nothing is sent again
    } cases[] = {
        {"as written", good.dump(2), ""},
        {"journaled, finished", changed([](Json& r) { r["format"] = 1; r["finished"] = true; }), ""},
        {"journaled, cut short", changed([](Json& r) { r["format"] = 1; r["finished"] = false; }), ""},
        {"a later format", changed([](Json& r) { r["format"] = 2; }), "format 2"},
        {"outcome not a text", changed([](Json& r) { r["printers"][0]["steps"][0]["outcome"] = 1; }),
         "printers[0].steps[0].outcome must be a text"},
        {"steps a text", changed([](Json& r) { r["printers"][0]["steps"] = "ok"; }), "printers[0].steps must be a list"},
        {"a printer twice", changed([](Json& r) { r["printers"].push_back(r["printers"][0]); }),
         "the printer \"p\" is listed twice"},
        {"not JSON", good.dump(2).substr(0, 40), "it is not JSON"},
        {"nested too deep", changed([](Json& r) {
             Json deep = Json::array();
             for (int i = 0; i < 40; ++i)
                 deep = Json::array({deep});
             r["extra"] = deep;
         }),
         "nested more than 32 levels deep"},
        {"another job", changed([](Json& r) { r["job"] = "Line 4"; }), "the job \"Line 4\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        const auto resumed = RunToEnd(Quav({"job", "run", job, "--resume", scratch_.Write("resume.json", c.text)}));
        EXPECT_FALSE(std::filesystem::exists(out));
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
            continue;
        }
        EXPECT_EQ(resumed.exitCode, 2) << resumed.err;
        EXPECT_NE(resumed.err.find(std::string(kNotThisJob) + ": "), std::string::npos) << resumed.err;
        EXPECT_NE(resumed.err.find(c.refusal), std::string::npos) << resumed.err;
    }
}

// An empty file name is a script's unset variable: it names nothing to
// resume from or write to, and nothing is sent.
TEST_F(JobRunTest, AnEmptyFileNameIsAUsageError)
{
    const auto out = scratch_ / "p.out";
    const std::string job = WriteJob({{"p", "file:" + out.string()}}, "", "[[step]]\ninit = true\n");
    for (const char* option : {"--resume", "--report", "--junit"}) {
        SCOPED_TRACE(option);
        const auto run = RunToEnd(Quav({"job", "run", job, option, ""}));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(option) + ": must name a file"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A job file nested past any real one is refused before the TOML parser
// descends into it, whether by dotted keys or by a table's dotted name.
TEST_F(JobRunTest, ADeeplyNestedJobFileIsRefused)
{
    std::string dots;
    for (int i = 0; i < 35000; ++i)
        dots += "a.";
    for (const std::string& text : {"version = 1\n" + dots + "a = 1\n", "version = 1\n[[" + dots + "a]]\n"}) {
        const auto checked = RunToEnd(Quav({"job", "check", scratch_.Write("deep.toml", text)}));
        EXPECT_EQ(checked.exitCode, 2) << checked.err;
        EXPECT_NE(checked.err.find("deep.toml:2: nested more than 32 levels deep"), std::string::npos) << checked.err;
    }
}

// A canary that fails leaves the next wave unsent, each of its printers
// reported not-started with the reason; with a failure budget the run goes
// on while failures stay within it. The report and JUnit file name the waves.
TEST_F(JobRunTest, ACanaryThatFailsStopsTheNextWaveUnlessTheBudgetAllows)
{
    for (const std::string run : {"", "[run]\nmax_failed = 2\n"}) {
        SCOPED_TRACE(run);
        const std::string refused = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
        ListeningPrinter second({"--count", "1"});
        ListeningPrinter third({"--count", "1"});
        const std::string job =
            WriteJob({{"canary", refused}, {"second", second.address()}, {"third", third.address()}}, run,
                     "[[step]]\ninit = true\n[[wave]]\nprinters = [\"canary\"]\n[[wave]]\nprinters = \"50%\"\n");
        const auto ran = RunToEnd(Quav({"--json", "job", "run", job, "--report", (scratch_ / "report.json").string(),
                                        "--junit", (scratch_ / "report.xml").string()}));
        EXPECT_EQ(ran.exitCode, 1) << ran.err;
        auto byName = Printers(ReadReport("report.json"));
        EXPECT_EQ(byName["canary"]["outcome"], "failed");
        EXPECT_EQ(byName["canary"]["wave"], 1);
        EXPECT_EQ(byName["second"]["wave"], 2);
        // 50% of the three printers is rounded up to two: the rest form no wave of their own.
        EXPECT_EQ(byName["third"]["wave"], 2);
        std::vector<std::string> events;
        for (const Json& line : testing::JsonLines(ran.out))
            if (line.value("event", "") == "wave")
                events.push_back(line["state"].get<std::string>() + " " + std::to_string(line["wave"].get<int>()));
        if (run.empty()) {
            for (const char* name : {"second", "third"}) {
                EXPECT_EQ(byName[name]["outcome"], "not-started") << name;
                EXPECT_EQ(byName[name]["steps"][0]["message"],
                          "not started: wave 1 did not complete: 0 of 1 printers ok") << name;
            }
            EXPECT_EQ(second.Stop().out, "");
            EXPECT_EQ(third.Stop().out, "");
            EXPECT_EQ(events, (std::vector<std::string>{"started 1", "ended 1"}));
        } else {
            EXPECT_EQ(byName["second"]["outcome"], "ok");
            EXPECT_EQ(byName["third"]["outcome"], "ok");
            EXPECT_EQ(Judged(second.Wait().out), std::vector<std::string>{"init"});
            EXPECT_EQ(Judged(third.Wait().out), std::vector<std::string>{"init"});
            EXPECT_EQ(events, (std::vector<std::string>{"started 1", "ended 1", "started 2", "ended 2"}));
        }
        const auto wave = RunToEnd({"/usr/bin/xmllint", "--xpath",
                                    "string(//testsuite[@name='second']/properties/property[@name='wave']/@value)",
                                    (scratch_ / "report.xml").string()});
        EXPECT_EQ(Trimmed(wave.out), "2") << wave.err;
    }
}

// A pause waits before the next wave; nothing asks anybody.
TEST_F(JobRunTest, APauseInSecondsWaitsThenGoesOn)
{
    ListeningPrinter first({"--count", "1"});
    ListeningPrinter second({"--count", "1"});
    const std::string job = WriteJob({{"first", first.address()}, {"second", second.address()}}, "",
                                     "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = 0.5\n");
    const auto ran = RunToEnd(Quav({"job", "run", job}));
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_NE(ran.err.find("wave 2 of 2 starts in 1 s"), std::string::npos) << ran.err;
    EXPECT_EQ(first.Wait().exitCode, 0);
    EXPECT_EQ(second.Wait().exitCode, 0);
}

// Without a terminal nobody could answer "ask": the job is refused when it
// is checked, and nothing is sent.
TEST_F(JobRunTest, AWaveThatAsksIsRefusedWithoutATerminal)
{
    ListeningPrinter printer({});
    const std::string job = WriteJob({{"a", printer.address()}}, "",
                                     "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = \"ask\"\n");
    for (const char* command : {"check", "run"}) {
        SCOPED_TRACE(command);
        const auto ran = RunToEnd(Quav({"job", command, job}));
        EXPECT_EQ(ran.exitCode, 2) << ran.err;
        EXPECT_NE(ran.err.find("wave.pause: \"ask\" needs a terminal"), std::string::npos) << ran.err;
    }
    EXPECT_EQ(printer.Stop().out, "");
}

}  // namespace
}  // namespace quav

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

namespace quav {
namespace {

// Runs a program with its standard error (and output) on a pseudo-terminal
// of `rows` rows; everything it wrote there and its exit code.
testing::Finished RunOnTerminal(const std::vector<std::string>& argv, int rows, std::string question = "",
                                const std::string& answer = "")
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    testing::Finished done;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the program has gone
        done.err.append(buffer, static_cast<std::size_t>(n));
        if (!question.empty() && done.err.find(question) != std::string::npos) {
            const std::string typed = answer;
            EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            question.clear();
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    done.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return done;
}

// On a terminal: a live line per running printer as long as there are rows,
// then "N more"; never two printers on one line; the table at the end.
TEST_F(JobRunTest, LiveLinesOnATerminalFitItsRows)
{
    std::vector<std::unique_ptr<ListeningPrinter>> printers;
    std::vector<std::pair<std::string, std::string>> named;
    // Each printer leaves the last few kilobytes unread: few enough that
    // the system takes the whole file, so every line gets to its wait.
    for (int i = 0; i < 6; ++i) {
        printers.push_back(std::make_unique<ListeningPrinter>(std::vector<std::string>{"--stall-after", "65536"}));
        named.emplace_back("printer-" + std::string(1, static_cast<char>('a' + i)), printers.back()->address());
    }
    const std::string job = WriteJob(named);
    const auto run = RunOnTerminal(Quav({"--stall-timeout", "1.5", "job", "run", job}), 6);
    EXPECT_EQ(run.exitCode, 1) << run.err;

    const std::string plain = std::regex_replace(run.err, std::regex("\x1b\\[[0-9;?]*[A-Za-z]|\r"), "\n");
    EXPECT_TRUE(std::regex_search(plain, std::regex("\\n[0-9] more"))) << plain;
    EXPECT_NE(plain.find("step 1/4 firmware"), std::string::npos) << plain;
    // The printers hold bytes they never take: no line claims they did. The
    // line says it waits for the printer; whether it can also count what
    // our system still holds depends on how much the printer's own system
    // took unread, which is not ours to know.
    const std::regex waiting(
        "\\nprinter-[a-f]  step 1/4 firmware +[0-9]{1,2}%  "
        "(printer yet to take [0-9]+ bytes|waiting( [0-9]+ s)? for the printer)");
    EXPECT_TRUE(std::regex_search(plain, waiting)) << plain;
    // A failed printer's line turns into its outcome; the message is the
    // table's alone, never printed among the live lines.
    const std::string live = plain.substr(0, plain.find("PRINTER"));
    EXPECT_NE(live.find("failed at step 1/4 firmware: stalled"), std::string::npos) << plain;
    for (const char* never : {"100%", "0:00 left", "Send timed out", "took no data"})
        EXPECT_EQ(live.find(never), std::string::npos) << never << "\n" << plain;
    std::istringstream lines(plain);
    std::string line;
    int tableRows = 0;
    while (std::getline(lines, line)) {
        int names = 0;
        for (const auto& [name, address] : named)
            names += line.find(name) != std::string::npos ? 1 : 0;
        EXPECT_LE(names, 1) << line;
        if (line.rfind("printer-", 0) == 0 && line.find("failed") != std::string::npos &&
            line.find("0/4") != std::string::npos)
            ++tableRows;
    }
    EXPECT_EQ(tableRows, 6) << plain;
}

// pause = "ask" on a terminal: y starts the next wave, n (or the end of
// input) leaves it not started and the run exits 1.
TEST_F(JobRunTest, AWaveThatAsksGoesOnOnlyOnYes)
{
    for (const std::string answer : {"y\n", "n\n", "\x04"}) {
        SCOPED_TRACE(answer);
        ListeningPrinter canary({"--count", "1"});
        ListeningPrinter rest({"--count", "1"});
        const std::string job = WriteJob({{"canary", canary.address()}, {"rest", rest.address()}}, "",
                                         "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = \"ask\"\n");
        const auto run = RunOnTerminal(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}), 20,
                                       "wave 1 of 2 done: 1 ok; go on? [y/N]", answer);
        EXPECT_NE(run.err.find("wave 1 of 2 done: 1 ok; go on? [y/N]"), std::string::npos) << run.err;
        EXPECT_EQ(canary.Wait().exitCode, 0);
        auto byName = Printers(ReadReport("report.json"));
        EXPECT_EQ(byName["canary"]["outcome"], "ok");
        if (answer == "y\n") {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(byName["rest"]["outcome"], "ok");
            EXPECT_EQ(rest.Wait().exitCode, 0);
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(byName["rest"]["outcome"], "not-started");
            EXPECT_EQ(byName["rest"]["steps"][0]["message"], "not started: cancelled by the user after wave 1");
            EXPECT_EQ(rest.Stop().out, "");
        }
    }
}

}  // namespace
}  // namespace quav

namespace quav {
namespace {

// Printers listed in a CSV beside the job file take the job like [[printer]]
// ones; the plan and the report say which line gave each.
TEST_F(JobRunTest, PrintersFromACsvListTakeTheJobAndAreNamedByTheirLines)
{
    std::vector<std::unique_ptr<ListeningPrinter>> printers;
    for (int i = 0; i < 4; ++i)
        printers.push_back(std::make_unique<ListeningPrinter>(std::vector<std::string>{"--count", "1"}));
    scratch_.Write("lists/line3.csv", "\xEF\xBB\xBFname,port\r\n\"left \"\"door\"\"\"," + printers[1]->address() +
                                          "\r\nmiddle," + printers[2]->address() + "\r\n\"right\"," +
                                          printers[3]->address() + "\r\n");
    const std::string job = WriteJob({{"first", printers[0]->address()}}, "",
                                     "[[printer_list]]\ncsv = \"lists/line3.csv\"\n[[step]]\ninit = true\n");
    const std::string csv = (scratch_ / "lists/line3.csv").string();

    const auto check = RunToEnd(Quav({"job", "check", job}));
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find(csv + ":3"), std::string::npos) << check.out;

    const auto run = RunToEnd(Quav({"job", "run", job, "--report", (scratch_ / "report.json").string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (auto& printer : printers) {
        const auto judged = printer->Wait();
        EXPECT_EQ(judged.exitCode, 0) << judged.err;
        EXPECT_EQ(Judged(judged.out), (std::vector<std::string>{"init"})) << judged.out;
    }
    const Json report = ReadReport("report.json");
    std::vector<std::string> seen;
    for (const Json& printer : report["printers"])
        seen.push_back(printer["name"].get<std::string>() + " " + printer["outcome"].get<std::string>() + " " +
                       printer["source"].get<std::string>());
    EXPECT_EQ(seen, (std::vector<std::string>{"first ok " + job + ":7", "left \"door\" ok " + csv + ":2",
                                              "middle ok " + csv + ":3", "right ok " + csv + ":4"}));
}

// Bad rows stop the job before any byte is sent, each named by file and line.
TEST_F(JobRunTest, BadCsvRowsAreAllNamedAndNothingIsSent)
{
    ListeningPrinter printer({"--count", "1"});
    scratch_.Write("line3.csv", "name,port\nok," + printer.address() + "\n,tcp:127.0.0.1:1\nbad,\n");
    const std::string job = WriteJob({}, "", "[[printer_list]]\ncsv = \"line3.csv\"\n[[step]]\ninit = true\n");
    const auto run = RunToEnd(Quav({"job", "run", job}));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    const std::string csv = (scratch_ / "line3.csv").string();
    EXPECT_NE(run.err.find(csv + ":3: name: is empty"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(csv + ":4: port: is empty"), std::string::npos) << run.err;
    const auto judged = printer.Stop();
    EXPECT_EQ(Judged(judged.out), std::vector<std::string>{}) << judged.out;
}

}  // namespace
}  // namespace quav
