/*
 * Runs quav's job check with --probe as a child process and checks what it says about each
 * printer: whether it answers, and if not, why. Printers are simulator processes, loopback
 * listeners, files and device paths, named in a job file that each test writes first. Output is
 * read as text or as JSON lines, and the exit code is 0 when all answer, 1 when some do not and 2
 * when the job is refused. Simulators are stopped afterwards, because their own output proves what
 * did or did not reach them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "json_lines.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace quav {
namespace {

using testing::Child;
using testing::RunToEnd;

// A test printer that must see nothing but connections let go before a byte.
class SimPrinter {
public:
    // Blocks until the simulator's first line on stderr, so a test cannot probe before it is
    // ready. If that line is missing or says something else, ready() stays empty, which tests
    // assert against before using it.
    explicit SimPrinter(std::vector<std::string> argv) : child_(std::move(argv))
    {
        // "ready on " is 9 characters long, so what remains is the address itself. With port 0 the
        // system picks the port, and this line is how the test learns it.
        if (const auto line = child_.ErrLine(); line && line->find("printer ready on ") != std::string::npos)
            ready_ = line->substr(line->find("ready on ") + 9);
    }
    const std::string& ready() const { return ready_; }
    // What it said once told to stop: stdout holds every stream it judged.
    testing::Finished Stop()
    {
        // The simulator would go on listening, so it is told to end before its whole output is
        // collected.
        child_.Signal(SIGTERM);
        return child_.Wait();
    }

private:
    Child child_;
    std::string ready_;
};

class JobProbeTest : public ::testing::Test {
protected:
    // The single init step makes the job complete; a probe does not send it.
    std::string WriteJob(const std::vector<std::pair<std::string, std::string>>& printers)
    {
        std::string text = "version = 1\nname = \"probe\"\n";
        for (const auto& [name, port] : printers)
            text += "[[printer]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n";
        return scratch_.Write("job.toml", text + "[[step]]\ninit = true\n");
    }

    // Writes settings.toml anew each time, so ports mapped for an earlier call do not carry over.
    // The 1 s time-out keeps a silent printer from holding up the test.
    testing::Finished Probe(const std::string& job, bool json, const std::string& settings = "")
    {
        std::vector<std::string> argv{QUAV_CLI, "--config", scratch_.Write("settings.toml", settings),
                                      "--net-timeout", "1"};
        if (json)
            argv.push_back("--json");
        argv.insert(argv.end(), {"job", "check", "--probe", job});
        return RunToEnd(argv);
    }

    testing::TempDir scratch_;
};

// Every kind of printer at once: two listening, one refusing, one silent,
// a serial one, a missing device, and file: printers that are, could be and
// cannot be written. None is sent a byte; no file is made or emptied.
TEST_F(JobProbeTest, TellsWhichPrintersAnswerAndWhyTheOthersDoNot)
{
    SimPrinter first({QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0", "--json"});
    SimPrinter second({QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0", "--json"});
    const std::string pty = (scratch_ / "pty").string();
    SimPrinter serial({QUAV_PRINTER_SIM, "--pty", pty, "--json"});
    ASSERT_FALSE(first.ready().empty());
    ASSERT_FALSE(second.ready().empty());
    ASSERT_FALSE(serial.ready().empty());
    // A connection to it gets no answer, so its probe ends by time-out, where the unused port
    // below is refused at once.
    testing::FullListener silent;
    ASSERT_TRUE(silent.ok());
    // Has content beforehand, so that a probe which emptied the file on opening it would be
    // noticed.
    const std::string kept = scratch_.Write("kept.bin", "earlier output");
    const std::string unmade = (scratch_ / "new.bin").string();
    // COM1 leads to the simulator's pseudo-terminal, COM2 to a path where nothing exists.
    const std::string settings = "[ports]\nCOM1 = \"" + pty + "\"\nCOM2 = \"" + (scratch_ / "no-such-tty").string() +
                                 "\"\n";
    // Five should answer: first, second, serial, kept and unmade. A file: printer counts as
    // answering if it could be written, so unmade does and nowhere, whose folder is missing, does
    // not.
    const std::string job = WriteJob({{"first", "tcp:" + first.ready()},
                                      {"second", "tcp:" + second.ready()},
                                      {"refusing", "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort())},
                                      {"silent", "tcp:127.0.0.1:" + std::to_string(silent.port())},
                                      {"serial", "COM1"},
                                      {"unplugged", "COM2"},
                                      {"kept", "file:" + kept},
                                      {"unmade", "file:" + unmade},
                                      {"nowhere", "file:" + (scratch_ / "no-folder" / "out.bin").string()}});

    const testing::Finished text = Probe(job, false, settings);
    EXPECT_EQ(text.exitCode, 1) << text.err;
    const auto lines = testing::TextLines(text.out);
    const auto count = std::find(lines.begin(), lines.end(), "5 of 9 printers answer");
    ASSERT_NE(count, lines.end()) << text.out;
    ASSERT_EQ(lines.end() - count, 5) << text.out;  // the count, then one line per printer that does not answer
    const std::map<std::string, std::string> reasons{
        {"refusing", "connection-refused"}, {"silent", "network-timeout"}, {"unplugged", "port-missing"}};
    for (auto line = count + 1; line != lines.end(); ++line) {
        // Lines are indented by two spaces and the name runs to the next space: in "  silent ..."
        // that space is at 8, so 8 - 2 = 6 characters are taken.
        const std::string name = line->substr(2, line->find(' ', 2) - 2);
        // Guards the lookup below, where at() would throw for a name that is not in the map.
        ASSERT_TRUE(reasons.count(name) || name == "nowhere") << *line;
        EXPECT_NE(line->find(name == "nowhere" ? "port-missing" : reasons.at(name)), std::string::npos) << *line;
    }
    EXPECT_NE(text.err.find("4 of 9 printers do not answer"), std::string::npos) << text.err;

    const testing::Finished json = Probe(job, true, settings);
    EXPECT_EQ(json.exitCode, 1) << json.err;
    std::map<std::string, nlohmann::json> probes;
    nlohmann::json result;
    for (const auto& line : testing::JsonLines(json.out)) {
        // value() with a default passes over lines that have no kind, such as the closing result.
        if (line.value("kind", "") == "probe")
            probes[line["printer"]] = line;
        if (line.contains("result"))
            result = line;
    }
    // Checked before the lookups below, since operator[] on a map would quietly add an empty entry
    // for a missing printer.
    ASSERT_EQ(probes.size(), 9u) << json.out;
    for (const char* name : {"first", "second", "serial", "kept", "unmade"}) {
        EXPECT_TRUE(probes[name]["answers"]) << probes[name];
        EXPECT_EQ(probes[name]["reason"], "");
    }
    EXPECT_EQ(probes["refusing"]["reason"], "connection-refused");
    EXPECT_EQ(probes["silent"]["reason"], "network-timeout");
    EXPECT_EQ(probes["unplugged"]["reason"], "port-missing");
    EXPECT_EQ(probes["nowhere"]["reason"], "port-missing");
    EXPECT_FALSE(probes["silent"]["answers"]);
    EXPECT_NE(probes["refusing"]["detail"].get<std::string>().find("refused"), std::string::npos);
    EXPECT_EQ(probes["first"]["port"], "tcp:" + first.ready());
    EXPECT_EQ(result["exit_code"], 1);
    EXPECT_EQ(result["answering"], 5);
    EXPECT_EQ(result["printers"], 9);

    for (SimPrinter* sim : {&first, &second, &serial}) {
        const testing::Finished said = sim->Stop();
        EXPECT_EQ(said.out, "") << said.out;  // no stream judged: nothing arrived
        // Matches any "ended after N bytes" whose count does not start with 0, so a single byte
        // sent would fail here, on the serial line too.
        EXPECT_FALSE(std::regex_search(said.err, std::regex("after [1-9]"))) << said.err;
        if (sim == &serial)
            continue;
        // Reached once by each of the two runs, and let go before a byte.
        const std::regex letGo("ended after 0 bytes");
        // A default-made sregex_iterator marks the end, so the distance is the number of matches:
        // one from the text run and one from the JSON run.
        EXPECT_EQ(std::distance(std::sregex_iterator(said.err.begin(), said.err.end(), letGo), std::sregex_iterator()), 2)
            << said.err;
    }
    EXPECT_EQ(testing::ReadWholeFile(kept), "earlier output");
    EXPECT_FALSE(std::filesystem::exists(unmade));
}

TEST_F(JobProbeTest, ExitsZeroWhenAllAnswerAndTwoForABadJob)
{
    SimPrinter sim({QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0", "--json"});
    ASSERT_FALSE(sim.ready().empty());
    const testing::Finished ok = Probe(WriteJob({{"only", "tcp:" + sim.ready()}}), false);
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("1 of 1 printers answer\n"), std::string::npos) << ok.out;

    // Two printers on one device: refused before anything is reached.
    SimPrinter untouched({QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0", "--json"});
    ASSERT_FALSE(untouched.ready().empty());
    // The same address under two names makes the job itself invalid, hence exit code 2 and not the
    // 1 of a printer that fails to answer.
    const testing::Finished bad =
        Probe(WriteJob({{"one", "tcp:" + untouched.ready()}, {"two", "tcp:" + untouched.ready()}}), true);
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    const auto lines = testing::JsonLines(bad.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["reason"], "job-invalid");
    // A refused job must give no probe result at all, not even for the first of the two printers.
    for (const auto& line : lines)
        EXPECT_NE(line.value("kind", ""), "probe") << line;
    // The simulator reports each connection on stderr, so the missing text shows that nobody
    // connected.
    EXPECT_EQ(untouched.Stop().err.find("connection from"), std::string::npos);
}

// A printer's own net_timeout is what its probe waits, over the command line's.
TEST_F(JobProbeTest, APrinterIsProbedWithItsOwnNetTimeout)
{
    testing::FullListener silent;
    ASSERT_TRUE(silent.ok());
    const std::string port = "tcp:127.0.0.1:" + std::to_string(silent.port());
    // Written out here because WriteJob has no place for a printer's extra keys.
    const std::string job = scratch_.Write("job.toml", "version = 1\n[[printer]]\nname = \"silent\"\nport = \"" + port +
                                                           "\"\nnet_timeout = 2\n[[step]]\ninit = true\n");
    const testing::Finished run = Probe(job, true);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    nlohmann::json probe;
    for (const auto& line : testing::JsonLines(run.out))
        if (line.value("kind", "") == "probe")
            probe = line;
    EXPECT_EQ(probe["reason"], "network-timeout") << run.out;
    // Probe passes --net-timeout 1, so "within 2 s" can only come from the printer's own
    // net_timeout = 2.
    EXPECT_NE(probe["detail"].get<std::string>().find("within 2 s"), std::string::npos) << probe;
}

}  // namespace
}  // namespace quav
