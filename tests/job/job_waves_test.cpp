/*
 * Checks how [[wave]] tables in a job file are parsed and how the printers of a run are then
 * divided among them. Each case appends its wave text to one shared job of three printers and a
 * step, so a wave may name a, b or c. The split cases go through ParseJobFile and SplitIntoWaves
 * and compare printer names; the refusal cases stop at the parse and search the error's text for
 * the place and key.
 */
#include <gtest/gtest.h>

#include "job/job_file.h"
#include "job/job_waves.h"

namespace quav::job {
namespace {

const std::string kPrinters = "version = 1\n"                                       // 1
                              "[[printer]]\nname = \"a\"\nport = \"file:a\"\n"      // 2-4
                              "[[printer]]\nname = \"b\"\nport = \"file:b\"\n"      // 5-7
                              "[[printer]]\nname = \"c\"\nport = \"file:c\"\n"      // 8-10
                              "[[step]]\ninit = true\n";                            // 11-12

// The names each wave gets, wave by wave.
std::vector<std::vector<std::string>> Split(const std::string& waves, const std::vector<std::string>& names)
{
    const JobFile job = ParseJobFile(kPrinters + waves, "/jobs/job.toml");
    std::vector<std::vector<std::string>> split;
    for (const RunWave& wave : SplitIntoWaves(job.waves, names)) {
        // Added before the members are read, so that a wave without any still shows, as {} does in
        // the last case.
        split.emplace_back();
        // Members are positions in the names passed in, not in the job's printer list: for a run
        // of b and c, position 0 is b.
        for (const std::size_t member : wave.members)
            split.back().push_back(names[member]);
    }
    return split;
}

using Waves = std::vector<std::vector<std::string>>;

TEST(JobWaves, SplitsInOrderAndTheRestFormTheLast)
{
    struct Case {
        const char* what;
        std::string waves;
        std::vector<std::string> names;  // the printers the run starts
        Waves expected;
    };
    // A name in a list is held back from the counts, even those of earlier waves: with 1 and then
    // ["a"], the count passes over a and takes b, a follows, and c is left for the last wave. A
    // percentage is of the names passed in, so 50% of b and c is one printer.
    const Case cases[] = {
        {"no waves: one of all", "", {"a", "b", "c"}, {{"a", "b", "c"}}},
        {"a canary, then the rest", "[[wave]]\nprinters = 1\n", {"a", "b", "c"}, {{"a"}, {"b", "c"}}},
        // 34% of 3 is 1.02 printers: rounded up, two.
        {"a percentage rounded up", "[[wave]]\nprinters = \"34%\"\n", {"a", "b", "c"}, {{"a", "b"}, {"c"}}},
        {"of the printers the run starts", "[[wave]]\nprinters = \"50%\"\n", {"b", "c"}, {{"b"}, {"c"}}},
        {"counts skip the printers a list names",
         "[[wave]]\nprinters = 1\n[[wave]]\nprinters = [\"a\"]\n", {"a", "b", "c"}, {{"b"}, {"a"}, {"c"}}},
        {"every printer named: no last wave",
         "[[wave]]\nprinters = [\"c\"]\n[[wave]]\nprinters = [\"b\", \"a\"]\n", {"a", "b", "c"}, {{"c"}, {"a", "b"}}},
        {"a name left out by --only is not run", "[[wave]]\nprinters = [\"a\", \"b\"]\n", {"b", "c"}, {{"b"}, {"c"}}},
        {"a count beyond the printers", "[[wave]]\nprinters = 5\n[[wave]]\nprinters = 1\n", {"a", "b", "c"},
         {{"a", "b", "c"}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Split(c.waves, c.names), c.expected);
    }
}

TEST(JobWaves, PauseIsSecondsOrAsk)
{
    const JobFile job =
        ParseJobFile(kPrinters + "[[wave]]\nprinters = 1\npause = 2.5\n[[wave]]\nprinters = 1\npause = \"ask\"\n", "j.toml");
    ASSERT_EQ(job.waves.size(), 2u);
    EXPECT_EQ(job.waves[0].pause, 2.5);
    EXPECT_FALSE(job.waves[0].ask);
    EXPECT_TRUE(job.waves[1].ask);
}

TEST(JobWaves, BadWavesAreRefusedNamingLineAndKey)
{
    struct Case {
        const char* what;
        std::string waves;
        std::string expected;
    };
    const Case cases[] = {
        {"no printers", "[[wave]]\npause = 3\n", "job.toml:13: wave.printers: is missing"},
        {"zero", "[[wave]]\nprinters = 0\n", "job.toml:14: wave.printers: must be a count"},
        {"percent over", "[[wave]]\nprinters = \"101%\"\n", "job.toml:14: wave.printers: must be"},
        {"empty list", "[[wave]]\nprinters = []\n", "job.toml:14: wave.printers: must be"},
        {"unknown name", "[[wave]]\nprinters = [\"a\", \"z\"]\n",
         "job.toml:14: wave.printers: \"z\" is no printer of this job"},
        {"a name in two waves", "[[wave]]\nprinters = [\"a\"]\n[[wave]]\nprinters = [\"b\", \"a\"]\n",
         "job.toml:16: wave.printers: \"a\" is named by two waves"},
        {"pause word", "[[wave]]\nprinters = 1\npause = \"later\"\n", "job.toml:15: wave.pause: must be a number of seconds or \"ask\""},
        {"pause zero", "[[wave]]\nprinters = 1\npause = 0\n", "job.toml:15: wave.pause: must be a number of seconds"},
        {"unknown key", "[[wave]]\nprinters = 1\nsize = 2\n", "job.toml:15: wave.size: unknown key"},
        {"not tables", "[wave]\nprinters = 1\n", "wave: must be written as [[wave]] tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseJobFile(kPrinters + c.waves, "/jobs/job.toml");
            ADD_FAILURE() << "accepted";
        } catch (const JobFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace quav::job
