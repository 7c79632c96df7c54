#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checksum/sha256.h"
#include "job/job_file.h"
#include "temp_dir.h"
#include "window/job_draft.h"
#include "window/job_window_model.h"

namespace quav::window {
namespace {

AnnouncedPrinter Found(const std::string& instance, const std::string& uuid = {})
{
    AnnouncedPrinter printer{instance, "printer.local", {"192.0.2.7"}, 9100, {}};
    if (!uuid.empty())
        printer.txt.emplace_back("UUID", uuid);
    return printer;
}

std::string Sha256Of(const std::string& bytes)
{
    Sha256 hash;
    hash.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return Sha256::Hex(hash.Finish());
}

// The draft reads back as the job it stands for: every printer found by its
// announcement and pin, a name a job refuses changed as `quav discover
// --as-printers` changes it, each file pinned as it is now, the steps in order.
TEST(JobDraftTest, ADraftReadsBackAsItsJob)
{
    quav::testing::TempDir scratch;
    const std::string firmware(5000, '\x5A');
    const std::string fw = scratch.Write("fw \"2.4\".bin", firmware);
    const std::string logo = scratch.Write("logo.bin", "LOGO");
    JobDraft draft;
    draft.name = "Line 3 \"left\"";
    draft.printers = {Found("Line 3, left", "0b7ac3f2-1d2e-4f5a-9b8c-7d6e5f4a3b2c"), Found("Back\\room \u00e9")};
    draft.steps = {{job::StepKind::Firmware, fw}, {job::StepKind::Init, {}}, {job::StepKind::Binary, logo}};

    const JobDraft::Text text = draft.Toml();
    ASSERT_EQ(text.error, "");
    const job::JobFile job = job::ParseJobFile(text.toml, scratch / "job.toml");
    EXPECT_EQ(job.name, draft.name);
    ASSERT_EQ(job.printers.size(), 2u);
    EXPECT_EQ(job.printers[0].name, "Line 3- left");
    EXPECT_EQ(job.printers[0].port, "dnssd:Line 3, left");
    EXPECT_EQ(job.printers[0].uuid, "0b7ac3f2-1d2e-4f5a-9b8c-7d6e5f4a3b2c");
    EXPECT_EQ(job.printers[1].name, "Back\\room \u00e9");
    EXPECT_EQ(job.printers[1].uuid, "");
    ASSERT_EQ(job.files.size(), 2u);
    EXPECT_EQ(job.files[0].path, std::filesystem::path(fw));
    EXPECT_EQ(job.files[0].sha256, Sha256Of(firmware));
    EXPECT_EQ(job.files[1].sha256, Sha256Of("LOGO"));
    ASSERT_EQ(job.steps.size(), 3u);
    EXPECT_EQ(job.steps[0].kind, job::StepKind::Firmware);
    EXPECT_EQ(job.steps[0].fileId, job.files[0].id);
    EXPECT_EQ(job.steps[1].kind, job::StepKind::Init);
    EXPECT_EQ(job.steps[2].kind, job::StepKind::Binary);
    EXPECT_EQ(job.steps[2].fileId, job.files[1].id);
}

// A draft that cannot stand says why, naming the step and its file, and the
// window writes nothing and opens nothing.
TEST(JobDraftTest, ADraftThatCannotStandSaysWhyAndIsNotWritten)
{
    quav::testing::TempDir scratch;
    const std::string missing = (scratch / "missing.bin").string();
    struct Case {
        std::vector<JobDraft::Step> steps;
        std::vector<AnnouncedPrinter> printers;
        std::string error;
    };
    const std::vector<Case> cases{
        {{}, {Found("a")}, "The job has no step: choose what to send"},
        {{{job::StepKind::Init, {}}}, {}, "The job has no printer: no printer was found on the network"},
        {{{job::StepKind::Binary, {}}}, {Found("a")}, "Step 1 (binary) has no file"},
        {{{job::StepKind::Init, {}}, {job::StepKind::Firmware, missing}},
         {Found("a")},
         "Can't read the file of step 2 (firmware): " + missing + ": No such file or directory"},
        {{{job::StepKind::Binary, scratch.path().string()}},
         {Found("a")},
         "Can't read the file of step 1 (binary): " + scratch.path().string() + ": not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        JobDraft draft;
        draft.steps = c.steps;
        draft.printers = c.printers;
        EXPECT_EQ(draft.Toml().error, c.error);
        JobWindowModel model({Settings{}, (scratch / "settings.toml").string(), {}});
        const std::string path = (scratch / "draft.toml").string();
        EXPECT_EQ(model.OpenDraft(draft, path), c.error);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(model.CurrentPhase(), JobWindowModel::Phase::NoJob);
    }
}

// The job file is never written over a file one of its steps sends, however
// the path names it: the firmware stays as it was and nothing is opened.
TEST(JobDraftTest, TheJobFileNeverReplacesAFileAStepSends)
{
    quav::testing::TempDir scratch;
    const std::string firmware = scratch.Write("images/fw.bin", std::string(512, '\x5A'));
    JobDraft draft;
    draft.steps = {{job::StepKind::Init, {}}, {job::StepKind::Firmware, firmware}};
    draft.printers = {Found("a")};
    JobWindowModel model({Settings{}, (scratch / "settings.toml").string(), {}});
    for (const std::string& path : {firmware, (scratch / "images" / "." / "fw.bin").string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(model.OpenDraft(draft, path),
                  path + ": this is the file step 2 (firmware) sends; the job file would replace it. Choose another "
                         "name for the job file.");
        EXPECT_EQ(quav::testing::ReadWholeFile(firmware), std::string(512, '\x5A'));
        EXPECT_EQ(model.CurrentPhase(), JobWindowModel::Phase::NoJob);
    }
}

}  // namespace
}  // namespace quav::window
