#include <gtest/gtest.h>

#include "child_process.h"
#include "config_folder.h"
#include "temp_dir.h"
#include "wine_setup.h"

namespace quav {
namespace {

using testing::RunToEnd;

// quav itself sends a firmware image to LPT1, which Wine maps to a file: the
// file must hold the stream of a dry run byte for byte, and the two traces
// must show the same writes.
TEST(WineParallelPort, FirmwareReachesLpt1ByteExactWithTheSameWrites)
{
    const std::string lpt = WineSetupPath("QUAV_WINE_LPT1_FILE");
    if (lpt.empty())
        GTEST_SKIP() << "LPT1 is not mapped to a file in this Wine prefix (scripts/test-windows.sh does it)";
    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");
    std::string image(1300, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    image[5] = '\x1a';  // the end of a text stream, to a careless reader
    const std::string firmware = dir.Write("fw.bin", image);
    Truncate(lpt);

    const auto sent =
        RunToEnd({QUAV_BIN, "-q", "-p", "LPT1", "--trace", (dir / "lpt.trace").string(), "firmware", firmware});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const auto dry = RunToEnd({QUAV_BIN, "-q", "-p", "file:" + (dir / "dry.bin").string(), "--trace",
                               (dir / "dry.trace").string(), "firmware", firmware});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;

    const std::string expected = ReadAll(dir / "dry.bin");
    ASSERT_GT(expected.size(), image.size());
    EXPECT_EQ(ReadAll(lpt), expected);
    EXPECT_EQ(ReadAll(dir / "lpt.trace"), ReadAll(dir / "dry.trace"));
}

}  // namespace
}  // namespace quav
