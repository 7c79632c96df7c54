#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"
#include "text/utf8_path.h"
#include "text/win32/wide_text.h"

namespace quav {
namespace {

// The rows the console shows that hold anything, without their blank ends.
std::wstring ScreenText(HANDLE screen)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return {};
    std::wstring text;
    for (SHORT row = 0; row < info.dwSize.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        if (!line.empty())
            text += line + L"\n";
    }
    return text;
}

// A program run on this program's console, as from a command prompt.
DWORD RunOnConsole(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return ~DWORD(0);
    WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = ~DWORD(0);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// What a program run on a console of its own showed there, and its exit
// code; nothing when Wine makes no console (it does only on a display).
struct Shown {
    DWORD exitCode = ~DWORD(0);
    std::wstring text;
};

std::optional<Shown> RunOnItsOwnConsole(const std::wstring& commandLine)
{
    FreeConsole();
    if (!AllocConsole())
        return std::nullopt;
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleMode(screen, &mode)) {
        FreeConsole();
        return std::nullopt;
    }
    Shown shown;
    shown.exitCode = RunOnConsole(commandLine);
    shown.text = ScreenText(screen);
    CloseHandle(screen);
    FreeConsole();
    return shown;
}

std::wstring Quoted(const std::string& utf8)
{
    return L"\"" + WideFromUtf8(utf8) + L"\"";
}

// On a console the text goes in as wide characters: raw UTF-8 would show as
// mojibake in the console's OEM code page. The test printer writes its
// reports and messages as quav.exe does.
TEST(WineConsole, NamesBeyondTheCodePageShowAsWritten)
{
    const testing::TempDir temp;
    const std::string missing = Utf8Path(temp.path() / PathFromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                     "e-\xC3\xA9t\xC3\xA9.bin"));
    // A font named "Schrift Ü (TrueType)" as the tool sends it, in Windows-1252.
    const std::string font = temp.Write("font.bin", "\r\n~H,TTF,ESchrift \xDC (TrueType),2\rxy");
    const struct {
        const char* name;
        std::wstring commandLine;
        DWORD exitCode;
        std::wstring shows;
    } cases[] = {
        {"quav", Quoted(QUAV_BIN) + L" -p file:NUL firmware " + Quoted(missing), 1,
         L"Gr\u00FC\u00DFe-\u00E9t\u00E9.bin"},
        {"test printer's report", Quoted(QUAV_SIM_BIN) + L" " + Quoted(font), 0,
         L"font E \"Schrift \u00DC (TrueType)\" 2 bytes ok"},
        {"test printer's message", Quoted(QUAV_SIM_BIN) + L" " + Quoted(missing), 2,
         L"Gr\u00FC\u00DFe-\u00E9t\u00E9.bin"},
    };
    for (const auto& c : cases) {
        const std::optional<Shown> shown = RunOnItsOwnConsole(c.commandLine);
        if (!shown)
            GTEST_SKIP() << "no console: Wine makes one only on a display";
        EXPECT_EQ(shown->exitCode, c.exitCode) << c.name;
        // A long line goes on in the next row.
        std::wstring rows = shown->text;
        rows.erase(std::remove(rows.begin(), rows.end(), L'\n'), rows.end());
        EXPECT_NE(rows.find(c.shows), std::wstring::npos) << c.name << ": " << Utf8FromWide(shown->text);
        // UTF-8 read as code page 850
        EXPECT_EQ(shown->text.find(L"\u251C"), std::wstring::npos) << c.name << ": " << Utf8FromWide(shown->text);
    }
}

// The progress bar on a console: drawn over itself, whether or not the
// console takes terminal escapes, and ending on the whole send's rate.
TEST(WineConsole, TheProgressBarRedrawsItsLineAndEndsWithTheRate)
{
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console: Wine makes one only on a display";
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleMode(screen, &mode))
        GTEST_SKIP() << "no console screen: Wine makes one only on a display";

    const testing::TempDir temp;
    const std::string firmware = temp.Write("fw.bin", std::string(300000, '\x5a'));
    const std::string sent = Utf8Path(temp.path() / "sent.bin");
    const DWORD exitCode = RunOnConsole(L"\"" + WideFromUtf8(QUAV_BIN) + L"\" -p \"file:" + WideFromUtf8(sent) +
                                        L"\" firmware \"" + WideFromUtf8(firmware) + L"\"");
    const std::wstring shown = ScreenText(screen);
    CloseHandle(screen);
    FreeConsole();

    EXPECT_EQ(exitCode, 0u) << Utf8FromWide(shown);
    EXPECT_EQ(shown.find(L"[K"), std::wstring::npos) << Utf8FromWide(shown);
    EXPECT_EQ(shown.find(L'\x1b'), std::wstring::npos) << Utf8FromWide(shown);
    // One bar line, at its end, above the status line.
    const auto bar = shown.find(L"100%  300000/300000 bytes  ");
    ASSERT_NE(bar, std::wstring::npos) << Utf8FromWide(shown);
    EXPECT_EQ(shown.find(L"100%", bar + 1), std::wstring::npos) << Utf8FromWide(shown);
    const std::wstring barLine = shown.substr(bar, shown.find(L'\n', bar) - bar);
    EXPECT_EQ(barLine.find(L" 0 B/s"), std::wstring::npos) << Utf8FromWide(barLine);
    EXPECT_NE(barLine.find(L"0:00 left"), std::wstring::npos) << Utf8FromWide(barLine);
    EXPECT_NE(shown.find(L"\n300000 Bytes  CRC="), std::wstring::npos) << Utf8FromWide(shown);
}

}  // namespace
}  // namespace quav
