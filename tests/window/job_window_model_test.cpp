/*
 * Drives the job window's model from opening a job file to its saved reports, with no window on
 * screen. A test opens a job, polls until the check ends in Ready or Refused, starts it and polls
 * on to Ended; Poll is what brings news of the background work into the rows and status line. Time
 * for the model is a clock the fixture steps by hand, while the sends themselves run in real time.
 * Printers are either simulator processes on loopback, which judge what reached them, or plain
 * files whose content can be compared. Results are therefore checked from both ends: what the
 * model shows and saves, and what was really sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "checksum/sha256.h"
#include "child_process.h"
#include "json_lines.h"
#include "loopback.h"
#include "temp_dir.h"
#include "session/report_page.h"
#include "window/job_window_model.h"

namespace quav::window {
namespace {

using quav::testing::Child;
using quav::testing::RunToEnd;
using Json = nlohmann::ordered_json;
using Model = JobWindowModel;
using Phase = Model::Phase;
using Column = Model::Column;

// The test printer listening on a free loopback port, judging what arrives.
class ListeningPrinter {
public:
    // Reads the simulator's error output until it names its address, so the port is already open
    // when a job file is written with it. The 17 is the length of "printer ready on ". If the
    // output ends without that line, the address stays empty.
    explicit ListeningPrinter(std::vector<std::string> options, const std::string& listen = "127.0.0.1:0") :
        child_(Command(std::move(options), listen))
    {
        while (auto line = child_.ErrLine()) {
            if (const auto at = line->find("printer ready on "); at != std::string::npos) {
                address_ = "tcp:" + line->substr(at + 17);
                break;
            }
        }
    }
    const std::string& address() const { return address_; }
    bool WaitFor(const std::string& text)
    {
        // Lines are used up as they are read: a text that passed in an earlier call is not found
        // again, so wait for texts in the order the simulator writes them. False means its error
        // output ended first.
        while (auto line = child_.ErrLine())
            if (line->find(text) != std::string::npos)
                return true;
        return false;
    }
    // What it judged, a JSON line per stream.
    std::vector<nlohmann::json> Judged()
    {
        // The signal ends a printer that would go on listening; its output is read after it has
        // ended, so a stream still being judged is not missed.
        child_.Signal(SIGTERM);
        return quav::testing::JsonLines(child_.Wait().out);
    }
    // Sends no signal, so it suits a printer that ends by itself, such as one given --count; with
    // another it would keep waiting.
    std::vector<nlohmann::json> JudgedOnceDone() { return quav::testing::JsonLines(child_.Wait().out); }

private:
    static std::vector<std::string> Command(std::vector<std::string> options, const std::string& listen)
    {
        // The program's path has to be the first argument, so the fixed part goes in front of the
        // test's own options.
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

// Gives each test its own scratch folder with settings, a firmware image and, once WriteJob is
// called, a job file. The clock belongs to the fixture and not to a model, so it keeps moving
// forward when a test builds several models in turn.
class JobWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty settings file keeps the settings of whoever runs the tests out of the results;
        // runs of the command line tool get the same file through --config.
        settings_ = scratch_.Write("settings.toml", "");
        firmware_ = std::string(70000, '\0');
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
        // 256 is 1. A block lost or sent twice would therefore change the content.
        for (std::size_t i = 0; i < firmware_.size(); ++i)
            firmware_[i] = static_cast<char>((i * 167 + i / 251) & 0xFF);
        scratch_.Write("images/fw.bin", firmware_);
    }

    // No callbacks are set here. Most tests simply poll; those that need wake or browsePrinters
    // add them to the returned value before building the model.
    Model::Environment Environment() const { return {LoadSettings(settings_), settings_, {}}; }

    // A job file in the scratch folder: firmware then init, unless other
    // steps are given.
    std::string WriteJob(const std::vector<std::pair<std::string, std::string>>& printers, const std::string& run = "",
                         const std::string& steps = "[[step]]\nfirmware = \"fw24\"\n[[step]]\ninit = true\n") const
    {
        // The run table follows version and name because in TOML a key below a table header
        // belongs to that table. The hash is taken from firmware_, so the file check passes unless
        // a test changes the image. Each call writes the same job.toml and so replaces the job
        // before it.
        std::string text = "version = 1\nname = \"Line 3\"\n" + run +
                           "[[file]]\nid = \"fw24\"\npath = \"images/fw.bin\"\nsha256 = \"" + Sha256Of(firmware_) +
                           "\"\n";
        for (const auto& [name, port] : printers)
            text += "[[printer]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n";
        return scratch_.Write("job.toml", text + steps);
    }

    // Polls as the window's timer does, the clock stepped by hand, until
    // `done`; false when it never comes (a hang, not a measure).
    bool PollUntil(Model& model, const std::function<bool()>& done)
    {
        // Two clocks are at work. The guard uses real time, since the sends do; the model's clock
        // jumps 100 ms per round, its redraw interval, so no round is held back by the redraw
        // limit. `done` runs after Poll and sees the state just brought in.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < guard) {
            clock_ += std::chrono::milliseconds(100);
            model.Poll(clock_);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool PollUntilPhase(Model& model, Phase phase)
    {
        // A phase that comes and goes between two polls is missed, so wait for one the model rests
        // in, such as Ready, Refused or Ended.
        return PollUntil(model, [&] { return model.CurrentPhase() == phase; });
    }

    static std::map<std::string, Model::Row> ByName(const Model& model)
    {
        // Holds copies of the rows shown at this moment, so a filtered row is absent and later
        // polls do not change the map. Looking up a missing name with [] gives an empty row
        // instead of an error, which then fails the text comparisons.
        std::map<std::string, Model::Row> rows;
        for (const Model::Row& row : model.Rows())
            rows[row.name] = row;
        return rows;
    }
    static std::vector<std::string> Names(const Model& model)
    {
        // Keeps the order on show, which ByName loses; the sort and filter checks need it.
        std::vector<std::string> names;
        for (const Model::Row& row : model.Rows())
            names.push_back(row.name);
        return names;
    }
    // Nothing listens on this port, so a connection to it is refused at once instead of running
    // into a time-out.
    static std::string Unused() { return "tcp:127.0.0.1:" + std::to_string(quav::testing::UnusedLoopbackPort()); }

    quav::testing::TempDir scratch_;
    std::string settings_;
    std::string firmware_;
    Model::Clock::time_point clock_{};
};

// A job file that is no job file, and one whose plan fails, list every
// problem, and a refused job cannot be started.
TEST_F(JobWindowTest, ARefusedCheckListsEveryProblem)
{
    // `inProblems` holds one fragment per expected problem, in the order the model lists them.
    struct Case {
        std::string job;
        std::string status;
        std::vector<std::string> inProblems;
    };
    const std::string sha = Sha256Of(firmware_);
    // The first job has an unclosed table header and fails as a whole. The second is readable but
    // has two bad files, one missing and one pinned to a hash of 64 zeros; both must be listed, so
    // the check may not stop at the first.
    const std::vector<Case> cases{
        {"version = 1\n[[step]\n", "Bad job file", {"job.toml"}},
        {"version = 1\n[[file]]\nid = \"a\"\npath = \"missing-a.bin\"\nsha256 = \"" + sha +
             "\"\n[[file]]\nid = \"b\"\npath = \"images/fw.bin\"\nsha256 = \"" + std::string(64, '0') +
             "\"\n[[printer]]\nname = \"p\"\nport = \"file:" + (scratch_ / "p.out").string() +
             "\"\n[[step]]\nfirmware = \"a\"\n[[step]]\nbinary = \"b\"\n",
         "Job refused (2 problems); nothing was sent",
         {"missing-a.bin", "SHA-256"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        Model model(Environment());
        model.Open(scratch_.Write("job.toml", c.job));
        // Open has returned with the check still to be reported: until a Poll brings the result,
        // the phase is Checking and the job cannot be started.
        EXPECT_EQ(model.CurrentPhase(), Phase::Checking);
        EXPECT_FALSE(model.CanStart());
        ASSERT_TRUE(PollUntilPhase(model, Phase::Refused));
        EXPECT_EQ(model.StatusLine(), c.status);
        // The count is asserted because the loop below uses the same index for both lists.
        ASSERT_EQ(model.Problems().size(), c.inProblems.size());
        for (std::size_t i = 0; i < c.inProblems.size(); ++i)
            EXPECT_NE(model.Problems()[i].find(c.inProblems[i]), std::string::npos) << model.Problems()[i];
        EXPECT_FALSE(model.CanStart());
        EXPECT_TRUE(model.CanOpen());
        EXPECT_TRUE(model.Rows().empty());
    }
}

// The plan as `quav job check` prints it, line for line, without escapes.
TEST_F(JobWindowTest, PlanLinesAreWhatJobCheckPrints)
{
    // Two names of different length, so that any padding in the printed plan is compared as well.
    const std::string job = WriteJob({{"a", "file:" + (scratch_ / "a.out").string()},
                                      {"longer-name", "file:" + (scratch_ / "b.out").string()}});
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    const auto check = RunToEnd({QUAV_CLI, "--config", settings_, "job", "check", job});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    std::string printed;
    // The model's lines carry no line end of their own; one is added to each to match the tool's
    // output.
    for (const std::string& line : model.PlanLines())
        printed += line + "\n";
    EXPECT_EQ(printed, check.out);
    EXPECT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.CountStrip(), "0 ok \u00B7 0 failed \u00B7 0 running \u00B7 2 waiting");
}

// Two printers take the job and one refuses it: the rows and the count
// strip say so through the run, the failed-only filter keeps the one, and
// every column sorts stably both ways.
TEST_F(JobWindowTest, ARunsRowsCountsFilterAndSort)
{
    // Each of the two steps arrives as a stream of its own, so a count of 2 lets the printer end
    // by itself after firmware and init.
    ListeningPrinter a({"--count", "2"});
    ListeningPrinter b({"--count", "2"});
    const std::string refusing = Unused();
    // The plan's order is deliberately not alphabetical; otherwise a sort by name could not be
    // told from no sort at all.
    const std::string job = WriteJob({{"b-second", b.address()}, {"refuses", refusing}, {"a-first", a.address()}});
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    for (const Model::Row& row : model.Rows()) {
        EXPECT_EQ(row.outcome, "waiting");
        EXPECT_EQ(row.tone, Model::Tone::Waiting);
    }
    EXPECT_EQ(ByName(model)["a-first"].connection, a.address());
    EXPECT_EQ(Names(model), (std::vector<std::string>{"b-second", "refuses", "a-first"}));

    model.Start();
    EXPECT_EQ(model.CurrentPhase(), Phase::Running);
    EXPECT_TRUE(model.CanStop());
    EXPECT_FALSE(model.CanSave());
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.CountStrip(), "2 ok \u00B7 1 failed \u00B7 0 running \u00B7 0 waiting");
    EXPECT_EQ(model.StatusLine(), "1 of 3 printers did not complete every step");
    auto rows = ByName(model);
    for (const char* name : {"a-first", "b-second"}) {
        EXPECT_EQ(rows[name].outcome, "ok") << name;
        EXPECT_EQ(rows[name].tone, Model::Tone::Ok) << name;
        EXPECT_EQ(rows[name].percent, 100) << name;
        EXPECT_EQ(rows[name].step, "2/2 init") << name;
    }
    EXPECT_EQ(rows["refuses"].tone, Model::Tone::Failed);
    EXPECT_EQ(rows["refuses"].step, "1/2 firmware");
    // Just the start of the text is compared, since what follows is the system's own wording of
    // the error.
    EXPECT_EQ(rows["refuses"].outcome.rfind("failed at step 1 (firmware): connection-refused: ", 0), 0u)
        << rows["refuses"].outcome;
    for (ListeningPrinter* printer : {&a, &b}) {
        const auto judged = printer->JudgedOnceDone();
        ASSERT_EQ(judged.size(), 2u);
        EXPECT_EQ(judged[0]["kind"], "firmware");
        EXPECT_EQ(judged[0]["crc_ok"], true);
    }
    EXPECT_TRUE(model.CanRetryFailed());
    EXPECT_TRUE(model.CanSave());

    model.ShowFailedOnly(true);
    EXPECT_EQ(Names(model), std::vector<std::string>{"refuses"});
    EXPECT_EQ(model.CountStrip(), "2 ok \u00B7 1 failed \u00B7 0 running \u00B7 0 waiting");  // counts every printer
    model.ShowFailedOnly(false);

    // Both finished printers stand at 100 percent and tie. Descending order must still give
    // b-second before a-first, as in the plan; turning the ascending list round would swap them.
    // The job has no waves, so sorting by wave is one single tie and leaves the plan's order.
    struct Sorted {
        Column column;
        bool ascending;
        std::vector<std::string> names;
    };
    // Ties keep the plan's order in either direction.
    for (const Sorted& sorted : std::vector<Sorted>{
             {Column::Name, true, {"a-first", "b-second", "refuses"}},
             {Column::Name, false, {"refuses", "b-second", "a-first"}},
             {Column::Progress, true, {"refuses", "b-second", "a-first"}},
             {Column::Progress, false, {"b-second", "a-first", "refuses"}},
             {Column::Wave, false, {"b-second", "refuses", "a-first"}},
             {Column::Outcome, true, {"refuses", "b-second", "a-first"}},
         }) {
        model.SortBy(sorted.column, sorted.ascending);
        EXPECT_EQ(model.SortColumn(), sorted.column);
        EXPECT_EQ(model.SortAscending(), sorted.ascending);
        EXPECT_EQ(Names(model), sorted.names) << Model::Heading(sorted.column) << (sorted.ascending ? " up" : " down");
    }
}

// Stop cancels the two sends under way, whose printers judge their streams
// cut, and starts nobody more; the rows, the count strip, the report kept as
// the run went and the one saved say the same.
TEST_F(JobWindowTest, StopCancelsTheRunningAndStartsNobodyMore)
{
    // Both printers stop reading part-way, which holds their sends open until Stop comes. With
    // parallel = 2 they take both places, so the third is certain to be still waiting.
    ListeningPrinter a({"--stall-after", "1000"});
    ListeningPrinter b({"--stall-after", "1000"});
    ListeningPrinter later({});
    const std::string job =
        WriteJob({{"a", a.address()}, {"b", b.address()}, {"later", later.address()}}, "[run]\nparallel = 2\n");
    Model model(Environment());
    const std::string kept = (scratch_ / "kept.json").string();
    // Set before the start, so the run itself keeps this report up to date; at the end it is
    // compared with one saved by hand.
    model.KeepWhileRunning(Model::Output::Report, kept);
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    // The run goes on without Poll, so the test can block on the printers here. Polling afterwards
    // brings the rows up to what has already happened.
    ASSERT_TRUE(a.WaitFor("stopped reading"));
    ASSERT_TRUE(b.WaitFor("stopped reading"));
    ASSERT_TRUE(PollUntil(model, [&] { return model.CountStrip().find(" 2 running ") != std::string::npos; }));
    EXPECT_EQ(ByName(model)["a"].step, "1/2 firmware");
    EXPECT_EQ(ByName(model)["later"].outcome, "waiting");

    model.Stop();
    // The phase changes within Stop itself, before any Poll, and a second Stop is already ruled
    // out.
    EXPECT_EQ(model.CurrentPhase(), Phase::Stopping);
    EXPECT_FALSE(model.CanStop());
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    // Cancelled and not started get a place in the strip when there are such printers; together
    // with the rest they add up to all three.
    EXPECT_EQ(model.CountStrip(),
              "0 ok \u00B7 0 failed \u00B7 2 cancelled \u00B7 1 not started \u00B7 0 running \u00B7 0 waiting");
    auto rows = ByName(model);
    EXPECT_EQ(rows["a"].outcome, "cancelled");
    EXPECT_EQ(rows["b"].tone, Model::Tone::Cancelled);
    EXPECT_EQ(rows["later"].outcome, "not started");
    EXPECT_EQ(model.StatusLine(), "3 of 3 printers did not complete every step");

    for (ListeningPrinter* cut : {&a, &b}) {
        // One stream each: the firmware was cut and the init step was never sent, which the report
        // calls "skipped" further down.
        const auto judged = cut->Judged();
        ASSERT_EQ(judged.size(), 1u);
        EXPECT_EQ(judged[0]["kind"], "firmware");
        EXPECT_EQ(judged[0]["truncated"], true) << judged[0];
    }
    EXPECT_TRUE(later.Judged().empty());

    const std::string saved = (scratch_ / "saved.json").string();
    EXPECT_EQ(model.Save(Model::Output::Report, saved), "");
    EXPECT_EQ(quav::testing::ReadWholeFile(saved), quav::testing::ReadWholeFile(kept));
    const auto report = nlohmann::json::parse(quav::testing::ReadWholeFile(saved));
    std::map<std::string, nlohmann::json> byName;
    for (const auto& printer : report["printers"])
        byName[printer["name"]] = printer;
    EXPECT_EQ(byName["a"]["outcome"], "cancelled");
    EXPECT_EQ(byName["a"]["steps"][0]["outcome"], "cancelled");
    // A step left out at a printer that had begun is "skipped"; a printer the run never reached is
    // "not-started".
    EXPECT_EQ(byName["b"]["steps"][1]["outcome"], "skipped");
    EXPECT_EQ(byName["later"]["outcome"], "not-started");
}

// A wave that asks holds the run at its question: yes starts the next wave,
// no and Stop start nobody more and say why.
TEST_F(JobWindowTest, AWaveThatAsksWaitsForTheAnswer)
{
    struct Case {
        const char* answer;
        std::string secondOutcome;
    };
    for (const Case& c : std::vector<Case>{{"yes", "ok"},
                                           {"no", "not started: cancelled by the user after wave 1"},
                                           {"stop", "not started: cancelled by the user after wave 1"}}) {
        SCOPED_TRACE(c.answer);
        // The job names one wave of one printer, and the printer left over forms a second wave by
        // itself, hence "2 of 2" for `rest`.
        const std::string job = WriteJob({{"canary", "file:" + (scratch_ / "canary.out").string()},
                                          {"rest", "file:" + (scratch_ / "rest.out").string()}},
                                         "", "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = \"ask\"\n");
        // The "yes" round leaves this file behind, and the later rounds take its absence as proof
        // that nothing was sent.
        std::filesystem::remove(scratch_ / "rest.out");
        Model model(Environment());
        model.Open(job);
        ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
        EXPECT_EQ(ByName(model)["rest"].wave, "2 of 2");
        model.Start();
        ASSERT_TRUE(PollUntil(model, [&] { return model.Question().has_value(); }));
        EXPECT_EQ(*model.Question(), "wave 1 of 2 done: 1 ok; go on?");
        EXPECT_EQ(model.StatusLine(), *model.Question());
        EXPECT_EQ(ByName(model)["rest"].outcome, "waiting");
        // The answers are C strings; turning one side into a std::string compares their text and
        // not their addresses.
        if (c.answer == std::string("stop"))
            model.Stop();
        else
            model.Answer(c.answer == std::string("yes"));
        // The question goes away with the answer, before the next Poll, so the window cannot put
        // it twice.
        EXPECT_FALSE(model.Question());
        ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
        EXPECT_EQ(ByName(model)["canary"].outcome, "ok");
        EXPECT_EQ(ByName(model)["rest"].outcome, c.secondOutcome);
        EXPECT_EQ(std::filesystem::exists(scratch_ / "rest.out"), c.secondOutcome == "ok");
    }
}

// Closing the window mid-send, or while a wave asks, stops every send and
// returns; the printers judge their streams cut.
TEST_F(JobWindowTest, ClosingMidRunStopsAndReturns)
{
    {
        // The printer lives in the outer block and the model in the inner one: leaving the inner
        // block is the closing of the window, and the printer is still there afterwards to judge
        // its cut stream.
        ListeningPrinter stalled({"--stall-after", "1000"});
        const std::string job = WriteJob({{"stalled", stalled.address()}});
        {
            Model model(Environment());
            model.Open(job);
            ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
            model.Start();
            ASSERT_TRUE(stalled.WaitFor("stopped reading"));
        }
        const auto judged = stalled.Judged();
        ASSERT_EQ(judged.size(), 1u);
        EXPECT_EQ(judged[0]["truncated"], true) << judged[0];
    }
    {
        const std::string job = WriteJob({{"canary", "file:" + (scratch_ / "canary.out").string()},
                                          {"rest", "file:" + (scratch_ / "rest.out").string()}},
                                         "", "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = \"ask\"\n");
        // This model is destroyed with its question unanswered. Closing must not wait for an
        // answer, nor take the silence for a yes: the second printer's file must not appear.
        Model model(Environment());
        model.Open(job);
        ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
        model.Start();
        ASSERT_TRUE(PollUntil(model, [&] { return model.Question().has_value(); }));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "rest.out"));
}

// Retry failed checks the job again and runs only the printer that failed,
// from its first step not ok; the printer done before keeps its row and is
// sent nothing.
TEST_F(JobWindowTest, RetryFailedGoesOnFromTheFirstStepNotOk)
{
    // With its folder missing, `later` fails where its file is first needed. The wait before that
    // sends nothing and ends ok, so the failure falls on step 2 of 3.
    const auto done = scratch_ / "done.out";
    const auto later = scratch_ / "later" / "printer.out";  // its folder is missing at first
    const std::string job = WriteJob({{"done", "file:" + done.string()}, {"later", "file:" + later.string()}}, "",
                                     "[[step]]\nwait = 0.01\n[[step]]\ninit = true\n[[step]]\nchange_mode = true\n");
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.CountStrip(), "1 ok \u00B7 1 failed \u00B7 0 running \u00B7 0 waiting");
    EXPECT_EQ(ByName(model)["later"].step, "2/3 init");
    ASSERT_TRUE(model.CanRetryFailed());
    // The bytes are kept as the measure for the other printer, then the file is removed: a second
    // send to `done` would create it again and be noticed.
    const std::string sentToDone = quav::testing::ReadWholeFile(done);
    std::filesystem::remove(done);
    std::filesystem::create_directories(later.parent_path());

    // The retry passes through the check and on into the run without a call of Start. The finished
    // printer's row stays visible meanwhile.
    model.RetryFailed();
    EXPECT_EQ(model.CurrentPhase(), Phase::Checking);
    EXPECT_EQ(ByName(model)["done"].outcome, "ok");
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.CountStrip(), "2 ok \u00B7 0 failed \u00B7 0 running \u00B7 0 waiting");
    EXPECT_EQ(ByName(model)["done"].outcome, "ok");
    EXPECT_EQ(model.StatusLine(), "every printer completed every step");
    EXPECT_FALSE(model.CanRetryFailed());
    EXPECT_FALSE(std::filesystem::exists(done));
    EXPECT_EQ(quav::testing::ReadWholeFile(later), sentToDone);  // the wait had nothing to send

    const std::string saved = (scratch_ / "second.json").string();
    ASSERT_EQ(model.Save(Model::Output::Report, saved), "");
    const auto report = nlohmann::json::parse(quav::testing::ReadWholeFile(saved));
    // A missing "earlier_run" counts as false. The wait was done in the first run for both
    // printers; the init step was done then for `done` alone, and `later` did it in the retry.
    for (const auto& printer : report["printers"]) {
        EXPECT_EQ(printer["outcome"], "ok") << printer;
        EXPECT_EQ(printer["steps"][0].value("earlier_run", false), true) << printer;
        EXPECT_EQ(printer["steps"][1].value("earlier_run", false), printer["name"] == "done") << printer;
    }
}

// Poll tells the window to redraw at most once per 100 ms of its clock,
// and only when something changed; the rows stay as they are between.
TEST_F(JobWindowTest, PollRedrawsAtMostTenTimesASecondAndOnlyOnChange)
{
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    Model::Environment environment = Environment();
    // The call may come from another thread than the test's, so the counter is kept under the
    // mutex.
    environment.wake = [&] {
        const std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    };
    Model model(std::move(environment));
    const Model::Clock::time_point t0{std::chrono::seconds(1000)};
    EXPECT_FALSE(model.Poll(t0));  // nothing opened, nothing changed
    model.Open(WriteJob({{"a", "file:" + (scratch_ / "a.out").string()}}));
    {
        std::unique_lock lock(mutex);
        // Waits for the wake instead of polling, because a Poll that finds a change is a redraw
        // and would start the 100 ms limit too early.
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(30), [&] { return wakes > 0; }));
    }
    // This is the first redraw, at t0 + 10 ms, so the next is due at t0 + 110 ms. The Poll at t0 +
    // 60 ms below must therefore answer false, however far the run has come.
    EXPECT_TRUE(model.Poll(t0 + std::chrono::milliseconds(10)));
    EXPECT_EQ(model.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(model.Rows().size(), 1u);
    model.Start();
    {
        std::unique_lock lock(mutex);
        // The count goes on from the check's wakes; more than 3 shows that the run has had news to
        // tell.
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(30), [&] { return wakes > 3; }));
    }
    // The run goes on meanwhile; what is shown waits for the next redraw.
    EXPECT_FALSE(model.Poll(t0 + std::chrono::milliseconds(60)));
    EXPECT_EQ(model.Rows()[0].outcome, "waiting");
    // Sets the fixture's clock to where this test's own times have got to, so the next round polls
    // at t0 + 160 ms, past the limit.
    clock_ = t0 + std::chrono::milliseconds(60);
    EXPECT_TRUE(PollUntilPhase(model, Phase::Ended));
    auto now = clock_ + std::chrono::milliseconds(100);
    EXPECT_FALSE(model.Poll(now));
    EXPECT_FALSE(model.Poll(now + std::chrono::seconds(5)));
    now += std::chrono::seconds(5);
    // A change made by the window counts like one from the run. The second switch comes too soon:
    // at 99 ms it is held back, at 100 ms it is shown, not lost, and at 300 ms there is nothing
    // new.
    model.ShowFailedOnly(true);
    EXPECT_TRUE(model.Poll(now));
    model.ShowFailedOnly(false);
    EXPECT_FALSE(model.Poll(now + std::chrono::milliseconds(99)));
    EXPECT_TRUE(model.Poll(now + std::chrono::milliseconds(100)));
    EXPECT_FALSE(model.Poll(now + std::chrono::milliseconds(300)));
}

// The saved report, JUnit file and page are byte for byte what `quav job
// run` writes: the same job run both ways differs only in its times.
TEST_F(JobWindowTest, SavedFilesAreWhatQuavJobRunWrites)
{
    // One printer succeeds and one fails for want of its folder, so the compared files hold both
    // kinds of result and the tool ends with code 1.
    const std::string job = WriteJob({{"ok", "file:" + (scratch_ / "ok.out").string()},
                                      {"missing", "file:" + (scratch_ / "no-folder" / "m.out").string()}});
    const auto cli = RunToEnd({QUAV_CLI, "--config", settings_, "job", "run", job, "--report",
                               (scratch_ / "cli.json").string(), "--junit", (scratch_ / "cli.xml").string()});
    ASSERT_EQ(cli.exitCode, 1) << cli.err;

    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.Save(Model::Output::Report, (scratch_ / "window.json").string()), "");
    EXPECT_EQ(model.Save(Model::Output::Junit, (scratch_ / "window.xml").string()), "");
    EXPECT_EQ(model.Save(Model::Output::Page, (scratch_ / "window.html").string()), "");

    // Times as one text, so that both runs read alike.
    const auto timeless = [](std::string text) {
        static const std::regex times(
            R"re(("(start|end)": ")[^"]*"|("duration": )[0-9.e+-]+|(time|timestamp)="[^"]*")re");
        // A match fills the group of one alternative and leaves the others empty, so the field's
        // name survives and its value goes: time="0.2" becomes time=TIME in both texts.
        return std::regex_replace(text, times, "$1$3$4=TIME");
    };
    const std::string cliReport = quav::testing::ReadWholeFile(scratch_ / "cli.json");
    const std::string windowReport = quav::testing::ReadWholeFile(scratch_ / "window.json");
    // Makes sure the report has start times in the spelling the pattern looks for, so that the
    // comparison below does strip something.
    EXPECT_NE(cliReport.find("\"start\": "), std::string::npos);
    EXPECT_EQ(timeless(windowReport), timeless(cliReport));
    EXPECT_EQ(timeless(quav::testing::ReadWholeFile(scratch_ / "window.xml")),
              timeless(quav::testing::ReadWholeFile(scratch_ / "cli.xml")));
    // The page is built from the window's own report, so its times agree and need no stripping.
    // The ordered JSON type keeps the fields in the order they were written.
    EXPECT_EQ(quav::testing::ReadWholeFile(scratch_ / "window.html"),
              session::ReportPage(Json::parse(windowReport)));

    const std::string unwritable = (scratch_ / "no-such-folder" / "r.json").string();
    // Named as the user chose it, not as the temporary file beside it.
    EXPECT_EQ(model.Save(Model::Output::Report, unwritable).rfind(unwritable + ": ", 0), 0u);

    // A save pointed at what the job itself uses is refused, as --report is,
    // and leaves that file as it was.
    const std::string jobText = quav::testing::ReadWholeFile(job);
    // The two refused targets are of different kinds: the job file is read by the run, and this
    // one is where a printer's bytes went.
    const std::string okTarget = (scratch_ / "ok.out").string();
    const std::string okText = quav::testing::ReadWholeFile(okTarget);
    for (const std::string& used : {job, okTarget}) {
        SCOPED_TRACE(used);
        const std::string refused = model.Save(Model::Output::Page, used);
        EXPECT_NE(refused.find("are the same file; nothing was saved"), std::string::npos) << refused;
    }
    EXPECT_EQ(quav::testing::ReadWholeFile(job), jobText);
    EXPECT_EQ(quav::testing::ReadWholeFile(okTarget), okText);
}

// Stop reaches the waits a send makes before its first byte: a connection
// that gets no answer and the pause before a step's next try. Both printers
// end cancelled, not failed by their time-outs.
TEST_F(JobWindowTest, StopEndsTheWaitsBeforeTheFirstByte)
{
    quav::testing::FullListener silent;
    ASSERT_TRUE(silent.ok());
    // Both waits are set to 60 s, longer than the 30 s PollUntil allows. If Stop failed to break
    // into either of them, the run would not end in time and the test would fail.
    const std::string job =
        WriteJob({{"silent", "tcp:127.0.0.1:" + std::to_string(silent.port())}, {"refuses", Unused()}},
                 "[run]\nnet_timeout = 60\nretry = { attempts = 3, backoff = 60 }\n", "[[step]]\ninit = true\n");
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    ASSERT_TRUE(PollUntil(model, [&] {
        // One copy of the rows serves both conditions, so Stop is called when both printers were
        // seen waiting in the same redraw.
        auto rows = ByName(model);
        return rows["silent"].outcome == "running" && rows["refuses"].tone == Model::Tone::Retrying;
    }));
    // The first try was refused, so the second of three is next, after the job's backoff of 60 s.
    EXPECT_EQ(ByName(model)["refuses"].outcome, "try 2 of 3 in 60 s");
    EXPECT_EQ(model.CountStrip(), "0 ok \u00B7 0 failed \u00B7 1 running \u00B7 1 retrying \u00B7 0 waiting");
    model.Stop();
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(ByName(model)["silent"].outcome, "cancelled");
    EXPECT_EQ(ByName(model)["refuses"].outcome, "cancelled");
}

// A kept file that would land on one the job uses refuses the start, told
// in Problems; the plan stays checked, and with another file it starts.
TEST_F(JobWindowTest, AKeptFileThatClashesRefusesTheStart)
{
    const auto out = scratch_ / "a.out";
    const std::string job = WriteJob({{"a", "file:" + out.string()}}, "", "[[step]]\ninit = true\n");
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    // The job file, the printer's target and the firmware image are each refused. The image counts
    // as used because the job lists it, although the one step here does not send it.
    for (const std::string& clash : {job, out.string(), (scratch_ / "images" / "fw.bin").string()}) {
        SCOPED_TRACE(clash);
        // Each call replaces the page file set before, which is also how the last one below clears
        // the clash.
        model.KeepWhileRunning(Model::Output::Page, clash);
        model.Start();
        // The refusal is known when Start returns: no Poll is needed, and the phase has not left
        // Ready.
        EXPECT_EQ(model.CurrentPhase(), Phase::Ready);
        ASSERT_EQ(model.Problems().size(), 1u);
        EXPECT_NE(model.Problems()[0].find(std::filesystem::path(clash).filename().string()), std::string::npos)
            << model.Problems()[0];
        EXPECT_EQ(model.StatusLine().rfind("Refused: the --html file and ", 0), 0u) << model.StatusLine();
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    const auto page = scratch_ / "page.html";
    model.KeepWhileRunning(Model::Output::Page, page.string());
    model.Start();
    // A start that goes through clears the problem left by the refused one.
    EXPECT_TRUE(model.Problems().empty());
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    const std::string saved = (scratch_ / "saved.html").string();
    ASSERT_EQ(model.Save(Model::Output::Page, saved), "");
    EXPECT_EQ(quav::testing::ReadWholeFile(page), quav::testing::ReadWholeFile(saved));
}

// A wave's pause in seconds is counted down in the status line, and the
// wave under way is named there with its printers.
TEST_F(JobWindowTest, TheStatusLineNamesTheWaveAndCountsItsPauseDown)
{
    // A number as the pause makes the run wait that many seconds and go on by itself, where "ask"
    // would hold it at a question.
    const std::string job = WriteJob({{"canary", "file:" + (scratch_ / "canary.out").string()},
                                      {"rest", "file:" + (scratch_ / "rest.out").string()}},
                                     "", "[[step]]\ninit = true\n[[wave]]\nprinters = 1\npause = 2\n");
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    // The seconds left change from poll to poll, so the text is compared up to the number.
    ASSERT_TRUE(PollUntil(model, [&] { return model.StatusLine().rfind("wave 2 of 2 starts in ", 0) == 0; }))
        << model.StatusLine();
    EXPECT_EQ(ByName(model)["canary"].outcome, "ok");
    // Writing to a file is quick, and the second wave may be over between two polls. Accepting
    // Ended as well keeps the test from waiting for a line it has already missed.
    ASSERT_TRUE(PollUntil(model, [&] {
        return model.StatusLine() == "wave 2 of 2: 1 printer" || model.CurrentPhase() == Phase::Ended;
    })) << model.StatusLine();
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.StatusLine(), "every printer completed every step");
}

// A report that cannot be kept stops the run before its first byte, as
// `quav job run --report` does: an older report would stand for it.
TEST_F(JobWindowTest, AReportThatCannotBeKeptSendsNothing)
{
    const auto out = scratch_ / "a.out";
    const std::string job = WriteJob({{"a", "file:" + out.string()}}, "", "[[step]]\ninit = true\n");
    Model model(Environment());
    const std::string unwritable = (scratch_ / "no-such-folder" / "kept.json").string();
    // A file that cannot be written is found out when the run begins, unlike a clash with the
    // job's own files: the start is accepted and the run goes to Ended, with its printer not
    // started.
    model.KeepWhileRunning(Model::Output::Report, unwritable);
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    model.Start();
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ended));
    EXPECT_EQ(model.StatusLine(), "Can't write the report; nothing was sent");
    ASSERT_EQ(model.Problems().size(), 1u);
    EXPECT_NE(model.Problems()[0].find("kept.json"), std::string::npos) << model.Problems()[0];
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(ByName(model)["a"].outcome, "not started");
}

// The printers a new job starts from: what the browse found, or why it
// found nothing, handed over by Poll; closing the window mid-browse ends it.
TEST_F(JobWindowTest, FindPrintersHandsOverWhatTheBrowseFound)
{
    struct Case {
        const char* what;
        BrowseResult result;
        std::size_t found;
        std::string status;
    };
    AnnouncedPrinter lager;
    lager.instance = "Lager";
    AnnouncedPrinter halle = lager;
    halle.instance = "Halle 2.OG";
    // When the browse found nothing, its message becomes the status text word for word; otherwise
    // the text is the count of printers.
    const std::vector<Case> cases{
        {"two announced", {{lager, halle}, {}, std::chrono::milliseconds(3000)}, 2, "2 network printers found"},
        {"no daemon",
         {{}, {BrowseStatus::Kind::NoService, "avahi-daemon is not running: network printers cannot be found by name"}, {}},
         0,
         "avahi-daemon is not running: network printers cannot be found by name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model::Environment environment = Environment();
        environment.browsePrinters = [result = c.result](std::chrono::milliseconds, const std::function<bool()>&,
                                                         const std::function<bool(const std::vector<AnnouncedPrinter>&)>&) {
            return result;
        };
        Model model(environment);
        ASSERT_TRUE(model.FindPrinters());
        EXPECT_TRUE(model.FindingPrinters());
        EXPECT_EQ(model.FindStatus(), "Looking for network printers\xE2\x80\xA6");
        // The browse may have returned by now, but it counts as running until a Poll hands its
        // result over, so the refusal does not depend on timing.
        EXPECT_FALSE(model.FindPrinters()) << "a second browse while one runs";
        ASSERT_TRUE(PollUntil(model, [&] { return !model.FindingPrinters(); }));
        EXPECT_EQ(model.FoundPrinters().size(), c.found);
        EXPECT_EQ(model.FindStatus(), c.status);
    }

    // A browse that runs until it is told to stop: the window closes meanwhile.
    Model::Environment environment = Environment();
    environment.browsePrinters = [](std::chrono::milliseconds, const std::function<bool()>& keepGoing,
                                    const std::function<bool(const std::vector<AnnouncedPrinter>&)>&) {
        // Ends when keepGoing says no. Destroying the model must bring that about and then wait
        // for the browse; otherwise the reset below would hang or leave it running.
        while (keepGoing())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return BrowseResult{};
    };
    // Held by pointer so that the window can be closed at a chosen point, with the browse still
    // under way.
    auto model = std::make_unique<Model>(environment);
    ASSERT_TRUE(model->FindPrinters());
    model.reset();
}

}  // namespace
}  // namespace quav::window
