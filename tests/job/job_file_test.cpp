/*
 * Checks how ParseJobFile turns the TOML text of a job into a JobFile, or refuses it with a
 * JobFileError. The text is passed in as a string; the path beside it gives the folder for
 * relative file paths and the start of each error message. Valid jobs are read back field by
 * field, including the failure budget and the retry waits worked out from them. Malformed ones run
 * through a table of texts and expected messages, most of them built on one shared, valid
 * beginning.
 */
#include <gtest/gtest.h>

#include "job/job_file.h"

namespace quav::job {
namespace {

// 64 hex digits, the written length of a SHA-256. It must be defined before kHead, which is built
// from it when the program starts.
const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

const std::string kHead = "version = 1\n"                                    // 1
                          "[[file]]\nid = \"fw\"\npath = \"fw.bin\"\nsha256 = \"" +
                          kSha +                                             // 2-5
                          "\"\n[[printer]]\nname = \"a\"\nport = \"file:a\"\n";  // 6-8

TEST(JobFile, ReadsTheExampleWithPathsFromTheJobFilesFolder)
{
    const JobFile job = ParseJobFile("version = 1\nname = \"Line 3\"\n[run]\nparallel = 8\non_failure = \"stop\"\n"
                                         "[[file]]\nid = \"fw\"\npath = \"images/fw.bin\"\nsha256 = \"" +
                                             kSha +
                                             "\"\n[[printer]]\nname = \"a\"\nport = \"tcp:127.0.0.1\"\n"
                                             "[[step]]\nfirmware = \"fw\"\n[[step]]\nwait = 1.5\n"
                                             "[[step]]\nfont = \"DejaVu Sans (TrueType)\"\nletter = \"e\"\n"
                                             "[[step]]\ninit = true\n[[step]]\nchange_mode = true\n"
                                             "[[step]]\nwait_reachable = 30\n",
                                     "/jobs/line3.toml");
    EXPECT_EQ(job.name, "Line 3");
    EXPECT_EQ(job.parallel, 8);
    EXPECT_EQ(job.onFailure, OnFailure::Stop);
    EXPECT_EQ(job.maxFailed.For(50), 1);  // stop is a budget of one
    ASSERT_EQ(job.files.size(), 1u);
    // The relative path images/fw.bin is joined to /jobs, the folder of the job file.
    EXPECT_EQ(job.files[0].path, std::filesystem::path("/jobs/images/fw.bin"));
    // Fatal on a mismatch, so the indexing below can't run past the end.
    ASSERT_EQ(job.steps.size(), 6u);
    EXPECT_EQ(job.steps[0].kind, StepKind::Firmware);
    EXPECT_EQ(job.steps[1].seconds, 1.5);
    // Written as a small "e" in the job and stored as a capital.
    EXPECT_EQ(job.steps[2].letter, 'E');
    EXPECT_EQ(job.steps[3].kind, StepKind::Init);
    EXPECT_EQ(job.steps[4].kind, StepKind::ChangeMode);
    EXPECT_EQ(job.steps[5].kind, StepKind::WaitReachable);
}

// A percentage is of the printers a run starts, rounded up.
TEST(JobFile, FailureBudgetAsCountOrPercentage)
{
    struct Case {
        // Pasted in as the TOML value, so a percentage carries its own quotes and a count has
        // none.
        const char* given;
        std::size_t printers;
        int limit;
    };
    // 5% of 64 is 3.2 and gives 4; 5% of 10 is 0.5 and gives 1; 1% of 201 is 2.01 and gives 3. 10%
    // of 10 is exactly 1 and must not be pushed up to 2. The plain count 2 stays 2 whatever the
    // number of printers.
    const Case cases[] = {{"2", 64, 2}, {"\"5%\"", 64, 4}, {"\"5%\"", 10, 1}, {"\"10%\"", 10, 1},
                          {"\"100%\"", 3, 3}, {"\"1%\"", 201, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const JobFile job =
            ParseJobFile(kHead + "[run]\nmax_failed = " + c.given + "\n[[step]]\ninit = true\n", "/jobs/job.toml");
        EXPECT_EQ(job.maxFailed.For(c.printers), c.limit);
    }
    // A written max_failed of 0 is refused further down, so 0 here stands for a job that sets no
    // budget.
    EXPECT_EQ(ParseJobFile(kHead + "[[step]]\ninit = true\n", "/jobs/job.toml").maxFailed.For(10), 0);
}

TEST(JobFile, RetryWaitsDoubleUpToTheirMost)
{
    const JobFile job = ParseJobFile(
        kHead + "[run]\nretry = { attempts = 7, backoff = 5, backoff_max = 60 }\n[[step]]\ninit = true\n", "/jobs/job.toml");
    ASSERT_TRUE(job.run.retry);
    EXPECT_EQ(job.run.retry->attempts, 7);
    std::vector<double> waits;
    // Seven attempts have six gaps between them, so the argument runs from 1 to 6.
    for (int tried = 1; tried < 7; ++tried)
        waits.push_back(job.run.retry->WaitAfter(tried));
    // The wait after the fifth attempt would be 80 and is cut to backoff_max, 60. These small
    // whole numbers are exact as doubles, so plain equality works.
    EXPECT_EQ(waits, (std::vector<double>{5, 10, 20, 40, 60, 60}));
    EXPECT_FALSE(ParseJobFile(kHead + "[[step]]\ninit = true\n", "/jobs/job.toml").run.retry);
}

// Every fault names the file, the line and the key.
TEST(JobFile, MalformedFilesAreRefusedNamingFileLineAndKey)
{
    struct Case {
        const char* what;
        std::string text;
        // A piece of the message, not all of it; the folder in front is checked separately.
        std::string expected;
    };
    const Case cases[] = {
        {"unknown top key", kHead + "[[step]]\ninit = true\ncolour = 3\n", "job.toml:11: step.colour: unknown key"},
        {"unknown root key", "verison = 1\n", "job.toml:1: verison: unknown key"},
        {"two actions", kHead + "[[step]]\ninit = true\nfirmware = \"fw\"\n",
         "job.toml:11: step.firmware: a step has exactly one action"},
        {"letter on init", kHead + "[[step]]\ninit = true\nletter = \"B\"\n",
         "job.toml:11: step.letter: belongs to a font step only"},
        {"no action", kHead + "[[step]]\nletter = \"B\"\n", "job.toml:9: step: has no action"},
        {"missing sha256", "version = 1\n[[file]]\nid = \"fw\"\npath = \"fw.bin\"\n",
         "job.toml:2: file.sha256: is missing"},
        {"short sha256", "version = 1\n[[file]]\nid = \"fw\"\npath = \"fw.bin\"\nsha256 = \"abc\"\n",
         "job.toml:5: file.sha256: must be a SHA-256"},
        {"wait as text", kHead + "[[step]]\nwait = \"30\"\n", "job.toml:10: step.wait: must be a number of seconds"},
        {"negative wait", kHead + "[[step]]\nwait = -1\n", "job.toml:10: step.wait: must be a number"},
        {"init false", kHead + "[[step]]\ninit = false\n", "job.toml:10: step.init: must be true"},
        {"parallel as text", kHead + "[run]\nparallel = \"8\"\n[[step]]\ninit = true\n",
         "job.toml:10: run.parallel: must be a whole number"},
        {"on_failure unknown", kHead + "[run]\non_failure = \"retry\"\n[[step]]\ninit = true\n",
         "job.toml:10: run.on_failure: must be \"continue\" or \"stop\""},
        {"max_failed and on_failure", kHead + "[run]\non_failure = \"stop\"\nmax_failed = 2\n[[step]]\ninit = true\n",
         "job.toml:11: run.max_failed: and run.on_failure are both given"},
        {"max_failed zero", kHead + "[run]\nmax_failed = 0\n[[step]]\ninit = true\n", "job.toml:10: run.max_failed: must be"},
        {"max_failed percent over", kHead + "[run]\nmax_failed = \"150%\"\n[[step]]\ninit = true\n",
         "job.toml:10: run.max_failed: must be"},
        {"max_failed text", kHead + "[run]\nmax_failed = \"two\"\n[[step]]\ninit = true\n",
         "job.toml:10: run.max_failed: must be"},
        {"retry without attempts", kHead + "[run]\nretry = { backoff = 5 }\n[[step]]\ninit = true\n",
         "job.toml:10: run.retry.attempts: is missing"},
        {"retry backoff_max below backoff",
         kHead + "[run]\nretry = { attempts = 2, backoff = 5, backoff_max = 1 }\n[[step]]\ninit = true\n",
         "job.toml:10: run.retry.backoff_max: must be at least backoff"},
        {"retry unknown key", kHead + "[run]\nretry = { attempts = 2, jitter = 1 }\n[[step]]\ninit = true\n",
         "job.toml:10: run.retry.jitter: unknown key"},
        {"unknown file id", kHead + "[[step]]\nbinary = \"nope\"\n", "job.toml:10: step.binary: \"nope\" is no [[file]] id"},
        {"duplicate printer", kHead + "[[printer]]\nname = \"a\"\nport = \"file:b\"\n[[step]]\ninit = true\n",
         "job.toml:10: printer.name: \"a\" is given twice"},
        {"printer without port", "version = 1\n[[printer]]\nname = \"a\"\n[[step]]\ninit = true\n",
         "job.toml:2: printer.port: is missing"},
        {"no printer", "version = 1\n[[step]]\ninit = true\n", "printer: the job names no printer"},
        {"printer uuid not one", "version = 1\n[[printer]]\nname = \"a\"\nport = \"tcp:10.0.0.5\"\nuuid = \"Lab\"\n[[step]]\ninit = true\n",
         "job.toml:5: printer.uuid: must be a UUID"},
        {"no step", kHead, "step: the job has no step"},
        {"version 2", "version = 2\n", "job.toml:1: version: must be 1"},
        {"no version", "name = \"x\"\n", "version: is missing"},
        {"bad letter", kHead + "[[step]]\nfont = \"F\"\nletter = \"AB\"\n", "job.toml:11: step.letter: must be one letter"},
        {"file as a table", "version = 1\n[file]\nid = \"fw\"\n", "job.toml:2: file: must be written as [[file]] tables"},
        {"not TOML", "version = = 1\n", "job.toml:1: TOML:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseJobFile(c.text, "/jobs/job.toml");
            // Reached only if nothing was thrown. It doesn't end the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const JobFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with the full path.
            EXPECT_EQ(std::string(error.what()).rfind("/jobs/job.toml", 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace quav::job
