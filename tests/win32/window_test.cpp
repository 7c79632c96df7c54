#include <gtest/gtest.h>

#include "windows_api.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "font_dialog.h"
#include "fonts/registry_font_source.h"
#include "main_window.h"
#include "port/file_device.h"
#include "message_pump.h"
#include "scratch_registry.h"
#include "sim_item.h"
#include "stream_parser.h"
#include "temp_dir.h"
#include "text/utf8_path.h"
#include "design_font.h"
#include "text/win32/wide_text.h"
#include "window/list_choice.h"
#include "window_pictures.h"
#include "wine_setup.h"

namespace quav::win {
namespace {

// Answers the window's dialogs at once and notes every message box.
class ScriptedDialogs : public window::Dialogs {
public:
    std::vector<std::filesystem::path> files;  // handed out in order
    std::vector<std::string> messages;         // "text" or "text | detail"

    std::optional<std::filesystem::path> ChooseFile(const FileRequest&) override
    {
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.erase(files.begin());
        return file;
    }
    void Message(const std::string& text, const std::string& detail) override
    {
        messages.push_back(detail.empty() ? text : text + " | " + detail);
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

// Installed fonts in a folder of the test's.
class FolderFontSource : public FontSource {
public:
    FolderFontSource(std::filesystem::path folder, std::vector<FontValue> values) :
        folder_(std::move(folder)), values_(std::move(values))
    {}
    bool Open() override { return true; }
    std::vector<FontValue> Values() override { return values_; }
    std::filesystem::path PathOf(const FontValue& value) const override { return folder_ / PathFromUtf8(value.file); }

private:
    std::filesystem::path folder_;
    std::vector<FontValue> values_;
};

std::string TextOf(HWND control)
{
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    return Utf8FromWide(text);
}

SIZE ClientSize(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

std::string CountingBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// A port on a file that stops taking bytes once `limit` have gone out, as a
// printer out of paper would; `onStalled` runs at every write it holds back.
class StallingDevice : public FileDevice {
public:
    StallingDevice(std::filesystem::path path, std::size_t limit, std::function<void()> onStalled) :
        FileDevice(std::move(path)), limit_(limit), onStalled_(std::move(onStalled))
    {}
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override
    {
        const std::size_t room = limit_ - std::min(limit_, taken_);
        if (room == 0) {
            onStalled_();
            return {};
        }
        const WriteOutcome outcome = FileDevice::WriteSome(data, std::min(count, room), wait);
        taken_ += outcome.accepted;
        return outcome;
    }

private:
    std::size_t limit_;
    std::size_t taken_ = 0;
    std::function<void()> onStalled_;
};

// The main window on a real display, its actions led to LPT1, which Wine
// maps to a file that the test printer reads back.
class Win32Window : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        MainWindow::Register(GetModuleHandleW(nullptr));
    }

    void SetUp() override
    {
        // Without a display, Wine would wait for one for ever.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (scripts/test-windows.sh runs these under Xvfb)";
        lpt1 = WineSetupPath("QUAV_WINE_LPT1_FILE");
        if (lpt1.empty())
            GTEST_SKIP() << "LPT1 is not mapped to a file in this Wine prefix (scripts/test-windows.sh does it)";
        Truncate(lpt1);
        Settings settings;
        settings.ports = DefaultPortMap();
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window = std::make_unique<MainWindow>(settings, std::move(scripted));
        window->SetClosedHandler([this] { closed = true; });
        window->Show();
        PumpPendingMessages();
    }

    void TearDown() override
    {
        window.reset();
        PumpPendingMessages();
    }

    HWND Item(MainWindow::Control id) const { return window->Item(id); }
    void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
    // Characters as the keyboard delivers them to the button with the focus.
    void Type(const std::string& text)
    {
        for (const char c : text)
            SendMessageW(Item(MainWindow::kFirmwareButton), WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    // An item picked from a list, as the list tells its window.
    void Pick(MainWindow::Control list, int item)
    {
        SendMessageW(Item(list), CB_SETCURSEL, item, 0);
        SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(list)));
    }
    void ChoosePort(int item) { Pick(MainWindow::kPortList, item); }
    // A text typed into the list's field over the one there, key by key.
    void TypeInto(MainWindow::Control list, const std::string& text)
    {
        COMBOBOXINFO parts{};
        parts.cbSize = sizeof parts;
        GetComboBoxInfo(Item(list), &parts);
        SendMessageW(parts.hwndItem, EM_SETSEL, 0, -1);
        SendMessageW(parts.hwndItem, WM_CHAR, L'\b', 1);
        for (const wchar_t c : WideFromUtf8(text))
            SendMessageW(parts.hwndItem, WM_CHAR, c, 1);
    }

    // What the test printer's parser makes of LPT1's bytes: the kind of each
    // item, a line each, and whether every item was well-formed. Read here,
    // not by the test printer as a process: a program started while this one
    // has windows and waits for it may wait on those windows in turn.
    std::string PrinterReport(bool* allOk = nullptr) const
    {
        std::string kinds;
        bool ok = true;
        sim::StreamParser parser([&](const sim::Item& item) {
            kinds += std::string(sim::KindName(item.kind)) + "\n";
            ok = ok && item.Ok();
        });
        const std::string bytes = ReadAll(PathFromUtf8(lpt1));
        parser.Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        parser.Finish();
        if (allOk)
            *allOk = ok;
        return kinds;
    }

    // `name` in UTF-8, folders included, as a user's names may be.
    std::filesystem::path File(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = temp.path() / PathFromUtf8(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    testing::TempDir temp;
    std::string lpt1;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    bool closed = false;
};

TEST_F(Win32Window, OpensAsDesigned)
{
    const HWND main = window->hwnd();
    EXPECT_EQ(TextOf(main), "QUAV Download Tool  1.6");
    RECT outer;
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.right - outer.left, 400);
    EXPECT_EQ(outer.bottom - outer.top, 260);
    EXPECT_EQ(GetFocus(), Item(MainWindow::kFirmwareButton));

    const struct {
        MainWindow::Control id;
        const char* text;
        bool shown;
    } controls[] = {
        {MainWindow::kFirmwareButton, "Download Firmware", true},
        {MainWindow::kFontButton, "Download True Type Font", true},
        {MainWindow::kInitializeButton, "Initializing the Printer", true},
        {MainWindow::kDlFirmwareButton, "Download DL Firmware", false},
        {MainWindow::kBinaryButton, "Download Binary File", false},
        {MainWindow::kChangeModeButton, "Change Mode", false},
        {MainWindow::kPortLabel, "Connection Port", true},
        {MainWindow::kFontLetterLabel, "Font  Number", true},
        {MainWindow::kPortList, "USB", true},
        {MainWindow::kFontLetterList, "TA", true},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(TextOf(Item(c.id)), c.text);
        EXPECT_EQ(IsWindowVisible(Item(c.id)) != FALSE, c.shown) << c.text;
    }
    EXPECT_EQ(SendMessageW(Item(MainWindow::kPortList), CB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(window::PortItems().size()));
    EXPECT_EQ(SendMessageW(Item(MainWindow::kFontLetterList), CB_GETCOUNT, 0, 0), 26);

    // A label is as wide as its text, on one line.
    const HWND label = Item(MainWindow::kPortLabel);
    const HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc, L"Connection Port", 15, &text);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    EXPECT_GE(ClientSize(label).cx, text.cx);
    RECT status;
    GetWindowRect(Item(MainWindow::kStatusBar), &status);
    EXPECT_NEAR(status.bottom - status.top, 20, 2);
    TakeWindowPicture("windows-main-window", {main});
}

TEST_F(Win32Window, CodeWordsRevealTheHiddenButtons)
{
    const struct {
        const char* typed;
        bool dl, binary, changeMode;
    } cases[] = {
        {"pivrus", true, false, false},
        {"pivrustusk", false, true, false},
        {"fentowlarby", false, false, true},
        {"xpivrus", false, false, false},
        {"PIVRUS", false, false, false},
        {"\bpivrus", false, false, false},
        // The 21st character empties the buffer; the word after it counts.
        {"x12345678901234567890pivrus", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        SetFocus(Item(MainWindow::kFirmwareButton));
        Type(c.typed);
        EXPECT_EQ(IsWindowVisible(Item(MainWindow::kDlFirmwareButton)) != FALSE, c.dl);
        EXPECT_EQ(IsWindowVisible(Item(MainWindow::kBinaryButton)) != FALSE, c.binary);
        EXPECT_EQ(IsWindowVisible(Item(MainWindow::kChangeModeButton)) != FALSE, c.changeMode);
        const bool revealed = c.dl || c.binary || c.changeMode;
        if (revealed) {
            EXPECT_EQ(ClientSize(window->hwnd()).cy, 240);
        }
        if (std::string(c.typed) == "pivrus")
            TakeWindowPicture("windows-code-words", {window->hwnd()});
    }

    // Typing while another control has the focus adds nothing.
    TearDown();
    SetUp();
    SetFocus(Item(MainWindow::kPortList));
    Type("pivrus");
    EXPECT_FALSE(IsWindowVisible(Item(MainWindow::kDlFirmwareButton)));
}

TEST_F(Win32Window, PortIndexFollowsTheConnectionList)
{
    const struct {
        int item;
        const char* typed;
        int index;
    } cases[] = {
        {0, nullptr, 300},
        {1, nullptr, 0},
        {4, nullptr, 3},
        {9, nullptr, 8},
        // A typed text is held against the item picked last: it picks an
        // item it names exactly, and nothing when no item was picked.
        {1, "COM2 115200", 2},
        {1, "com2 115200", -1},
        {0, "COM9 115200", -1},
        {-1, "COM3 115200", -1},
        {-1, "", -1},
    };
    for (const auto& c : cases) {
        ChoosePort(c.item);
        if (c.typed)
            TypeInto(MainWindow::kPortList, c.typed);
        EXPECT_EQ(window->GetPortIndex(), c.index) << c.item << " " << (c.typed ? c.typed : "");
    }
}

// A serial adapter offered after the ten designed connections is listed
// and opens its own port: COM12, which the test set-up leads to a terminal.
TEST_F(Win32Window, ExtraConnectionsFollowTheDesignedOnes)
{
    const char* received = std::getenv("QUAV_WINE_COM12_OUT");
    if (!received || !*received)
        GTEST_SKIP() << "COM12 is not led to a terminal here (scripts/test-windows.sh does it)";
    const std::filesystem::path out = PathFromUtf8(WineSetupPath("QUAV_WINE_COM12_OUT"));
    ChoosePort(1);
    window->OfferConnections({{"COM12 115200", "COM12"}});
    const HWND list = Item(MainWindow::kPortList);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 11);
    wchar_t item[64] = {};
    SendMessageW(list, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(Utf8FromWide(item), "COM8 115200");
    SendMessageW(list, CB_GETLBTEXT, 10, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(Utf8FromWide(item), "COM12 115200");
    EXPECT_EQ(TextOf(list), "LPT1");  // the choice stays
    EXPECT_EQ(window->GetPortIndex(), 0);

    ChoosePort(10);
    EXPECT_EQ(window->GetPortIndex(), 10);
    const auto before = ReadAll(out).size();
    Click(Item(MainWindow::kInitializeButton));
    EXPECT_EQ(ReadWhenComplete(out, before + 10).substr(before), "^default\r\n");
}

// Pumps the window's messages until its browse for network printers has
// ended; false when it never did (a hang, not a measure).
bool PumpUntilBrowsed(const MainWindow& window)
{
    for (int turn = 0; turn < 2000 && window.Browsing(); ++turn)
        WaitPumping(std::chrono::milliseconds(10));
    return !window.Browsing();
}

// Wine's dnsapi has no DNS-SD browse: the window says so under its lists,
// in one line, and goes on as before.
TEST_F(Win32Window, SaysWhenNetworkPrintersCannotBeFoundAndGoesOn)
{
    ChoosePort(1);
    window->BrowseNetworkPrinters();
    ASSERT_TRUE(PumpUntilBrowsed(*window));
    const HWND note = Item(MainWindow::kBrowseNote);
    EXPECT_TRUE(IsWindowVisible(note));
    EXPECT_EQ(TextOf(note).rfind("No network printers: ", 0), 0u) << TextOf(note);
    EXPECT_EQ(SendMessageW(Item(MainWindow::kPortList), CB_GETCOUNT, 0, 0), 10);
    Click(Item(MainWindow::kInitializeButton));
    EXPECT_EQ(PrinterReport(), "init\n");
}

// Printers found come after the designed items, the choice stays on its
// connection, and the note goes once the browse is done.
TEST_F(Win32Window, FoundPrintersAreAddedAtTheEndOfTheList)
{
    SystemDevices system;
    system.browsePrinters = [](std::chrono::milliseconds, const std::function<bool()>&, const auto&) {
        BrowseResult found;
        for (const char* name : {"Office 2.OG", "Lab \\ M\xC3\xBCller"})
            found.printers.push_back({name, "printer.local", {"10.77.0.11"}, 9100, {}});
        return found;
    };
    Settings settings;
    settings.ports = DefaultPortMap();
    window->UseConnections(ConnectionCatalog(settings, system));
    ChoosePort(4);
    window->BrowseNetworkPrinters();
    EXPECT_EQ(TextOf(Item(MainWindow::kBrowseNote)), "Looking for network printers\xE2\x80\xA6");
    ASSERT_TRUE(PumpUntilBrowsed(*window));

    const HWND list = Item(MainWindow::kPortList);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 12);
    wchar_t item[64] = {};
    SendMessageW(list, CB_GETLBTEXT, 11, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(Utf8FromWide(item), "Lab \\ M\xC3\xBCller");
    EXPECT_EQ(TextOf(list), "COM3 115200");
    EXPECT_EQ(window->GetPortIndex(), 3);
    EXPECT_FALSE(IsWindowVisible(Item(MainWindow::kBrowseNote)));
}

// Every action of the window, into LPT1, as the test printer reads it.
TEST_F(Win32Window, EachActionReachesThePrinter)
{
    ChoosePort(1);
    const struct {
        const char* what;
        std::string file;  // bytes the open-file dialog hands over; none when empty
        const char* fileName;
        const char* codeWord;
        MainWindow::Control button;
        const char* kind;
    } cases[] = {
        {"firmware", CountingBytes(3000), "send.bin", nullptr, MainWindow::kFirmwareButton, "firmware"},
        {"firmware from a folder named with \xC3\xBC and \xC3\xA9", CountingBytes(1200),
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC3\xA9t\xC3\xA9/fw.bin",
         nullptr, MainWindow::kFirmwareButton, "firmware"},
        {"binary file", CountingBytes(700), "send.bin", "tusk", MainWindow::kBinaryButton, "raw"},
        {"initialise", "", nullptr, nullptr, MainWindow::kInitializeButton, "init"},
        {"change mode", "", nullptr, "fentowlarby", MainWindow::kChangeModeButton, "change-mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Truncate(lpt1);
        dialogs->messages.clear();
        if (!c.file.empty())
            dialogs->files.push_back(File(c.fileName, c.file));
        if (c.codeWord) {
            SetFocus(Item(MainWindow::kFirmwareButton));
            Type(c.codeWord);
        }
        Click(Item(c.button));
        bool allOk = false;
        const std::string report = PrinterReport(&allOk);
        EXPECT_TRUE(allOk) << report;
        EXPECT_EQ(report.rfind(c.kind, 0), 0u) << report;
        EXPECT_FALSE(window->IsBusy());
        EXPECT_TRUE(IsWindowEnabled(Item(c.button)));
    }
    EXPECT_EQ(window->StatusText(), "700 Bytes");  // the binary file, the last one sent
}

TEST_F(Win32Window, FontChosenInTheDialogIsSentUnderItsLetter)
{
    ChoosePort(1);
    Pick(MainWindow::kFontLetterList, 4);
    const std::string ttf = std::string("\x00\x01\x00\x00", 4) + CountingBytes(900);
    File("fonts/alpha.ttf", ttf);
    File("fonts/schrift.ttf", ttf);
    FontDialog& dialog = *window->fontDialog();
    const auto folder = temp.path() / "fonts";
    dialog.SetSourceFactory([folder] {
        return std::make_unique<FolderFontSource>(
            folder, std::vector<FontValue>{{"Schrift (TrueType)", "schrift.ttf"}, {"alpha (TrueType)", "alpha.ttf"}});
    });
    // Once the dialog waits for the choice: the second row picked, then OK.
    static LVITEMW pick{};
    pick.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    pick.state = LVIS_SELECTED | LVIS_FOCUSED;
    PostMessageW(dialog.Item(FontDialog::kFontGrid), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&pick));
    TakeWindowPictureLater("windows-font-dialog", {dialog.hwnd()});
    PostMessageW(dialog.Item(FontDialog::kOkButton), BM_CLICK, 0, 0);

    Click(Item(MainWindow::kFontButton));

    EXPECT_EQ(dialog.ExampleText(), "Schrift ");
    EXPECT_EQ(dialog.ExampleFace(), "Schrift");
    EXPECT_FALSE(IsWindowVisible(dialog.hwnd()));
    bool allOk = false;
    const std::string report = PrinterReport(&allOk);
    EXPECT_TRUE(allOk) << report;
    EXPECT_EQ(report.rfind("font", 0), 0u) << report;
    EXPECT_NE(ReadAll(lpt1).find("~H,TTF,ESchrift"), std::string::npos);
}

// A font installed for this user alone gives its file's whole path: the
// columns keep their designed widths, so the size stays in view, and an
// opening after one scrolled sideways starts at the names again.
TEST_F(Win32Window, FontDialogColumnsKeepTheirWidthsWithAUsersFont)
{
    const std::filesystem::path font = File("Fonts installed for this user alone/Quav Own Wide Face Regular.ttf",
                                            std::string("\x00\x01\x00\x00", 4) + CountingBytes(600));
    ScratchKeys user(HKEY_CURRENT_USER);
    user.Text(RegistryFontSource::kFontKeyPaths[0] + 1, "Quav Own (TrueType)", Utf8Path(font));
    FontDialog& dialog = *window->fontDialog();
    const HWND grid = dialog.Item(FontDialog::kFontGrid);
    const UINT dpi = GetDpiForWindow(dialog.hwnd());

    // The first opening, which the user leaves with the names column widened
    // and the list scrolled to its right; the second one as it opens.
    for (const bool scrollAway : {true, false}) {
        SCOPED_TRACE(scrollAway ? "first opening" : "next opening");
        if (scrollAway) {
            PostMessageW(grid, LVM_SETCOLUMNWIDTH, 0, Scaled(900, dpi));
            PostMessageW(grid, LVM_SCROLL, Scaled(600, dpi), 0);
        } else {
            TakeWindowPictureLater("windows-font-dialog-user-font", {dialog.hwnd()});
        }
        PostMessageW(dialog.Item(FontDialog::kCancelButton), BM_CLICK, 0, 0);
        dialog.ChooseFont();
        if (scrollAway) {
            EXPECT_GT(GetScrollPos(grid, SB_HORZ), 0);
            continue;
        }
        EXPECT_EQ(GetScrollPos(grid, SB_HORZ), 0);
        const int widths[] = {280, 150, 150};
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(SendMessageW(grid, LVM_GETCOLUMNWIDTH, column, 0), Scaled(widths[column], dpi)) << column;
        LVFINDINFOW find{};
        find.flags = LVFI_STRING;
        find.psz = L"Quav Own (TrueType)";
        const auto row = static_cast<int>(SendMessageW(grid, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>(&find)));
        ASSERT_GE(row, 0);
        wchar_t text[MAX_PATH] = {};
        LVITEMW cell{};
        cell.iSubItem = 2;
        cell.pszText = text;
        cell.cchTextMax = MAX_PATH;
        SendMessageW(grid, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
        EXPECT_EQ(Utf8FromWide(text), "604 Bytes");
        // The size is shown, inside the list.
        RECT size{};
        size.top = 2;
        size.left = LVIR_BOUNDS;
        SendMessageW(grid, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&size));
        RECT list;
        GetClientRect(grid, &list);
        EXPECT_GE(size.left, 0);
        EXPECT_LE(size.right, list.right);
    }
}

// After a DL-mode download the red countdown runs on the window's timer; a
// set-up command meanwhile leaves it alone, and "Close" ends it early.
TEST_F(Win32Window, RedCountdownAfterDlFirmware)
{
    const struct {
        const char* what;
        int ticks;        // timer ticks delivered before the ending
        bool pressClose;  // the progress window's button, then
    } cases[] = {
        {"five ticks", 5, false},
        {"Close after two ticks", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ChoosePort(1);
        SetFocus(Item(MainWindow::kFirmwareButton));
        Type("pivrus");
        dialogs->files.push_back(File("dl.bin", CountingBytes(4000)));
        Click(Item(MainWindow::kDlFirmwareButton));
        bool allOk = false;
        const std::string report = PrinterReport(&allOk);
        EXPECT_TRUE(allOk) << report;
        EXPECT_EQ(report.rfind("dl-firmware", 0), 0u) << report;

        ProgressWindow& progress = *window->progressWindow();
        const window::ProgressModel& model = window->Model().Progress();
        ASSERT_TRUE(model.CountdownRunning());
        EXPECT_TRUE(window->CountdownTimerOn());
        EXPECT_EQ(model.gauge().ForeColor(), GaugeColor::Red);
        EXPECT_EQ(model.gauge().MaxValue(), 5);
        EXPECT_EQ(TextOf(progress.cancelButton()), "Close");

        // Initialising the printer neither stops nor hides the countdown.
        Truncate(lpt1);
        Click(Item(MainWindow::kInitializeButton));
        EXPECT_EQ(PrinterReport(), "init\n");
        EXPECT_TRUE(model.CountdownRunning());
        EXPECT_TRUE(progress.Visible());
        EXPECT_TRUE(window->CountdownTimerOn());

        for (int tick = 1; tick <= c.ticks; ++tick) {
            EXPECT_TRUE(progress.Visible()) << tick;
            SendMessageW(window->hwnd(), WM_TIMER, MainWindow::kCountdownTimer, 0);
            EXPECT_EQ(model.gauge().Progress(), tick);
        }
        if (c.pressClose) {
            Click(progress.cancelButton());
            EXPECT_EQ(model.gauge().Progress(), 5);
        }
        EXPECT_FALSE(progress.Visible());
        EXPECT_FALSE(model.CountdownRunning());
        EXPECT_FALSE(window->CountdownTimerOn());
    }
}

TEST_F(Win32Window, CancelOrEscStopsASendAndOtherActionsWait)
{
    ChoosePort(1);
    ProgressWindow& progress = *window->progressWindow();
    const struct {
        const char* what;
        HWND target;
        UINT message;
        WPARAM key;
    } cases[] = {
        {"Cancel", progress.cancelButton(), BM_CLICK, 0},
        {"Esc", progress.cancelButton(), WM_KEYDOWN, VK_ESCAPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Truncate(lpt1);
        dialogs->messages.clear();
        dialogs->files.push_back(File("big.bin", CountingBytes(40000)));
        // Both wait for the send's first chance to let messages through; the
        // click on another action meanwhile does nothing.
        PostMessageW(Item(MainWindow::kInitializeButton), BM_CLICK, 0, 0);
        PostMessageW(c.target, c.message, c.key, 0);
        Click(Item(MainWindow::kFirmwareButton));

        const auto sent = std::filesystem::file_size(PathFromUtf8(lpt1));
        EXPECT_GT(sent, 0u);
        EXPECT_LT(sent, 40000u);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const std::string& message = dialogs->messages[0];
        EXPECT_EQ(message.rfind("Send cancelled | ", 0), 0u) << message;
        EXPECT_NE(message.find("at most " + std::to_string(sent) + " bytes reached the printer"), std::string::npos)
            << message;
        EXPECT_FALSE(progress.Visible());
        EXPECT_TRUE(IsWindowEnabled(Item(MainWindow::kFirmwareButton)));
        EXPECT_EQ(ReadAll(lpt1).find("~~INTERNALCOMMANDCA"), std::string::npos);
    }
}

// A printer that takes nothing for a second gets its words in the status
// bar and the progress window, with Cancel to stop the send.
TEST_F(Win32Window, WaitingWordsWhenThePrinterTakesNothingThenCancel)
{
    ChoosePort(1);
    ProgressWindow& progress = *window->progressWindow();
    const auto port = temp.path() / "port.bin";
    std::string waitingText;
    std::string statusText;
    std::string buttonCaption;
    bool pictured = false;
    window->SetDeviceFactory([&] {
        return std::make_unique<StallingDevice>(port, 2000, [&] {
            if (!pictured) {
                TakeWindowPicture("windows-sending", {window->hwnd(), progress.hwnd()});
                pictured = true;
            }
            if (!waitingText.empty() || !IsWindowVisible(progress.waitingLabel()))
                return;
            waitingText = TextOf(progress.waitingLabel());
            if (waitingText.empty())
                return;
            statusText = window->StatusText();
            buttonCaption = TextOf(progress.cancelButton());
            EXPECT_TRUE(IsWindowVisible(progress.cancelButton()));
            TakeWindowPicture("windows-waiting", {window->hwnd(), progress.hwnd()});
            Click(progress.cancelButton());
        });
    });
    dialogs->files.push_back(File("any.dat", CountingBytes(5000)));

    Click(Item(MainWindow::kBinaryButton));

    EXPECT_EQ(waitingText.rfind(std::string(window::kWaitingForPrinter), 0), 0u) << waitingText;
    EXPECT_NE(waitingText.find("LPT1"), std::string::npos) << waitingText;
    EXPECT_EQ(statusText, waitingText);
    EXPECT_EQ(buttonCaption, "Cancel");
    EXPECT_EQ(std::filesystem::file_size(port), 2000u);
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->messages.back().rfind("Send cancelled | ", 0), 0u) << dialogs->messages.back();
    // The words go with the send; the status bar has its count again.
    EXPECT_EQ(TextOf(progress.waitingLabel()), "");
    EXPECT_EQ(window->StatusText(), "2000 Bytes");
    EXPECT_FALSE(progress.Visible());
}

TEST_F(Win32Window, ClosingDuringASendCancelsItThenCloses)
{
    ChoosePort(1);
    dialogs->files.push_back(File("big.bin", CountingBytes(40000)));
    PostMessageW(window->hwnd(), WM_CLOSE, 0, 0);
    Click(Item(MainWindow::kFirmwareButton));

    EXPECT_LT(std::filesystem::file_size(PathFromUtf8(lpt1)), 40000u);
    EXPECT_FALSE(closed);  // not while the send unwound
    PumpPendingMessages();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(window->hwnd()));
}

}  // namespace
}  // namespace quav::win
