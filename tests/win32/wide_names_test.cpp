#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "config_folder.h"
#include "fonts/registry_font_source.h"
#include "scratch_registry.h"
#include "temp_dir.h"
#include "text/utf8_path.h"
#include "wine_setup.h"

namespace quav {
namespace {

using testing::RunToEnd;

// Replaces every {dir} in `text` with the test's folder.
std::string InFolder(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + folder.size()))
        text.replace(at, 5, folder);
    return text;
}

std::filesystem::path FontsFolder()
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::filesystem::path(windows) / "Fonts";
}

// An installed font whose file name, like its name, is not plain ASCII.
class InstalledFont {
public:
    InstalledFont(const std::string& name, const std::string& file) :
        name_(name), file_(FontsFolder() / PathFromUtf8(file))
    {
        std::ofstream(file_, std::ios::binary) << std::string("\x00\x01\x00\x00", 4) << std::string(700, 'f');
        keys_.Text(kKey, name, file);
    }
    ~InstalledFont()
    {
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, ScratchKeys::Wide(kKey).c_str(), ScratchKeys::Wide(name_).c_str());
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }

private:
    static constexpr const char* kKey = RegistryFontSource::kFontKeyPaths[0] + 1;
    ScratchKeys keys_{HKEY_LOCAL_MACHINE};
    std::string name_;
    std::filesystem::path file_;
};

// What a user whose names are not plain ASCII meets: folders, files, the
// profile folder holding the settings, font files and names on the command
// line. Each row runs quav.exe; what it sent is read back by the test printer,
// which is given the same kind of name.
TEST(WineWideNames, FilesFoldersAndNamesBeyondTheCodePage)
{
    const testing::TempDir temp;
    const std::filesystem::path dir = temp.path() / PathFromUtf8(
                                                        "Gr\xC3\xBC\xC3\x9F"
                                                        "e \xC3\xA9t\xC3\xA9");
    const std::filesystem::path profile = temp.path() / PathFromUtf8("Jos\xC3\xA9") / "AppData";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(profile / "quav-download-tool");
    const std::string folder = Utf8Path(dir);
    std::ofstream(dir / "fw.bin", std::ios::binary) << std::string(1500, '\x5a');
    // Left over from a longer send: the next one must replace it, not overwrite its start.
    std::ofstream(dir / "parallel.bin", std::ios::binary) << std::string(3000, 'o');
    std::ofstream(profile / "quav-download-tool" / "settings.toml")
        << "[ports]\nLPT1 = '" << folder << "\\parallel.bin'\n";
    testing::UseConfigFolder(profile);
    const InstalledFont umlaut("Schrift \xC3\x9C (TrueType)", "Schrift-\xC3\xBC.ttf");
    const InstalledFont han("Schrift \xE4\xB8\xAD (TrueType)", "Schrift-han.ttf");

    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::string stdoutHas;  // UTF-8, as a redirected stream carries it
        std::string sent;       // the file the printer's bytes went to
        std::string sentKind;   // the test printer's first word on them
        std::string sentHas;    // bytes the printer must receive
    } cases[] = {
        {"firmware in a folder named with \xC3\xBC and \xC3\xA9, to a file and a trace there",
         {"-q", "-p", "file:{dir}\\out.bin", "--trace", "{dir}\\out.trace", "firmware", "{dir}\\fw.bin"},
         0,
         "",
         "{dir}\\out.bin",
         "firmware",
         ""},
        {"LPT1 led by the settings in Jos\xC3\xA9's profile to a file in that folder",
         {"-q", "-p", "LPT1", "binary", "{dir}\\fw.bin"},
         0,
         "",
         "{dir}\\parallel.bin",
         "raw",
         std::string(1500, '\x5a')},
        {"the font list names the font and its file", {"fonts"}, 0, "Schrift-\xC3\xBC.ttf", "", "", ""},
        {"a font file with \xC3\xBC, its name with \xC3\x9C as an argument, sent in WINDOWS-1252",
         {"-q", "-p", "file:{dir}\\font.bin", "font", "Schrift \xC3\x9C (TrueType)", "--letter", "E"},
         0,
         "",
         "{dir}\\font.bin",
         "font",
         "ESchrift \xDC"},
        {"a name the code page cannot hold is refused, nothing sent",
         {"-q", "-p", "file:{dir}\\han.bin", "font", "Schrift \xE4\xB8\xAD (TrueType)"},
         1,
         "",
         "",
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{QUAV_BIN};
        for (const std::string& argument : c.arguments)
            argv.push_back(InFolder(argument, folder));
        const auto run = RunToEnd(argv, "ok\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.stdoutHas), std::string::npos) << run.out;
        if (c.sent.empty())
            continue;
        const std::string sent = InFolder(c.sent, folder);
        const auto report = RunToEnd({QUAV_SIM_BIN, sent});
        EXPECT_EQ(report.exitCode, 0) << report.out << report.err;
        EXPECT_EQ(report.out.rfind(c.sentKind, 0), 0u) << report.out;
        EXPECT_NE(ReadAll(PathFromUtf8(sent)).find(c.sentHas), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "han.bin") && std::filesystem::file_size(dir / "han.bin") > 0);
    EXPECT_FALSE(ReadAll(dir / "out.trace").empty());
    EXPECT_EQ(std::filesystem::file_size(dir / "parallel.bin"), 1500u);
}

}  // namespace
}  // namespace quav
