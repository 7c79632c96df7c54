/*
 * Runs the font commands as real processes and checks what they print, what they send and what the
 * test printer makes of it. FONTCONFIG_FILE selects the fonts the program sees: FontCliTest sets
 * it once for a shared folder of two copied fonts, while OwnFontFolder sets it for a single test
 * and puts the former value back. Both pass an explicit --config with an empty settings file, so
 * the user's settings do not matter. Sends go to a file in a scratch folder, which is then
 * compared with the expected command and font bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "json_lines.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::RunToEnd;

// The tests need this font and Liberation Serif at these paths; copy_file throws if one is absent.
const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The command line and the test printer as processes, over a private font set
// of two fonts.
class FontCliTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The font cache is placed in the temporary
    // folder too, and the variable is set before any child process starts, so that the children
    // can inherit it.
    static void SetUpTestSuite()
    {
        folder_ = new testing::TempDir;
        const auto dir = folder_->path() / "fonts";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(kDejaVuSans, dir / "DejaVuSans.ttf");
        std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
                                   dir / "LiberationSerif-Regular.ttf");
        folder_->Write("fonts.conf", "<fontconfig><dir>" + dir.string() + "</dir><cachedir>" +
                                         (folder_->path() / "cache").string() + "</cachedir></fontconfig>");
        folder_->Write("settings.toml", "");
        setenv("FONTCONFIG_FILE", (folder_->path() / "fonts.conf").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Puts the program and its settings option before the given arguments. args is taken by value,
    // so the caller's list is not changed.
    static std::vector<std::string> Quav(std::vector<std::string> args)
    {
        args.insert(args.begin(), {QUAV_CLI, "--config", (folder_->path() / "settings.toml").string()});
        return args;
    }

    // gtest builds a new fixture object for each test, so scratch starts empty each time, while
    // the static folder_ is shared by the suite.
    testing::TempDir scratch;
    static testing::TempDir* folder_;
};

testing::TempDir* FontCliTest::folder_ = nullptr;

TEST_F(FontCliTest, ListsTheFonts)
{
    const auto json = RunToEnd(Quav({"--json", "fonts"}));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Sizes are taken from the system's files, so the test holds for whichever release of the
    // fonts is installed.
    const auto size = std::filesystem::file_size(kDejaVuSans);
    // The json type reads a list of string-keyed pairs as an object and the outer list as an
    // array. Comparing the whole array also catches an extra line or a changed order.
    const nlohmann::json expected = {
        {{"name", "DejaVu Sans (TrueType)"}, {"file", "DejaVuSans.ttf"}, {"size", size}},
        {{"name", "Liberation Serif (TrueType)"},
         {"file", "LiberationSerif-Regular.ttf"},
         {"size", std::filesystem::file_size("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf")}},
        {{"result", "ok"}, {"exit_code", 0}},
    };
    EXPECT_EQ(nlohmann::json(testing::JsonLines(json.out)), expected) << json.out;

    const auto text = RunToEnd(Quav({"fonts"}));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string firstLine = text.out.substr(0, text.out.find('\n'));
    // Each column is as wide as its longest entry plus two spaces. The longest name and the
    // longest file name are both 27 characters, so 22 characters of name are followed by 7 spaces
    // and 14 of file name by 15.
    EXPECT_EQ(firstLine,
              "DejaVu Sans (TrueType)       DejaVuSans.ttf               " + std::to_string(size) + " Bytes");
}

TEST_F(FontCliTest, SendsTheFontUnderItsLetterAsThePrinterExpects)
{
    const auto out = scratch.path() / "out.bin";
    const auto trace = scratch.path() / "trace.txt";
    const auto run = RunToEnd(Quav({"--port", "file:" + out.string(), "--trace", trace.string(), "font",
                                    "DejaVu Sans (TrueType)", "--letter", "E"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string font = testing::ReadWholeFile(kDejaVuSans);
    // The command carries the letter, the listed name and the font's size in bytes. The font
    // follows directly after the CR.
    const std::string command = "\r\n~H,TTF,EDejaVu Sans (TrueType)," + std::to_string(font.size()) + "\r";
    EXPECT_EQ(testing::ReadWholeFile(out), command + font);

    // The printer simulator reads the same bytes back, which checks the announced size against
    // what really follows.
    const auto printer = RunToEnd({QUAV_PRINTER_SIM, "--json", out.string()});
    ASSERT_EQ(printer.exitCode, 0) << printer.err;
    const auto items = testing::JsonLines(printer.out);
    ASSERT_EQ(items.size(), 1u) << printer.out;
    EXPECT_EQ(items[0]["kind"], "font");
    EXPECT_EQ(items[0]["letter"], "E");
    EXPECT_EQ(items[0]["name"], "DejaVu Sans (TrueType)");
    EXPECT_EQ(items[0]["size"], font.size());
    EXPECT_EQ(items[0]["ok"], true);

    // The pause, the command a byte per write, whole packages in one write each,
    // then the tail a byte per write.
    std::istringstream lines(testing::ReadWholeFile(trace));
    std::vector<std::string> writes;
    // "write " and "pause " are both six characters, so the search for a space begins at the
    // number: "write 512 ..." is cut to "write 512". A line with no further space is kept whole.
    for (std::string line; std::getline(lines, line);)
        writes.push_back(line.substr(0, line.find(' ', 6)));
    // A font of 1300 bytes, for example, would give 2 packages of 512 and a tail of 276 single
    // bytes.
    const std::size_t packages = font.size() / 512;
    const std::size_t tail = font.size() % 512;
    // The extra 1 is the pause. This must be an ASSERT, as the loops below index writes by these
    // counts.
    ASSERT_EQ(writes.size(), 1 + command.size() + packages + tail);
    EXPECT_EQ(writes[0], "pause 50");
    for (std::size_t i = 0; i < command.size(); ++i)
        ASSERT_EQ(writes[1 + i], "write 1") << i;
    for (std::size_t i = 0; i < packages; ++i)
        ASSERT_EQ(writes[1 + command.size() + i], "write 512") << i;
    for (std::size_t i = 0; i < tail; ++i)
        ASSERT_EQ(writes[1 + command.size() + packages + i], "write 1") << i;
}

TEST_F(FontCliTest, TheLetterDefaultsToAAndIsSentUpperCase)
{
    const auto out = scratch.path() / "out.bin";
    auto run = RunToEnd(Quav({"--port", "file:" + out.string(), "font", "Liberation Serif (TrueType)"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(testing::ReadWholeFile(out).rfind("\r\n~H,TTF,ALiberation Serif (TrueType),", 0), 0u);

    run = RunToEnd(Quav({"--port", "file:" + out.string(), "font", "Liberation Serif (TrueType)", "-l", "z"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Found at position 0 although the same file already held the first send, so the second send
    // replaced it.
    EXPECT_EQ(testing::ReadWholeFile(out).rfind("\r\n~H,TTF,ZLiberation Serif (TrueType),", 0), 0u);
}

TEST_F(FontCliTest, RefusesBeforeAnythingIsSent)
{
    const auto out = scratch.path() / "out.bin";
    const auto port = "file:" + out.string();

    // The name must be given as listed; without "(TrueType)" it matches nothing.
    const auto unknown = RunToEnd(Quav({"--port", port, "font", "DejaVu Sans"}));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("\"DejaVu Sans\" is not an installed TrueType font"), std::string::npos) << unknown.err;

    // A digit, two letters, the character just before A in ASCII, and nothing at all. These are
    // usage errors with exit code 2, unlike the unknown font, which gives 1.
    for (const char* letter : {"5", "AB", "@", ""}) {
        const auto bad = RunToEnd(Quav({"--port", port, "font", "DejaVu Sans (TrueType)", "--letter", letter}));
        EXPECT_EQ(bad.exitCode, 2) << letter;
        EXPECT_NE(bad.err.find("font letter"), std::string::npos) << bad.err;
    }

    const auto settings = scratch.Write("settings.toml", "font_name_encoding = \"NO-SUCH-CODE-PAGE\"\n");
    // Built without Quav(), which would name the shared empty settings file.
    const auto encoding = RunToEnd({QUAV_CLI, "--config", settings, "--port", port, "font", "DejaVu Sans (TrueType)"});
    EXPECT_EQ(encoding.exitCode, 1);
    EXPECT_NE(encoding.err.find("NO-SUCH-CODE-PAGE"), std::string::npos) << encoding.err;

    // Every run above names this port, so one check covers them all.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A font folder of its own for one test: FONTCONFIG_FILE points at it while
// the test runs.
class OwnFontFolder {
public:
    OwnFontFolder()
    {
        std::filesystem::create_directories(fonts());
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        previous_ = std::getenv("FONTCONFIG_FILE") ? std::getenv("FONTCONFIG_FILE") : "";
        const auto config = dir_.Write("fonts.conf", "<fontconfig><dir>" + fonts().string() + "</dir><cachedir>" +
                                                         (dir_ / "cache").string() + "</cachedir></fontconfig>");
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        settings_ = dir_.Write("settings.toml", "");
    }
    // The body runs before the members are destroyed, so the variable stops pointing into dir_
    // before that folder goes.
    ~OwnFontFolder() { setenv("FONTCONFIG_FILE", previous_.c_str(), 1); }
    std::filesystem::path fonts() const { return dir_ / "fonts"; }
    testing::Finished Quav(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv{QUAV_CLI, "--config", settings_};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunToEnd(argv);
    }

private:
    testing::TempDir dir_;
    std::string previous_;
    std::string settings_;
};

// No font at all is no failure, but the user learns where fonts were looked for.
TEST(FontListing, AnEmptyListSaysWhereFontsWereLookedFor)
{
    const OwnFontFolder folder;
    const auto text = folder.Quav({"fonts"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "");
    // The note goes to standard error, so a script reading the list gets empty output. With --json
    // it is an event line on standard output instead, ahead of the result.
    EXPECT_EQ(text.err, "quav: note: no TrueType fonts are installed; looked in fontconfig's font folder " +
                            folder.fonts().string() + "\n");

    const auto json = folder.Quav({"--json", "fonts"});
    EXPECT_EQ(json.exitCode, 0);
    const auto lines = testing::JsonLines(json.out);
    ASSERT_EQ(lines.size(), 2u) << json.out;
    EXPECT_EQ(lines[0]["event"], "notice");
    EXPECT_NE(lines[0]["text"].get<std::string>().find(folder.fonts().string()), std::string::npos) << json.out;
    EXPECT_EQ(lines[1]["result"], "ok");
}

// File names come from the font folder: a terminal escape in one is shown
// escaped, and columns line up by the width the names take on screen.
TEST(FontListing, FileNamesAreShownEscapedInColumnsAsWideAsTheyLook)
{
    const OwnFontFolder folder;
    // 19 bytes on disk, with ä taking two, but 24 columns on screen: each of the two control bytes
    // is shown as four characters.
    const std::string escaping = "Dej\u00e4\x1b]0;title\x07.ttf";
    std::filesystem::copy_file(kDejaVuSans, folder.fonts() / escaping);
    const auto liberation = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    std::filesystem::copy_file(liberation, folder.fonts() / "\u5b57\u4f53.ttf");

    const auto run = folder.Quav({"fonts"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string dejaVuSize = std::to_string(std::filesystem::file_size(kDejaVuSans)) + " Bytes\n";
    const std::string liberationSize = std::to_string(std::filesystem::file_size(liberation)) + " Bytes\n";
    // Name column 27 wide ("Liberation Serif (TrueType)"), file column 24
    // ("Dejä\x1b]0;title\x07.ttf"); "字体.ttf" takes 8 columns in 12 bytes.
    EXPECT_EQ(run.out, "DejaVu Sans (TrueType)       Dej\u00e4\\x1b]0;title\\x07.ttf  " + dejaVuSize +
                           "Liberation Serif (TrueType)  \u5b57\u4f53.ttf" + std::string(16, ' ') + "  " +
                           liberationSize);
}

}  // namespace
}  // namespace quav
