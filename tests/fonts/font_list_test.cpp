/*
 * Checks how BuildFontList turns registry values into font rows: which values count, how they are
 * ordered, and where path and size come from. An InMemoryRegistry plays the Windows registry and a
 * temporary folder the fonts folder, with RegistryFontSource reading both. Tests fill these two,
 * build the list and compare it through Listed. The result has three outcomes that must stay
 * apart: no value when no machine font key opens, an empty list when one opens without fonts, and
 * an exception when a value is not text.
 */
#include <gtest/gtest.h>

#include <locale>

#include "fonts/font_list.h"
#include "fonts/registry_font_source.h"
#include "in_memory_registry.h"
#include "temp_dir.h"

namespace quav {
namespace {

// The source tries the paths in this order, so the second matters only when the first does not
// open.
const std::string kNtKey = RegistryFontSource::kFontKeyPaths[0];
const std::string kOldKey = RegistryFontSource::kFontKeyPaths[1];

// The part of a FontRow that tests compare at once. The path is left out and checked separately
// where it matters.
struct Listed {
    std::string name;
    std::string file;
    std::int64_t size;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Rows(const std::vector<FontRow>& rows)
{
    std::vector<Listed> listed;
    for (const auto& row : rows)
        listed.push_back({row.name, row.file, row.size});
    return listed;
}

// gtest finds this by argument lookup, so it must stay in the namespace of Listed. Without it a
// failed comparison would not show readable rows.
void PrintTo(const Listed& row, std::ostream* os)
{
    *os << "{" << row.name << ", " << row.file << ", " << row.size << "}";
}

// The source is built from the other two members, so it must be declared after them. Tests fill
// the registry after the source exists, and it still sees those values.
class FontListTest : public ::testing::Test {
protected:
    testing::TempDir fonts;
    InMemoryRegistry registry;
    RegistryFontSource source{registry, fonts.path()};
};

TEST_F(FontListTest, ListsOnlyBareTrueTypeFilesOrderedByNameIgnoringCase)
{
    // The sizes 1300, 512, 0 and 5 come back in the expected rows. The collection file is really
    // there, so leaving it out can only be due to its name, not to a missing file.
    fonts.Write("arial.ttf", std::string(1300, 'a'));
    fonts.Write("ARIALBD.TTF", std::string(512, 'b'));
    fonts.Write("bahnschrift.ttf", "");
    fonts.Write("lucida.ttf", "12345");
    fonts.Write("msgothic.ttc", "ttc");
    // Listed in the order the system keeps them, which is not the name order.
    const struct {
        const char* name;
        const char* file;
    } values[] = {
        {"Lucida TrueType Sans", "lucida.ttf"},         // "TrueType" without "(TrueType)" counts
        {"Calibri (TrueType)", "calibri.ttf"},          // recorded but missing from the folder
        {"bahnschrift (TrueType)", "bahnschrift.ttf"},  // lower-case first letter
        {"Arial Bold (TrueType)", "ARIALBD.TTF"},       // upper-case extension
        {"Arial (TrueType)", "arial.ttf"},
        {"MS Gothic & MS UI Gothic (TrueType)", "msgothic.ttc"},  // a collection
        {"Segoe UI (OpenType)", "segoeui.ttf"},                   // not named TrueType
        {"Courier TRUETYPE", "cour.ttf"},                         // the letter case of TrueType matters
        {"Full Path (TrueType)", "C:\\Fonts\\full.ttf"},
        {"Drive (TrueType)", "C:full.ttf"},
        {"Folder (TrueType)", "sub/folder.ttf"},
        {"Modern", "modern.fon"},
    };
    for (const auto& value : values)
        registry.SetString(kNtKey, value.name, value.file);

    const auto rows = BuildFontList(source, std::locale::classic());
    ASSERT_TRUE(rows);
    // With letter case counted, "bahnschrift" would come last, as lower-case letters follow
    // upper-case ones in the classic locale. Calibri has no file but keeps its row with size -1,
    // so a missing file does not hide a font.
    EXPECT_EQ(Rows(*rows), (std::vector<Listed>{
                               {"Arial (TrueType)", "arial.ttf", 1300},
                               {"Arial Bold (TrueType)", "ARIALBD.TTF", 512},
                               {"bahnschrift (TrueType)", "bahnschrift.ttf", 0},
                               {"Calibri (TrueType)", "calibri.ttf", -1},
                               {"Lucida TrueType Sans", "lucida.ttf", 5},
                           }));
    EXPECT_EQ((*rows)[0].path, fonts.path() / "arial.ttf");
    EXPECT_EQ((*rows)[3].SizeText(), "-1 Bytes");
    EXPECT_EQ((*rows)[1].SizeText(), "512 Bytes");
}

TEST_F(FontListTest, ReadsOnlyTheFirstKeyThatOpens)
{
    // Both keys hold a font, but only the first key's is listed: the second key is a fallback, not
    // an addition.
    registry.SetString(kNtKey, "First (TrueType)", "first.ttf");
    registry.SetString(kOldKey, "Second (TrueType)", "second.ttf");
    auto rows = BuildFontList(source, std::locale::classic());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].name, "First (TrueType)");

    InMemoryRegistry oldOnly;
    oldOnly.SetString(kOldKey, "Second (TrueType)", "second.ttf");
    RegistryFontSource oldSource(oldOnly, fonts.path());
    rows = BuildFontList(oldSource, std::locale::classic());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].name, "Second (TrueType)");
}

TEST_F(FontListTest, NoFontKeyCannotBeOpened)
{
    // A key exists, but not one that holds fonts. This gives no list at all, which callers can
    // tell from the empty list of an opened key.
    registry.AddKey("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    EXPECT_FALSE(BuildFontList(source, std::locale::classic()));
}

// An empty list is told with where it was looked for: the key that opened
// and the folder its files are in.
TEST_F(FontListTest, AnOpenKeyWithoutTrueTypeFontsGivesNoRowsAndSaysWhereItLooked)
{
    registry.AddKey(kNtKey);
    const auto rows = BuildFontList(source, std::locale::classic());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    // Asked after the list was built, as in the second half below, where the older key is the one
    // that opened.
    EXPECT_EQ(source.WhereLooked(),
              "the registry key HKEY_LOCAL_MACHINE" + kNtKey + " (font files in " + fonts.path().string() + ")");

    InMemoryRegistry oldOnly;
    oldOnly.AddKey(kOldKey);
    RegistryFontSource oldSource(oldOnly, fonts.path());
    ASSERT_TRUE(BuildFontList(oldSource, std::locale::classic()));
    EXPECT_EQ(oldSource.WhereLooked(),
              "the registry key HKEY_LOCAL_MACHINE" + kOldKey + " (font files in " + fonts.path().string() + ")");
}

// Fonts installed for one user: their own key, mostly with full paths, read
// after the machine's; a name both keys hold is listed once, the machine's.
TEST_F(FontListTest, AUsersFontsAreListedBesideTheMachinesWithTheirFullPaths)
{
    fonts.Write("arial.ttf", std::string(1300, 'a'));
    fonts.Write("bare.ttf", "12");
    registry.SetString(kNtKey, "Arial (TrueType)", "arial.ttf");
    // A full path in the machine's key is not listed, although the same form counts in the user's
    // key.
    registry.SetString(kNtKey, "Machine Path (TrueType)", "C:\\Fonts\\machine.ttf");

    InMemoryRegistry user;
    // The expected rows use values[0] and values[1] by position, so new entries belong after these
    // two.
    const struct {
        const char* name;
        const char* file;
    } values[] = {
        {"Mine (TrueType)", "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\Fonts\\mine.ttf"},
        {"Long (TrueType)", "\\\\?\\C:\\Users\\u\\long.TTF"},
        {"Bare (TrueType)", "bare.ttf"},                        // a bare name lies in the fonts folder
        {"Arial (TrueType)", "C:\\Users\\u\\arial.ttf"},       // the machine's wins
        {"Relative (TrueType)", "Fonts\\relative.ttf"},        // relative to nothing we know
        {"Drive Relative (TrueType)", "D:relative.ttf"},
        {"Collection (TrueType)", "C:\\Users\\u\\col.ttc"},
        {"Open (OpenType)", "C:\\Users\\u\\open.ttf"},
    };
    for (const auto& value : values)
        user.SetString(kNtKey, value.name, value.file);

    // The user's registry is an optional third argument, passed as a pointer; the fixture's own
    // source goes without it.
    RegistryFontSource both(registry, fonts.path(), &user);
    const auto rows = BuildFontList(both, std::locale::classic());
    ASSERT_TRUE(rows);
    // Four rows remain of ten values. "Bare" gets its 2 bytes from the fonts folder, and Arial's
    // 1300 shows that the machine's entry won. The two full paths name no file here, so their size
    // is -1.
    EXPECT_EQ(Rows(*rows), (std::vector<Listed>{
                               {"Arial (TrueType)", "arial.ttf", 1300},
                               {"Bare (TrueType)", "bare.ttf", 2},
                               {"Long (TrueType)", values[1].file, -1},
                               {"Mine (TrueType)", values[0].file, -1},
                           }));
    EXPECT_EQ((*rows)[0].path, fonts.path() / "arial.ttf");
    EXPECT_EQ((*rows)[1].path, fonts.path() / "bare.ttf");
    EXPECT_EQ((*rows)[3].path, std::filesystem::path(values[0].file));
    // FindFont returns a pointer into the given rows, valid only as long as they are, and null for
    // a name that is not listed.
    EXPECT_EQ(FindFont(*rows, "Mine (TrueType)"), &(*rows)[3]);
    EXPECT_EQ(FindFont(*rows, "Missing (TrueType)"), nullptr);
}

TEST_F(FontListTest, AUserKeyAloneIsNoMachineKeyAndNoUserKeyIsNoFailure)
{
    InMemoryRegistry user;
    user.SetString(kOldKey, "Mine (TrueType)", "C:\\Users\\u\\mine.ttf");
    RegistryFontSource userOnly(registry, fonts.path(), &user);
    // The user's font alone is not enough: without a machine key there is no list.
    EXPECT_FALSE(BuildFontList(userOnly, std::locale::classic()));

    registry.SetString(kNtKey, "Arial (TrueType)", "arial.ttf");
    // The same source is used again after the registry was filled, so each build reads the keys
    // anew. The machine's fonts come from the first path and the user's from the second, so each
    // registry falls back on its own.
    const auto rows = BuildFontList(userOnly, std::locale::classic());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);  // the user's key read from the second path
    EXPECT_EQ((*rows)[1].name, "Mine (TrueType)");

    // A user registry without a font key adds nothing and leaves the machine's list as it is.
    const InMemoryRegistry noFonts;
    RegistryFontSource machineOnly(registry, fonts.path(), &noFonts);
    EXPECT_EQ(BuildFontList(machineOnly, std::locale::classic())->size(), 1u);
}

TEST_F(FontListTest, AValueThatIsNotTextStopsTheListNamingIt)
{
    registry.SetString(kNtKey, "Arial (TrueType)", "arial.ttf");
    registry.SetInteger(kNtKey, "Broken (TrueType)", 7);
    // Caught by hand instead of with EXPECT_THROW because the message must name the value. One bad
    // value ends the whole list, even with the good Arial entry beside it.
    try {
        BuildFontList(source, std::locale::classic());
        FAIL() << "a non-text value was read as a font file";
    } catch (const RegistryReadError& error) {
        EXPECT_NE(std::string(error.what()).find("Broken (TrueType)"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quav
