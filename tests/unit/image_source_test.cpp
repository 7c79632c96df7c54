/*
 * Checks that an image read in pieces comes back byte for byte, and that a file altered after
 * opening is reported instead of passing as complete. Both tests write a temporary file, open it,
 * call Next until the size found at opening is reached, and finish with EndsHere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "download/image_source.h"
#include "temp_dir.h"

namespace quav {
namespace {

// The file changes between opening and sending: the bytes the printer was
// promised are never made up or dropped.
TEST(ImageSource, AFileThatChangesWhileSentIsCaught)
{
    struct Case {
        const char* name;
        std::uintmax_t resizeTo;  // 0: rewritten in place at the same size
        const char* error;
    };
    const Case cases[] = {
        {"shrinks", 1000, "got shorter while it was being sent (it held 300000 bytes"},
        {"grows", 300001, "grew while it was being sent (it held 300000 bytes"},
        {"is rewritten in place", 0, "changed while it was being sent (it held 300000 bytes"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::string path = dir.Write("image.bin", std::string(300000, 'x'));
        ImageSource image;
        ASSERT_TRUE(image.Open(path)) << image.error();
        EXPECT_EQ(image.size(), 300000u);
        ASSERT_EQ(image.Next(512).size(), 512u);
        if (c.resizeTo != 0) {
            std::filesystem::resize_file(path, c.resizeTo);
        } else {
            std::fstream rewrite(path, std::ios::in | std::ios::out | std::ios::binary);
            // Offset 299000 lies far past the 512 bytes already read, and three bytes written
            // there leave the size at 300000, so the size gives no hint of the change.
            rewrite.seekp(299000);
            rewrite << "new";
        }
        std::uint64_t got = 512;
        while (got < image.size()) {
            const auto bytes = image.Next(512);
            // An empty piece ends the loop; without this check, got would stay below the size and
            // the loop would never finish.
            if (bytes.empty())
                break;
            got += bytes.size();
        }
        // A full count is not enough, since a file that grew still yields its first 300000 bytes;
        // EndsHere is then what has to refuse. After a short count it is not called.
        const bool clean = got == image.size() && image.EndsHere();
        EXPECT_FALSE(clean) << c.name;
        EXPECT_NE(image.error().find(path + ": it " + c.error), std::string::npos) << image.error();
    }
}

TEST(ImageSource, ReadsInPiecesWhatTheFileHolds)
{
    testing::TempDir dir;
    std::string content(700000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13);
    const std::string path = dir.Write("image.bin", content);
    ImageSource image;
    ASSERT_TRUE(image.Open(path));
    std::string read;
    // The single bytes shift what follows: the 511-byte reads start at offsets 3, 514 and 1025, so
    // pieces do not line up with round block sizes.
    for (std::size_t piece : {1u, 511u, 512u, 2048u})
        for (int i = 0; i < 3; ++i) {
            const auto bytes = image.Next(piece);
            read.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    while (read.size() < content.size()) {
        const auto bytes = image.Next(1024);
        ASSERT_FALSE(bytes.empty()) << image.error();
        read.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_TRUE(image.EndsHere()) << image.error();
    // Comparing inside EXPECT_TRUE keeps 700000 bytes of binary out of a failure message.
    EXPECT_TRUE(read == content);
}

}  // namespace
}  // namespace quav
