#include <gtest/gtest.h>

#include <algorithm>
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
        while (auto line = child_.ErrLine())
            if (line->find(text) != std::string::npos)
                return true;
        return false;
    }
    // What it judged, a JSON line per stream.
    std::vector<nlohmann::json> Judged()
    {
        child_.Signal(SIGTERM);
        return quav::testing::JsonLines(child_.Wait().out);
    }
    std::vector<nlohmann::json> JudgedOnceDone() { return quav::testing::JsonLines(child_.Wait().out); }

private:
    static std::vector<std::string> Command(std::vector<std::string> options, const std::string& listen)
    {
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

class JobWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_ = scratch_.Write("settings.toml", "");
        firmware_ = std::string(70000, '\0');
        for (std::size_t i = 0; i < firmware_.size(); ++i)
            firmware_[i] = static_cast<char>((i * 167 + i / 251) & 0xFF);
        scratch_.Write("images/fw.bin", firmware_);
    }

    Model::Environment Environment() const { return {LoadSettings(settings_), settings_, {}}; }

    // A job file in the scratch folder: firmware then init, unless other
    // steps are given.
    std::string WriteJob(const std::vector<std::pair<std::string, std::string>>& printers, const std::string& run = "",
                         const std::string& steps = "[[step]]\nfirmware = \"fw24\"\n[[step]]\ninit = true\n") const
    {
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
        return PollUntil(model, [&] { return model.CurrentPhase() == phase; });
    }

    static std::map<std::string, Model::Row> ByName(const Model& model)
    {
        std::map<std::string, Model::Row> rows;
        for (const Model::Row& row : model.Rows())
            rows[row.name] = row;
        return rows;
    }
    static std::vector<std::string> Names(const Model& model)
    {
        std::vector<std::string> names;
        for (const Model::Row& row : model.Rows())
            names.push_back(row.name);
        return names;
    }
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
    struct Case {
        std::string job;
        std::string status;
        std::vector<std::string> inProblems;
    };
    const std::string sha = Sha256Of(firmware_);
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
        EXPECT_EQ(model.CurrentPhase(), Phase::Checking);
        EXPECT_FALSE(model.CanStart());
        ASSERT_TRUE(PollUntilPhase(model, Phase::Refused));
        EXPECT_EQ(model.StatusLine(), c.status);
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
    const std::string job = WriteJob({{"a", "file:" + (scratch_ / "a.out").string()},
                                      {"longer-name", "file:" + (scratch_ / "b.out").string()}});
    Model model(Environment());
    model.Open(job);
    ASSERT_TRUE(PollUntilPhase(model, Phase::Ready));
    const auto check = RunToEnd({QUAV_CLI, "--config", settings_, "job", "check", job});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    std::string printed;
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
    ListeningPrinter a({"--count", "2"});
    ListeningPrinter b({"--count", "2"});
    const std::string refusing = Unused();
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

}  // namespace
}  // namespace quav::window
