/*
 * Checks the built Windows programs from the outside. One test reads the version strings and icon
 * out of each executable without running it; the others start the window programs with --version
 * and look for the answer, first in a file given as standard output, then in a message box when
 * there is no output. Both of these go through RunWindowProgram, which blocks until the program
 * ends or a time limit passes, so the message box has to be answered from a second thread.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "text/utf8_path.h"
#include "quav/version.h"
#include "text/win32/wide_text.h"

namespace quav {
namespace {

// A program path baked in at build time, as Wine's drive Z: shows it.
std::wstring WindowsPath(const std::string& path)
{
    // An absolute Unix path gets the drive, so /build/quav.exe becomes Z:\build\quav.exe; any
    // other path only has its slashes turned. The path must not be empty, since front() is read
    // first.
    std::string windows = path.front() == '/' ? "Z:" + path : path;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return WideFromUtf8(windows);
}

// Reads one named string from a version block, looking only in the 040904B0 table; a string filed
// under another table comes back empty. The value pointer refers into the block, so the text is
// copied out before returning.
std::string VersionText(const std::vector<char>& block, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // Length counts the closing null, which the return below takes off; refusing 0 here keeps that
    // subtraction from wrapping around.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return {};
    return Utf8FromWide(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

// Properties, Details of each program: what it is, who makes it, its version;
// and the icon Explorer shows for it.
TEST(WineProgramDetails, EveryProgramHasItsVersionResourceAndIcon)
{
    const struct {
        std::string path;
        // The name without its extension: it labels failures, and with .exe added it must equal
        // OriginalFilename, as in quav-jobs.exe.
        const char* name;
        const char* description;
    } programs[] = {
        {QUAV_BIN, "quav", "QUAV Download Tool command line"},
        {QUAV_SIM_BIN, "quav-printer-sim", "QUAV test printer"},
        {QUAV_APP_BIN, "quav-download-tool", "QUAV Download Tool"},
        {QUAV_JOBS_BIN, "quav-jobs", "QUAV Jobs"},
    };
    for (const auto& program : programs) {
        const std::wstring path = WindowsPath(program.path);
        DWORD ignored = 0;
        // The size is 0 on failure, and the block must be allocated at this size before it can be
        // filled.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << program.name << " has no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data())) << program.name;
        EXPECT_EQ(VersionText(block, L"FileDescription"), program.description);
        EXPECT_EQ(VersionText(block, L"OriginalFilename"), std::string(program.name) + ".exe");
        EXPECT_EQ(VersionText(block, L"ProductName"), "QUAV Download Tool");
        EXPECT_EQ(VersionText(block, L"ProductVersion"), QUAV_VERSION);
        EXPECT_EQ(VersionText(block, L"CompanyName"), "The QUAV Download Tool developers") << program.name;
        EXPECT_EQ(VersionText(block, L"LegalCopyright"), "Copyright (c) 2026 The QUAV Download Tool developers")
            << program.name;

        // Mapped as data only, so no code of the program runs and its resources can still be
        // searched.
        const HMODULE image =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr) << program.name;
        EXPECT_NE(FindResourceW(image, L"APPICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr)
            << program.name << " has no icon";
        FreeLibrary(image);
    }
}

// Runs the window with `output` as its standard output and none other;
// returns its exit code, or ~0 when it did not end in time.
DWORD RunWindowProgram(const std::wstring& arguments, HANDLE output, const char* program = QUAV_APP_BIN)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag hStdOutput would be ignored. Standard input and error stay null from the
    // zeroed structure.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    PROCESS_INFORMATION process{};
    // The quotes keep a path with spaces in one piece. The string is a local, non-const one
    // because CreateProcessW may write to its command line buffer.
    std::wstring commandLine = L"\"" + WindowsPath(program) + L"\" " + arguments;
    // Handles are inherited only when there is an output to pass on. DETACHED_PROCESS keeps the
    // child from taking over this process's console, which could otherwise serve as an output.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process))
        return ~DWORD(0);
    DWORD exitCode = ~DWORD(0);
    // After 30 seconds the program is ended by force, and exitCode keeps its ~0 so the caller can
    // tell this from a normal end.
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// The window's --version led into a file, as a script would: the answer
// comes there and no window opens. (A file, not a pipe: the desktop process
// that a window program's first start brings up would hold a pipe open.)
TEST(WineProgramDetails, TheWindowsAnswerVersionOnTheirOutput)
{
    for (const auto& [program, answer] : {std::pair{QUAV_APP_BIN, "quav-download-tool " QUAV_VERSION "\n"},
                                          std::pair{QUAV_JOBS_BIN, "quav-jobs " QUAV_VERSION "\n"}}) {
        const testing::TempDir dir;
        const std::wstring path = WideFromUtf8(Utf8Path(dir.path() / "version.txt"));
        // The TRUE makes the handle inheritable; without it the child could not write through it.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const DWORD exitCode = RunWindowProgram(L"--version", file, program);
        CloseHandle(file);
        EXPECT_EQ(exitCode, 0u) << program;
        EXPECT_EQ(testing::ReadWholeFile(dir.path() / "version.txt"), answer);
    }
}

// Carries the result from the window enumeration back to the polling loop; null means not found
// yet.
struct MessageBoxSearch {
    HWND found = nullptr;
};

// Picks the visible top-level window that has the system dialog class #32770, which message boxes
// use, and the exact expected title. Returning FALSE ends the enumeration at the first match, TRUE
// moves on to the next window.
BOOL CALLBACK FindDialogOf(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<MessageBoxSearch*>(data);
    wchar_t type[64] = {};
    GetClassNameW(window, type, 64);
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    if (std::wstring(type) == L"#32770" && IsWindowVisible(window) &&
        Utf8FromWide(title) == "QUAV Download Tool  " QUAV_VERSION) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Appends the text of each child window and a line break to the string behind data, so message and
// button captions end up in one text. A caption is cut at 511 characters.
BOOL CALLBACK CollectText(HWND child, LPARAM data)
{
    wchar_t text[512] = {};
    GetWindowTextW(child, text, 512);
    *reinterpret_cast<std::wstring*>(data) += std::wstring(text) + L"\n";
    return TRUE;
}

// Started from Explorer or a shortcut the window has no output to write to:
// the answer comes in a message box.
TEST(WineProgramDetails, TheWindowAnswersVersionInAMessageBoxWithoutOutput)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (scripts/test-windows.sh starts Xvfb)";
    DWORD exitCode = ~DWORD(0);
    MessageBoxSearch search;
    std::wstring shown;
    wchar_t title[128] = {};
    // RunWindowProgram below does not return while the message box is open, so this thread must
    // find and close it meanwhile.
    std::thread answer([&] {
        // 300 tries 100 ms apart make about 30 seconds, in step with the wait in RunWindowProgram.
        for (int i = 0; i < 300 && !search.found; ++i) {
            EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (search.found) {
            GetWindowTextW(search.found, title, 128);
            EnumChildWindows(search.found, CollectText, reinterpret_cast<LPARAM>(&shown));
            // Acts as a press of OK. It comes last because the title and texts can only be read
            // while the box exists.
            PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        }
    });
    exitCode = RunWindowProgram(L"--version", nullptr);
    // The thread writes search, title and shown, so they may be read only after the join. It also
    // has to precede the ASSERT, as leaving the test with a joinable thread would terminate the
    // process.
    answer.join();

    ASSERT_TRUE(search.found) << "no message box";
    EXPECT_EQ(Utf8FromWide(title), "QUAV Download Tool  " QUAV_VERSION);
    // A search rather than a comparison, because shown also holds the button captions.
    EXPECT_NE(shown.find(WideFromUtf8("quav-download-tool " QUAV_VERSION)), std::wstring::npos) << Utf8FromWide(shown);
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace quav
