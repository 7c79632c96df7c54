/*
 * Checks how BuildPlan turns a parsed job into either a plan or a list of problems, with no real
 * printer or installed font involved. The fixture writes the files a job names into a temporary
 * folder, parses job text as if it lay there too, and gives BuildPlan its own lookups for ports
 * and fonts. Tests then read the plan on success or the problems, in order, on failure. Expected
 * messages hold line numbers, so a line added to a job or CSV text shifts them.
 */
#include <gtest/gtest.h>

#include "checksum/sha256.h"
#include "job/job_plan.h"
#include "temp_dir.h"

namespace quav::job {
namespace {

// Gives the hex text a job file's sha256 key takes, so a test can state the right hash of content
// it has just written.
std::string Sha256Of(const std::string& bytes)
{
    Sha256 hash;
    hash.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return Sha256::Hex(hash.Finish());
}

// The lookups are set once in the constructor; a test varies the outcome by the port texts and
// font names it puts in the job.
class JobPlanTest : public ::testing::Test {
protected:
    JobPlanTest()
    {
        font_ = folder_.Write("fonts/Sans.ttf", std::string(1300, 'f'));
        // A port's device is its text without a "dup-" prefix: two names of one device.
        sources_.resolvePort = [](const JobPrinter& printer, std::function<bool()>) {
            const std::string& port = printer.port;
            ResolvedPort resolved;
            // A failed lookup is told by the error text alone: device and label are still filled
            // in below.
            if (port == "nowhere")
                resolved.error = "unknown port \"nowhere\"";
            // rfind from position 0 is a prefix test. "dup-p1" loses its first 4 characters and
            // becomes device p1, while the label keeps the full text.
            resolved.device = port.rfind("dup-", 0) == 0 ? port.substr(4) : port;
            resolved.label = port;
            return resolved;
        };
        sources_.findFont = [this](const std::string& name) {
            FoundFont found;
            if (name != "Sans (TrueType)") {
                found.reason = FailureReason::FontMissing;
                found.error = "\"" + name + "\" is not an installed TrueType font";
            }
            // The font is filled in even for an unknown name, so reason and error are what mark it
            // missing. The letter 'A' is what a step's own letter has to replace.
            found.font = FontToSend{name, font_, 'A'};
            return found;
        };
    }

    JobFile Job(const std::string& body)
    {
        return ParseJobFile("version = 1\n" + body, folder_.path() / "job.toml");
    }

    // Each entry is four lines long, which counts towards the line numbers in expected messages.
    std::string File(const std::string& id, const std::string& path, const std::string& sha)
    {
        return "[[file]]\nid = \"" + id + "\"\npath = \"" + path + "\"\nsha256 = \"" + sha + "\"\n";
    }

    testing::TempDir folder_;
    std::string font_;
    PlanSources sources_;
};

TEST_F(JobPlanTest, PinsEveryFileAndFontAndKeepsOnlyThePrintersAsked)
{
    // Larger than the 128 KByte a dl_firmware step is held to: a firmware step takes it all the
    // same.
    const std::string image(200000, 'x');
    folder_.Write("fw.bin", image);
    const JobFile job = Job(File("fw", "fw.bin", Sha256Of(image)) +
                            "[[printer]]\nname = \"a\"\nport = \"p1\"\n[[printer]]\nname = \"b\"\nport = \"p2\"\n"
                            "[[step]]\nfirmware = \"fw\"\n[[step]]\nfont = \"Sans (TrueType)\"\nletter = \"C\"\nsha256 = \"" +
                            Sha256Of(std::string(1300, 'f')) + "\"\n");
    const PlanResult result = BuildPlan(job, sources_, {"b"});
    ASSERT_TRUE(result.plan) << result.problems.front().text;
    const Plan& plan = *result.plan;
    ASSERT_EQ(plan.printers.size(), 1u);
    EXPECT_EQ(plan.printers[0].name, "b");
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].file->pin.size, image.size());
    EXPECT_EQ(Sha256::Hex(plan.steps[0].file->pin.digest), Sha256Of(image));
    EXPECT_EQ(plan.steps[1].file->pin.size, 1300u);
    // The step's own letter wins over the 'A' that the font lookup returned.
    EXPECT_EQ(plan.steps[1].font.letter, 'C');
}

// Every problem is found in one check, each naming what it is about.
TEST_F(JobPlanTest, EveryProblemIsToldAtOnce)
{
    // One byte over the limit. Its hash in the job is right, so size is the one thing wrong with
    // it.
    const std::string big(kDlModeSizeLimit + 1, 'd');
    folder_.Write("dl.bin", big);
    folder_.Write("other.bin", "other");
    // The path exists but is a folder, which must be told apart from the missing file.
    std::filesystem::create_directories(folder_.path() / "folder.bin");
    const JobFile job =
        Job(File("dl", "dl.bin", Sha256Of(big)) + File("changed", "other.bin", Sha256Of("before")) +
            File("gone", "missing.bin", Sha256Of("")) + File("folder", "folder.bin", Sha256Of("")) +
            "[[printer]]\nname = \"a\"\nport = \"p1\"\n[[printer]]\nname = \"b\"\nport = \"dup-p1\"\n"
            "[[printer]]\nname = \"c\"\nport = \"nowhere\"\n"
            "[[step]]\ndl_firmware = \"dl\"\n[[step]]\nfont = \"Serif (TrueType)\"\n"
            "[[step]]\nfont = \"Sans (TrueType)\"\nsha256 = \"" +
            std::string(64, '0') + "\"\n");
    const PlanResult result = BuildPlan(job, sources_, {"a", "b", "c", "zz"});
    EXPECT_FALSE(result.plan);
    struct Expected {
        FailureReason reason;
        std::string text;
    };
    const Expected expected[] = {
        {FailureReason::ChecksumMismatch, "other.bin: its SHA-256 is " + Sha256Of("other")},
        {FailureReason::FileUnreadable, "missing.bin"},
        {FailureReason::FileUnreadable, "folder.bin: is a folder"},
        {FailureReason::FileTooLarge, "DL MODE SHOW LESS THEN 128KByte: " + (folder_.path() / "dl.bin").string()},
        {FailureReason::FontMissing, "job.toml:29: \"Serif (TrueType)\" is not an installed TrueType font"},
        {FailureReason::ChecksumMismatch, "Sans.ttf (font \"Sans (TrueType)\"): its SHA-256 is"},
        {FailureReason::Usage, "--only: the job has no printer named \"zz\""},
        {FailureReason::JobInvalid, "printers \"a\" and \"b\" reach the same device, p1"},
        {FailureReason::JobInvalid, "printer \"c\": unknown port \"nowhere\""},
    };
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same i.
    ASSERT_EQ(result.problems.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.problems[i].reason, expected[i].reason) << result.problems[i].text;
        EXPECT_NE(result.problems[i].text.find(expected[i].text), std::string::npos) << result.problems[i].text;
    }
}

}  // namespace
}  // namespace quav::job

namespace quav::job {
namespace {

// Problems and planned printers name the line that gives each printer.
TEST_F(JobPlanTest, PrintersFromListsAreNamedByTheirLines)
{
    folder_.Write("line3.csv", "name,port\r\nleft,p1\r\nlost,nowhere\r\nright,dup-p1\r\n");
    const JobFile job = Job("[[printer]]\nname = \"a\"\nport = \"p0\"\n[[printer_list]]\ncsv = \"line3.csv\"\n"
                            "[[step]]\ninit = true\n");
    const std::string csv = (folder_.path() / "line3.csv").string();
    const PlanResult result = BuildPlan(job, sources_);
    std::vector<std::string> problems;
    for (const PlanProblem& problem : result.problems)
        problems.push_back(problem.text);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            csv + ":3: printer \"lost\": unknown port \"nowhere\"",
                            csv + ":4: printers \"left\" and \"right\" reach the same device, p1; two sends to one "
                                  "device ruin both",
                        }));

    // Leaving out "lost" and "right" removes both problems: printers that were not asked for do
    // not stop a plan.
    const PlanResult good = BuildPlan(job, sources_, {"a", "left"});
    ASSERT_TRUE(good.plan);
    ASSERT_EQ(good.plan->printers.size(), 2u);
    EXPECT_EQ(good.plan->printers[0].source, (folder_.path() / "job.toml").string() + ":2");
    EXPECT_EQ(good.plan->printers[1].source, csv + ":2");
}

}  // namespace
}  // namespace quav::job
