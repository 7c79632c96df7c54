/*
 * Tests how UTF-8 text becomes code page bytes, and how font values in the registry become a list
 * and then a print stream. The font tests share one path: a source reads name and file pairs from
 * registry keys, BuildFontList turns them into rows with sizes, and FindFont or the quav program
 * picks a row by name. ScratchKeys writes the values these tests need, and its objects must stay
 * alive until the last read, including reads by child processes, because their destructors take
 * keys away again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "fonts/code_page.h"
#include "fonts/font_list.h"
#include "fonts/registry_font_source.h"
#include "registry/win32/win32_registry.h"
#include "child_process.h"
#include "config_folder.h"
#include "scratch_registry.h"
#include "temp_dir.h"
#include "text/utf8_path.h"

namespace quav {
namespace {

TEST(WineCodePages, UnconvertibleNamesAreRefused)
{
    const struct {
        std::string text;
        std::string page;
        std::string bytes;
        std::string failure;
        // A byte offset into the UTF-8 text, not a character count: in the row with "Song " it is
        // 5, where the three-byte character starts.
        std::size_t failedAt;
    } cases[] = {
        {"Caf\xC3\xA9", "WINDOWS-1252", "Caf\xE9", "", 0},
        {"\xE2\x82\xAC 5", "windows-1252", "\x80 5", "", 0},
        {"\xC3\xA9", "ISO-8859-1", "\xE9", "", 0},
        {"\xC3\xA9", "CP850", "\x82", "", 0},
        {"Song \xE4\xB8\xAD", "WINDOWS-1252", "", "unmappable", 5},
        // No best fit: a macron A is not quietly sent as a plain A.
        {"x\xC4\x80", "WINDOWS-1252", "", "unmappable", 1},
        {"\xE4\xB8\xAD", "SHIFT_JIS", "\x92\x86", "", 0},
        {"\xE4\xB8\xAD", "UTF-8", "\xE4\xB8\xAD", "", 0},
        {"abc", "KLINGON-1", "", "unknown", 0},
    };
    for (const auto& c : cases) {
        const CodePageText converted = ConvertUtf8ToCodePage(c.text, c.page);
        EXPECT_EQ(converted.failure, c.failure) << c.page << " " << c.text;
        EXPECT_EQ(converted.bytes, c.bytes) << c.page << " " << c.text;
        // The offset is compared for unmappable text only; with an unknown page there is no
        // character to point at, so that row's 0 is just a filler.
        if (c.failure == "unmappable") {
            EXPECT_EQ(converted.failedAt, c.failedAt) << c.text;
        }
    }
}

TEST(WineFonts, SystemFontsAreInTheWindowsFontsFolder)
{
    auto source = MakeSystemFontSource();
    ASSERT_TRUE(source->Open());
    const std::vector<FontValue> values = source->Values();
    ASSERT_FALSE(values.empty());  // Wine lists the host's fonts here

    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // The value passed in is made up, so the path has to come from the bare file name joined to
    // the Fonts folder, not from a lookup of an installed font.
    EXPECT_EQ(source->PathOf({"X (TrueType)", "x.ttf"}), std::filesystem::path(windows) / "Fonts" / "x.ttf");
}

// The fonts key read through the registry, here a private copy of it.
TEST(WineFonts, FontKeyListsTrueTypeFilesAndNamesAWrongValue)
{
    // ScratchKeys passes paths to Windows relative to its root key, so the first character of the
    // constant is skipped.
    const std::string key = RegistryFontSource::kFontKeyPaths[0] + 1;
    ScratchKeys keys(HKEY_CURRENT_USER);
    keys.Text(key, "Zeta (TrueType)", "zeta.ttf");
    keys.Text(key, "alpha (TrueType)", "ALPHA.TTF");
    keys.Text(key, "Collection (TrueType)", "col.ttc");
    keys.Text(key, "Elsewhere (TrueType)", "C:\\fonts\\else.ttf");
    // Of these five values two become rows: the .ttc collection, the full path and the OpenType
    // name are expected to be left out.
    keys.Text(key, "Open (OpenType)", "open.ttf");

    const testing::TempDir fonts;
    fonts.Write("zeta.ttf", std::string(1300, 'z'));
    // The source is given the current user's hive and the temporary folder, so neither the
    // machine's fonts key nor its Fonts folder affects the row count.
    const Win32Registry registry(Win32Registry::Hive::CurrentUser);
    RegistryFontSource source(registry, fonts.path());
    const auto rows = BuildFontList(source, std::locale::classic());
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    // The order ignores letter case: by plain byte values 'Z' (0x5A) would come before 'a' (0x61).
    EXPECT_EQ((*rows)[0].name, "alpha (TrueType)");
    // ALPHA.TTF was never written to the folder. A missing file keeps its row and reports -1 as
    // its size.
    EXPECT_EQ((*rows)[0].size, -1);
    EXPECT_EQ((*rows)[1].name, "Zeta (TrueType)");
    EXPECT_EQ((*rows)[1].SizeText(), "1300 Bytes");

    // The same source object is read a second time, so it has to see a value added after the first
    // list was built.
    const DWORD number = 7;
    keys.Set(key, "Broken (TrueType)", REG_DWORD, &number, sizeof number);
    try {
        BuildFontList(source, std::locale::classic());
        ADD_FAILURE() << "a value that is not text was read";
    } catch (const RegistryReadError& error) {
        EXPECT_NE(std::string(error.what()).find("'Broken (TrueType)'"), std::string::npos) << error.what();
    }
}

// A font installed for this user alone, as Windows 10 and later do by default:
// its value in the user's fonts key gives the file's full path. It is listed
// beside the machine's fonts, and quav finds it by its name in any letter case.
TEST(WineFonts, AFontInstalledForOneUserIsListedAndSent)
{
    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");
    // Both the folder and the file name hold non-ASCII letters, so the path must survive each
    // change between UTF-8 and wide text, in the registry as well as on the command's output.
    const std::string fontFile =
        Utf8Path(dir.path() / PathFromUtf8("Sch\xC3\xB6n") / PathFromUtf8("m\xC3\xADne.ttf"));
    std::filesystem::create_directories(PathFromUtf8(fontFile).parent_path());
    // The temporary stream closes at the end of this statement, so all 777 bytes are on disk
    // before anything measures the file.
    std::ofstream(PathFromUtf8(fontFile), std::ios::binary) << std::string(777, 'f');

    // The host decides how many fonts exist, so they are counted before the test adds its own.
    auto before = MakeSystemFontSource();
    const auto beforeRows = BuildFontList(*before, std::locale::classic());
    ASSERT_TRUE(beforeRows.has_value());

    // A font of the machine's, and the same name in the user's key in other
    // letters: the machine's wins.
    const std::string key = RegistryFontSource::kFontKeyPaths[0] + 1;
    // ScratchKeys removes only keys it had to create. The machine's fonts key normally exists
    // already, so the value in it needs its own removal. This guard stands before the write, so a
    // failed assertion further down still cleans up.
    struct MachineValue {
        std::wstring key;
        ~MachineValue() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Quav Machine (TrueType)"); }
    } machineValue{ScratchKeys::Wide(key)};
    ScratchKeys machine(HKEY_LOCAL_MACHINE);
    machine.Text(key, "Quav Machine (TrueType)", "quavmachine.ttf");
    ScratchKeys user(HKEY_CURRENT_USER);
    user.Text(key, "Mine Only (TrueType)", fontFile);
    user.Text(key, "QUAV MACHINE (TRUETYPE)", fontFile);

    auto both = MakeSystemFontSource();
    const auto rows = BuildFontList(*both, std::locale::classic());
    ASSERT_TRUE(rows.has_value());
    // Three values were added, but two names differ only in letter case and merge into one row,
    // hence 2 and not 3.
    EXPECT_EQ(rows->size(), beforeRows->size() + 2);
    const FontRow* mine = FindFont(*rows, "mine only (truetype)");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->name, "Mine Only (TrueType)");
    EXPECT_EQ(mine->file, fontFile);
    EXPECT_EQ(mine->size, 777);
    const FontRow* machineRow = FindFont(*rows, "QUAV MACHINE (TRUETYPE)");
    ASSERT_NE(machineRow, nullptr);
    EXPECT_EQ(machineRow->name, "Quav Machine (TrueType)");
    EXPECT_EQ(machineRow->file, "quavmachine.ttf");

    const auto listed = testing::RunToEnd({QUAV_BIN, "fonts"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The two spaces after the name show that it ends there and the next column follows.
    EXPECT_NE(listed.out.find("Mine Only (TrueType)  "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(fontFile), std::string::npos) << listed.out;

    const std::string sent = Utf8Path(dir.path() / "sent.bin");
    const auto font = testing::RunToEnd({QUAV_BIN, "-q", "-p", "file:" + sent, "font", "MINE ONLY (TRUETYPE)"});
    ASSERT_EQ(font.exitCode, 0) << font.err;
    // The 777 in the expected header is the size of the font file written above.
    const std::string stream = testing::ReadWholeFile(PathFromUtf8(sent));
    // The name as listed goes to the printer, not as it was typed.
    EXPECT_NE(stream.find("~H,TTF,AMine Only (TrueType),777"), std::string::npos) << stream.substr(0, 80);
    EXPECT_NE(stream.find(std::string(777, 'f')), std::string::npos);
}

}  // namespace
}  // namespace quav
