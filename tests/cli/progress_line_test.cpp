#include <gtest/gtest.h>

#include "cli/progress_line.h"

namespace quav::cli {
namespace {

TEST(ProgressLine, RateAndTimeLeftAtEveryStageOfASend)
{
    const struct {
        std::uint64_t bytes;
        std::uint64_t total;
        double elapsed;
        const char* numbers;
    } cases[] = {
        {0, 70000, 0.0, "  0%  0/70000 bytes  0 B/s  --:-- left"},
        // The first moments give no rate: it would be wild.
        {7000, 70000, 0.01, " 10%  7000/70000 bytes  0 B/s  --:-- left"},
        {35000, 70000, 1.0, " 50%  35000/70000 bytes  34.2 KiB/s  0:01 left"},
        {1024 * 1024, 3 * 1024 * 1024, 0.5, " 33%  1048576/3145728 bytes  2.0 MiB/s  0:01 left"},
        {100, 1000000, 10.0, "  0%  100/1000000 bytes  10 B/s  27:46:30 left"},
        // A fast send ends with its rate over the whole send, not none.
        {70000, 70000, 0.002, "100%  70000/70000 bytes  33.4 MiB/s  0:00 left"},
        {70000, 70000, 7.0, "100%  70000/70000 bytes  9.8 KiB/s  0:00 left"},
        {0, 0, 0.5, "  0%  0/0 bytes  0 B/s  --:-- left"},
    };
    for (const auto& c : cases) {
        const std::string line = ProgressLineText(c.bytes, c.total, c.elapsed);
        EXPECT_EQ(line.substr(line.find("] ") + 2), c.numbers) << line;
    }
    EXPECT_EQ(ProgressLineText(35000, 70000, 1.0).substr(0, 23), "[##########          ] ");
    EXPECT_EQ(ProgressLineText(80000, 70000, 1.0).substr(0, 23), "[####################] ");
    EXPECT_LE(ProgressLineText(99999999, 99999999, 1.0).size(), 79u);
}

}  // namespace
}  // namespace quav::cli
