/*
 * Runs the fontconfig font source on a small folder of fonts and checks which files it lists,
 * under which names and with which sizes. The suite's setup fills the folder and points fontconfig
 * at it through the environment, so it has to finish before a source is opened. Files with
 * misleading extensions, a duplicate and a broken file are there to be left out. The naming rule
 * has a table test of its own that needs no files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fonts/font_file_kind.h"
#include "fonts/font_list.h"
#include "fonts/linux/fontconfig_font_source.h"
#include "temp_dir.h"

namespace quav {
namespace {

const std::filesystem::path kSystemFonts = "/usr/share/fonts/truetype";

// A private font set: fontconfig sees only these files, whatever the machine has.
class FontconfigSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new testing::TempDir;
        const auto dir = folder_->path() / "fonts";
        std::filesystem::create_directories(dir / "sub");
        // copy_file throws when its source is missing, so the machine needs the dejavu,
        // liberation, wqy and inconsolata fonts installed under kSystemFonts.
        const auto copy = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
            std::filesystem::copy_file(kSystemFonts / from, dir / to);
        };
        copy("dejavu/DejaVuSans.ttf", "DejaVuSans.ttf");
        copy("dejavu/DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf");
        copy("liberation/LiberationSerif-Regular.ttf", "LiberationSerif-Regular.ttf");
        copy("wqy/wqy-microhei.ttc", "wqy-microhei.ttc");
        copy("wqy/wqy-microhei.ttc", "collection-in-disguise.ttf");
        copy("inconsolata/Inconsolata.otf", "Inconsolata.otf");
        copy("inconsolata/Inconsolata.otf", "cff-in-disguise.ttf");
        copy("dejavu/DejaVuSans.ttf", "sub/DejaVuSans-copy.ttf");  // the same font twice
        static const char kBroken[] = "\x00\x01\x00\x00 not really a font";
        // The bytes begin with a NUL, so the length is passed: built from the pointer alone, the
        // string would be empty. The - 1 leaves out the literal's closing NUL.
        folder_->Write("fonts/broken.ttf", std::string(kBroken, sizeof kBroken - 1));
        // The cache is kept in the temporary folder too, apart from the user's own fontconfig
        // cache.
        folder_->Write("fonts.conf", "<fontconfig><dir>" + dir.string() + "</dir><cachedir>" +
                                         (folder_->path() / "cache").string() + "</cachedir></fontconfig>");
        setenv("FONTCONFIG_FILE", (folder_->path() / "fonts.conf").c_str(), 1);
        fontDir_ = dir;
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Static because SetUpTestSuite is: one folder serves all the tests of the suite, which only
    // read it.
    static testing::TempDir* folder_;
    static std::filesystem::path fontDir_;
};

testing::TempDir* FontconfigSourceTest::folder_ = nullptr;
std::filesystem::path FontconfigSourceTest::fontDir_;

TEST_F(FontconfigSourceTest, ListsEachTrueTypeFileOnceUnderItsWindowsName)
{
    FontconfigFontSource source;
    ASSERT_TRUE(source.Open());
    const auto values = source.Values();
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& value : values)
        listed.emplace_back(value.name, value.file);
    // Nine files give three entries: the collections, the CFF fonts, the second DejaVu Sans and
    // the broken file drop out. Bold comes first, as it does by file name, where '-' sorts before
    // '.'.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf"},
                          {"DejaVu Sans (TrueType)", "DejaVuSans.ttf"},
                          {"Liberation Serif (TrueType)", "LiberationSerif-Regular.ttf"},
                      }));
    EXPECT_EQ(source.PathOf(values[1]), fontDir_ / "DejaVuSans.ttf");
}

TEST_F(FontconfigSourceTest, BuildsRowsWithTheRealFileSizes)
{
    auto source = MakeSystemFontSource();
    const auto rows = BuildFontList(*source, std::locale::classic());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    // Rows are in the order of the shown names, so the plain face now leads: '(' sorts before 'B'.
    EXPECT_EQ((*rows)[0].name, "DejaVu Sans (TrueType)");
    EXPECT_EQ((*rows)[1].name, "DejaVu Sans Bold (TrueType)");
    EXPECT_EQ((*rows)[2].name, "Liberation Serif (TrueType)");
    for (const auto& row : *rows) {
        EXPECT_EQ(row.size, static_cast<std::int64_t>(std::filesystem::file_size(row.path))) << row.name;
        // The copy in sub holds the same font, so the folder tells which of the two was listed.
        EXPECT_EQ(row.path.parent_path(), fontDir_);
    }
}

TEST_F(FontconfigSourceTest, TellsFontFilesApartByContent)
{
    EXPECT_EQ(SniffFontFile(fontDir_ / "DejaVuSans.ttf"), FontFileKind::TrueType);
    EXPECT_EQ(SniffFontFile(fontDir_ / "collection-in-disguise.ttf"), FontFileKind::Collection);
    EXPECT_EQ(SniffFontFile(fontDir_ / "cff-in-disguise.ttf"), FontFileKind::Cff);
    // A file that is not there is Other, not an exception.
    EXPECT_EQ(SniffFontFile(fontDir_ / "missing.ttf"), FontFileKind::Other);
}

// Without a full name, family and style are joined, and "Regular" and "Book" are left out. Without
// a family the result is empty: "Bold" alone makes no name.
TEST(FontKeyValueName, FollowsTheWindowsNaming)
{
    const struct {
        const char* fullName;
        const char* family;
        const char* style;
        const char* expected;
    } cases[] = {
        {"DejaVu Sans Bold", "DejaVu Sans", "Bold", "DejaVu Sans Bold (TrueType)"},
        {"", "Foo", "Regular", "Foo (TrueType)"},
        {"", "Foo", "Book", "Foo (TrueType)"},
        {"", "Foo", "Bold Italic", "Foo Bold Italic (TrueType)"},
        {"", "Foo", "", "Foo (TrueType)"},
        {"", "", "Bold", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontKeyValueName(c.fullName, c.family, c.style), c.expected) << c.family << "/" << c.style;
}

}  // namespace
}  // namespace quav
