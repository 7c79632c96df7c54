// The job window under Wine on test printers of the Linux build, as
// job_window_check.sh sets them up: QUAV_JOB_DRILL names the folder with the
// job files, the firmware and each printer's log. The tests run in order; the
// last judges what every printer received against the reports saved before.
#include <gtest/gtest.h>

#include "windows_api.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "job_window.h"
#include "job_window_title.h"
#include "message_pump.h"
#include "text/utf8_path.h"
#include "text/win32/wide_text.h"
#include "window_pictures.h"
#include "wine_setup.h"

namespace quav::win {
namespace {

// The drill is killed from outside when it hangs: what ran up to then must
// be in its log already, not in a buffer the kill throws away.
const bool kOutputUnbuffered = [] { return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0; }();

using window::JobWindowModel;
using Column = JobWindowModel::Column;
using Phase = JobWindowModel::Phase;
using Json = nlohmann::json;

std::filesystem::path DrillFolder()
{
    const std::string folder = WineSetupPath("QUAV_JOB_DRILL");
    return folder.empty() ? std::filesystem::path() : PathFromUtf8(folder);
}

// Answers the window's dialogs at once and notes what they were asked.
class ScriptedJobDialogs : public JobDialogs {
public:
    std::vector<std::filesystem::path> jobFiles;   // handed out in order
    std::vector<std::filesystem::path> saveFiles;  // likewise
    std::vector<std::filesystem::path> sentFiles;  // likewise
    std::vector<std::string> sentKinds;            // each step's kind asked a file for
    HWND owner = nullptr;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;

    void SetOwner(HWND window) override { owner = window; }
    std::optional<std::filesystem::path> ChooseJobFile() override { return Next(jobFiles); }
    std::optional<std::filesystem::path> ChooseFileToSend(const std::string& kind) override
    {
        sentKinds.push_back(kind);
        return Next(sentFiles);
    }
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string&, const std::string&,
                                                        const std::string&) override
    {
        return Next(saveFiles);
    }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return true;
    }
    void Warn(const std::string& text) override { warnings.push_back(text); }

private:
    static std::optional<std::filesystem::path> Next(std::vector<std::filesystem::path>& files)
    {
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.erase(files.begin());
        return file;
    }
};

std::string TextOf(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

class Win32JobWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        JobWindow::Register(GetModuleHandleW(nullptr));
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (scripts/test-windows.sh runs these under Xvfb)";
        drill = DrillFolder();
        if (drill.empty())
            GTEST_SKIP() << "QUAV_JOB_DRILL names no folder (job_window_check.sh sets it)";
        MakeWindow({});
    }

    // A window whose model finds printers with `browse`; empty: as this
    // system does.
    void MakeWindow(decltype(JobWindowModel::Environment::browsePrinters) browse)
    {
        window.reset();
        PumpPendingMessages();
        Settings settings;
        settings.ports = DefaultPortMap();
        auto scripted = std::make_unique<ScriptedJobDialogs>();
        dialogs = scripted.get();
        JobWindowModel::Environment environment{settings, "", {}};
        if (browse)
            environment.browsePrinters = std::move(browse);
        window = std::make_unique<JobWindow>(std::move(environment), std::move(scripted));
        window->SetClosedHandler([this] { closed = true; });
        window->Show();
        SetForegroundWindow(window->hwnd());
        PumpPendingMessages();
    }

    void TearDown() override
    {
        window.reset();
        PumpPendingMessages();
    }

    HWND Item(JobWindow::Control id) const { return window->Item(id); }
    HWND List() const { return Item(JobWindow::kPrinterList); }
    Phase CurrentPhase() const { return window->Model().CurrentPhase(); }
    void Click(JobWindow::Control id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

    // Keys as the keyboard delivers them to the control that has it, through
    // the message loop and so the dialog navigation.
    void Key(WPARAM key)
    {
        const HWND focused = GetFocus();
        PostMessageW(focused, WM_KEYDOWN, key, 1);
        PostMessageW(focused, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        PumpPendingMessages();
    }
    // Alt with a letter: the control whose caption underlines it.
    void AltKey(wchar_t letter)
    {
        PostMessageW(GetFocus(), WM_SYSCHAR, letter, static_cast<LPARAM>(1 | (1u << 29)));
        PumpPendingMessages();
    }

    // Lets the window run, its timer included, until `done` or `seconds`.
    bool PumpUntil(const std::function<bool()>& done, int seconds = 90)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            WaitPumping(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Until the run that has begun, or begins now, has ended.
    bool PumpUntilEnded()
    {
        bool ran = false;
        return PumpUntil([&] {
            const Phase phase = CurrentPhase();
            ran = ran || phase == Phase::Running || phase == Phase::Stopping;
            return ran && phase == Phase::Ended;
        });
    }

    void OpenJob(const std::string& name)
    {
        dialogs->jobFiles.push_back(drill / name);
        Click(JobWindow::kOpenButton);
        ASSERT_TRUE(PumpUntil([&] { return CurrentPhase() != Phase::Checking && CurrentPhase() != Phase::NoJob; }));
        ASSERT_EQ(CurrentPhase(), Phase::Ready) << TextOf(Item(JobWindow::kPlanText));
    }

    std::string Cell(int row, Column column) const
    {
        wchar_t text[512] = {};
        ListView_GetItemText(List(), row, static_cast<int>(column), text, 512);
        return Utf8FromWide(text);
    }
    int RowCount() const { return ListView_GetItemCount(List()); }
    int RowNamed(const std::string& name) const
    {
        for (int row = 0; row < RowCount(); ++row)
            if (Cell(row, Column::Name) == name)
                return row;
        return -1;
    }
    int Percent(const std::string& name) const
    {
        const int row = RowNamed(name);
        return row < 0 ? -1 : std::atoi(Cell(row, Column::Progress).c_str());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < RowCount(); ++row)
            names.push_back(Cell(row, Column::Name));
        return names;
    }
    int Selected() const { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }

    // A click on a column's heading, where the mouse would give it.
    void ClickHeading(Column column)
    {
        const HWND heading = ListView_GetHeader(List());
        RECT place{};
        Header_GetItemRect(heading, static_cast<int>(column), &place);
        const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        SendMessageW(heading, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(heading, WM_LBUTTONUP, 0, at);
        PumpPendingMessages();
    }

    void Save(JobWindow::Control button, const std::string& name)
    {
        const std::filesystem::path file = drill / name;
        std::filesystem::remove(file);
        dialogs->saveFiles.push_back(file);
        Click(button);
        EXPECT_TRUE(dialogs->warnings.empty()) << dialogs->warnings.back();
        EXPECT_GT(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0u, 0u) << name;
    }

    std::filesystem::path drill;
    ScriptedJobDialogs* dialogs = nullptr;
    std::unique_ptr<JobWindow> window;
    bool closed = false;
};

TEST_F(Win32JobWindow, StartStopMidRunAndRetryFailedByKeyboard)
{
    EXPECT_EQ(TextOf(window->hwnd()), kJobWindowTitle);
    EXPECT_FALSE(IsWindowEnabled(Item(JobWindow::kStartButton)));
    OpenJob("drill.toml");
    EXPECT_NE(TextOf(Item(JobWindow::kPlanText)).find("fw.bin"), std::string::npos);
    ASSERT_EQ(RowCount(), 6);
    const HWND heading = ListView_GetHeader(List());
    ASSERT_EQ(Header_GetItemCount(heading), JobWindowModel::kColumns);
    for (int column = 0; column < JobWindowModel::kColumns; ++column) {
        wchar_t text[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        Header_GetItem(heading, column, &item);
        EXPECT_EQ(Utf8FromWide(text), JobWindowModel::Heading(static_cast<Column>(column)));
    }

    // Tab from "New from found printers…" reaches "Start"; Alt+S presses it.
    SetFocus(Item(JobWindow::kNewDraftButton));
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(JobWindow::kStartButton));
    AltKey(L's');
    // The canary's wave asks before the others start; Yes goes on.
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->questions.empty(); })) << TextOf(Item(JobWindow::kStatusLine));
    EXPECT_NE(dialogs->questions.front().find("wave 1 of 2"), std::string::npos) << dialogs->questions.front();
    // Mid-run: a paced printer of the second wave is being sent its
    // firmware. How far the bar has got says little here: how much the
    // system takes in at once is its own affair.
    ASSERT_TRUE(PumpUntil([&] {
        for (const char* name : {"p2", "p3", "p4"})
            if (const int row = RowNamed(name); row >= 0 && Cell(row, Column::Outcome) == "running" &&
                                                Cell(row, Column::Step).rfind("1/", 0) == 0)
                return true;
        return false;
    })) << TextOf(Item(JobWindow::kStatusLine));
    // Esc stops the run, as Ctrl+C does on a terminal; the keyboard stays on
    // a control that can take it.
    Key(VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return CurrentPhase() == Phase::Ended; }));
    EXPECT_NE(TextOf(Item(JobWindow::kCountStrip)).find("cancelled"), std::string::npos)
        << TextOf(Item(JobWindow::kCountStrip));
    ASSERT_NE(GetFocus(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetFocus()));
    Save(JobWindow::kSaveReportButton, "drill-stopped.json");

    // Alt+A: Retry failed, the printers not ok from where they stopped.
    ASSERT_TRUE(IsWindowEnabled(Item(JobWindow::kRetryButton)));
    AltKey(L'a');
    ASSERT_TRUE(PumpUntilEnded()) << TextOf(Item(JobWindow::kStatusLine));
    EXPECT_EQ(TextOf(Item(JobWindow::kCountStrip)).rfind("4 ok \xC2\xB7 2 failed", 0), 0u)
        << TextOf(Item(JobWindow::kCountStrip));
    EXPECT_NE(Cell(RowNamed("p5"), Column::Outcome).find("stalled"), std::string::npos)
        << Cell(RowNamed("p5"), Column::Outcome);
    EXPECT_NE(Cell(RowNamed("p6"), Column::Outcome).find("failed"), std::string::npos)
        << Cell(RowNamed("p6"), Column::Outcome);
    EXPECT_EQ(Cell(RowNamed("p2"), Column::Progress), "100 %");
    Save(JobWindow::kSaveReportButton, "drill-retried.json");
    Save(JobWindow::kSaveJunitButton, "drill-retried-junit.xml");
    Save(JobWindow::kSavePageButton, "drill-retried.html");
    // A save that cannot be written says so, naming the file.
    dialogs->saveFiles.push_back(drill / "no such folder" / "report.json");
    Click(JobWindow::kSaveReportButton);
    ASSERT_EQ(dialogs->warnings.size(), 1u);
    EXPECT_NE(dialogs->warnings.front().find("report.json"), std::string::npos) << dialogs->warnings.front();
    dialogs->warnings.clear();

    // Alt+F: the failed only, and back.
    AltKey(L'f');
    EXPECT_EQ(SendMessageW(Item(JobWindow::kFailedOnlyBox), BM_GETCHECK, 0, 0), BST_CHECKED);
    std::vector<std::string> failed = Names();
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"p5", "p6"}));
    AltKey(L'f');
    EXPECT_EQ(RowCount(), 6);

    // Alt+L reaches the plan, Tab leads on out of it to the rows, and Alt+E
    // reaches them from anywhere.
    AltKey(L'l');
    EXPECT_EQ(GetFocus(), Item(JobWindow::kPlanText));
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), List());
    SetFocus(Item(JobWindow::kOpenButton));
    AltKey(L'e');
    EXPECT_EQ(GetFocus(), List());
    // The arrows move through the rows; a heading's second click turns the
    // order round.
    Key(VK_END);
    EXPECT_EQ(Selected(), 5);
    Key(VK_HOME);
    EXPECT_EQ(Selected(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), 1);
    ClickHeading(Column::Name);
    const std::vector<std::string> once = Names();
    ClickHeading(Column::Name);
    std::vector<std::string> twice = Names();
    std::reverse(twice.begin(), twice.end());
    EXPECT_EQ(once, twice);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end()) || std::is_sorted(once.rbegin(), once.rend()));
}

// A job whose check finds problems shows every one, naming its file, and
// cannot be started.
TEST_F(Win32JobWindow, ARefusedJobShowsItsProblemsAndCannotStart)
{
    const std::filesystem::path job = drill / "refused.toml";
    std::ofstream(job) << "version = 1\n[[file]]\nid = \"fw\"\npath = \"missing.bin\"\nsha256 = \"" << std::string(64, '0')
                       << "\"\n[[printer]]\nname = \"p1\"\nport = \"tcp:127.0.0.1:9\"\n[[step]]\nfirmware = \"fw\"\n";
    dialogs->jobFiles.push_back(job);
    Click(JobWindow::kOpenButton);
    ASSERT_TRUE(PumpUntil([&] { return CurrentPhase() != Phase::Checking && CurrentPhase() != Phase::NoJob; }));
    EXPECT_EQ(CurrentPhase(), Phase::Refused);
    EXPECT_NE(TextOf(Item(JobWindow::kPlanText)).find("missing.bin"), std::string::npos)
        << TextOf(Item(JobWindow::kPlanText));
    EXPECT_FALSE(IsWindowEnabled(Item(JobWindow::kStartButton)));
    EXPECT_TRUE(IsWindowEnabled(Item(JobWindow::kOpenButton)));
    AltKey(L's');
    EXPECT_EQ(CurrentPhase(), Phase::Refused);
    // Nothing changes any more: the timer goes on, the window is not redrawn.
    const int redraws = window->Redraws();
    WaitPumping(std::chrono::milliseconds(1000));
    EXPECT_EQ(window->Redraws(), redraws);
}

TEST_F(Win32JobWindow, PictureAfterARunWithOneFailed)
{
    OpenJob("picture.toml");
    Click(JobWindow::kStartButton);
    ASSERT_TRUE(PumpUntilEnded()) << TextOf(Item(JobWindow::kStatusLine));
    EXPECT_EQ(TextOf(Item(JobWindow::kCountStrip)).rfind("5 ok \xC2\xB7 1 failed", 0), 0u)
        << TextOf(Item(JobWindow::kCountStrip));
    Save(JobWindow::kSaveReportButton, "picture.json");
    SetFocus(List());
    ListView_SetItemState(List(), RowNamed("p5"), LVIS_FOCUSED, LVIS_FOCUSED);
    PumpPendingMessages();
    TakeWindowPicture("job-window-windows", {window->hwnd()});
}

TEST_F(Win32JobWindow, ClosingMidRunStopsEverySendFirst)
{
    OpenJob("drill.toml");
    const std::filesystem::path kept = drill / "closed.json";
    window->Model().KeepWhileRunning(JobWindowModel::Output::Report, Utf8Path(kept));
    Click(JobWindow::kStartButton);
    ASSERT_TRUE(PumpUntil([&] { return Percent("p1") >= 5; })) << TextOf(Item(JobWindow::kStatusLine));
    PostMessageW(window->hwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return closed; }, 30)) << "the window did not close";
    ASSERT_FALSE(dialogs->questions.empty());
    EXPECT_NE(dialogs->questions.back().find("still running"), std::string::npos) << dialogs->questions.back();
    std::ifstream in(kept);
    const Json report = Json::parse(in, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "no report kept in " << Utf8Path(kept);
    EXPECT_EQ(report.value("finished", false), true);
    EXPECT_EQ(report["printers"][0]["name"], "p1");
    EXPECT_EQ(report["printers"][0]["outcome"], "cancelled");
}

// "New from found printers…": the dialog is driven where the window's own
// controls are, through its messages and keys.
class Win32NewJobDialog : public Win32JobWindow {
protected:
    DraftDialog& Open()
    {
        SetFocus(Item(JobWindow::kOpenButton));
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), Item(JobWindow::kNewDraftButton));
        AltKey(L'n');
        EXPECT_NE(window->Draft(), nullptr);
        return *window->Draft();
    }
    HWND DraftItem(DraftDialog::Control id) const { return window->Draft()->Item(id); }
    HWND Printers() const { return DraftItem(DraftDialog::kPrinterList); }
    std::string PrinterCell(int row, int column) const
    {
        wchar_t text[256] = {};
        ListView_GetItemText(Printers(), row, column, text, 256);
        return Utf8FromWide(text);
    }
    std::vector<std::string> StepLines() const
    {
        const HWND list = DraftItem(DraftDialog::kStepList);
        std::vector<std::string> lines;
        for (int i = 0; i < static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
            std::wstring line(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            line.resize(static_cast<std::size_t>(
                SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
            lines.push_back(Utf8FromWide(line));
        }
        return lines;
    }
    // Adds a step of the kind at `index` of the kind box, as Alt+K and
    // Alt+A do; a file step takes the file the dialogs hand out next.
    void AddStep(int index)
    {
        AltKey(L'k');
        EXPECT_EQ(GetFocus(), DraftItem(DraftDialog::kKindBox));
        SendMessageW(DraftItem(DraftDialog::kKindBox), CB_SETCURSEL, index, 0);
        AltKey(L'a');
    }
    bool OkEnabled() const { return IsWindowEnabled(DraftItem(DraftDialog::kOkButton)) != FALSE; }
    bool DraftEnded()
    {
        return PumpUntil([&] { return window->Draft() == nullptr; }, 5);
    }
};

// Under Wine nothing can be browsed: the dialog says why, lists nobody and
// cannot make a job; Esc leaves the window's job as it was.
TEST_F(Win32NewJobDialog, WhereNothingCanBeBrowsedItSaysSoAndCannotMakeAJob)
{
    OpenJob("drill.toml");
    const std::string job = window->Model().JobFile();
    DraftDialog& draft = Open();
    EXPECT_TRUE(IsWindowVisible(draft.hwnd()));
    EXPECT_FALSE(IsWindowEnabled(window->hwnd())) << "the dialog is modal";
    // A file dialog over the disabled window would enable it when it closes.
    EXPECT_EQ(dialogs->owner, draft.hwnd());
    ASSERT_TRUE(PumpUntil([&] { return !window->Model().FindingPrinters(); }, 30));
    WaitPumping(std::chrono::milliseconds(300));
    const std::string status = TextOf(draft.Item(DraftDialog::kFindStatus));
    EXPECT_EQ(status, window->Model().FindStatus());
    EXPECT_FALSE(status.empty());
    EXPECT_EQ(status.find("Looking"), std::string::npos) << status;
    EXPECT_EQ(ListView_GetItemCount(Printers()), 0);
    EXPECT_NE(TextOf(draft.Item(DraftDialog::kNoneFound)).find("No printer"), std::string::npos);
    EXPECT_EQ(TextOf(draft.Item(DraftDialog::kNameText)), "New job");

    // A step does not make up for no printer.
    AddStep(3);
    EXPECT_EQ(StepLines(), (std::vector<std::string>{"1. init"}));
    EXPECT_FALSE(OkEnabled());
    EXPECT_TRUE(dialogs->sentKinds.empty()) << "init sends no file";

    // Tab reaches every control that can be used, and comes round again.
    std::vector<HWND> reached;
    SetFocus(Printers());
    for (int i = 0; i < 12; ++i) {
        reached.push_back(GetFocus());
        Key(VK_TAB);
    }
    for (const DraftDialog::Control id :
         {DraftDialog::kPrinterList, DraftDialog::kLookAgainButton, DraftDialog::kStepList, DraftDialog::kKindBox,
          DraftDialog::kAddStepButton, DraftDialog::kRemoveStepButton, DraftDialog::kNameText,
          DraftDialog::kCancelButton})
        EXPECT_NE(std::find(reached.begin(), reached.end(), draft.Item(id)), reached.end()) << "control " << id;
    EXPECT_EQ(std::find(reached.begin(), reached.end(), draft.Item(DraftDialog::kOkButton)), reached.end());
    SetFocus(draft.Item(DraftDialog::kStepList));
    PumpPendingMessages();
    TakeWindowPicture("new-job-windows", {draft.hwnd()});

    Key(VK_ESCAPE);
    ASSERT_TRUE(DraftEnded());
    EXPECT_TRUE(IsWindowEnabled(window->hwnd()));
    EXPECT_EQ(dialogs->owner, window->hwnd());
    EXPECT_EQ(window->Model().JobFile(), job);
    EXPECT_EQ(CurrentPhase(), Phase::Ready);
    EXPECT_EQ(GetFocus(), Item(JobWindow::kNewDraftButton));
    EXPECT_TRUE(dialogs->saveFiles.empty() && dialogs->warnings.empty());
}

// With printers announced (lent to the model as tests may): every one
// listed and checked; those left checked and the steps as built make the
// job file, which the window then checks. A job file that cannot be made,
// or would replace a file a step sends, is refused and the dialog stays.
TEST_F(Win32NewJobDialog, TheCheckedPrintersAndTheStepsMakeTheJobFile)
{
    const auto announced = [](const char* instance, const char* host, const char* address, const char* uuid) {
        AnnouncedPrinter printer;
        printer.instance = instance;
        printer.host = host;
        printer.addresses = {address, "::1"};
        printer.port = 9100;
        printer.txt = {{"UUID", uuid}};
        return printer;
    };
    const std::vector<AnnouncedPrinter> found{
        announced("Lager", "lager.local", "127.0.0.11", "6f1c2a3e-0000-4000-8000-00000000000a"),
        announced("Halle 2.OG", "halle.local", "127.0.0.12", "6f1c2a3e-0000-4000-8000-00000000000b"),
        announced("Kai", "kai.local", "127.0.0.13", "6f1c2a3e-0000-4000-8000-00000000000c"),
    };
    MakeWindow([found](std::chrono::milliseconds, const std::function<bool()>&,
                       const std::function<bool(const std::vector<AnnouncedPrinter>&)>&) {
        return BrowseResult{found, {}, std::chrono::milliseconds(3000)};
    });
    Open();
    ASSERT_TRUE(PumpUntil([&] { return ListView_GetItemCount(Printers()) == 3; }, 10));
    EXPECT_EQ(TextOf(DraftItem(DraftDialog::kFindStatus)), "3 network printers found");
    EXPECT_EQ(TextOf(DraftItem(DraftDialog::kNoneFound)), "");
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(ListView_GetCheckState(Printers(), row)) << row;
    EXPECT_EQ(PrinterCell(1, 0), "Halle 2.OG");
    EXPECT_EQ(PrinterCell(1, 1), "halle.local");
    EXPECT_EQ(PrinterCell(1, 2), "127.0.0.12");
    EXPECT_EQ(PrinterCell(1, 3), "6f1c2a3e-0000-4000-8000-00000000000b");
    EXPECT_FALSE(OkEnabled()) << "no step yet";

    // Space on the second row leaves it out.
    AltKey(L'p');
    EXPECT_EQ(GetFocus(), Printers());
    Key(VK_DOWN);
    Key(VK_SPACE);
    EXPECT_FALSE(ListView_GetCheckState(Printers(), 1));

    // firmware, binary, init; a file choice cancelled adds nothing; the
    // binary step removed.
    const std::filesystem::path firmware = drill / "fw.bin";
    const std::string firmwareBytes = ReadAll(firmware);
    dialogs->sentFiles = {firmware, firmware};
    AddStep(0);
    AddStep(2);
    AddStep(1);
    AddStep(3);
    EXPECT_EQ(dialogs->sentKinds, (std::vector<std::string>{"firmware", "binary", "dl_firmware"}));
    ASSERT_EQ(StepLines().size(), 3u);
    EXPECT_EQ(StepLines()[1], "2. binary  " + Utf8Path(firmware));
    AltKey(L't');
    Key(VK_UP);
    AltKey(L'r');
    EXPECT_EQ(StepLines(), (std::vector<std::string>{"1. firmware  " + Utf8Path(firmware), "2. init"}));
    AltKey(L'n');
    EXPECT_EQ(GetFocus(), DraftItem(DraftDialog::kNameText));
    SetWindowTextW(DraftItem(DraftDialog::kNameText), L"Line 3 refresh");
    ASSERT_TRUE(OkEnabled());

    struct Refused {
        const char* what;
        std::filesystem::path file;
    };
    for (const Refused& refused : {Refused{"a folder that does not exist", drill / "no such folder" / "new.toml"},
                                   Refused{"the file a step sends", firmware}}) {
        SCOPED_TRACE(refused.what);
        dialogs->warnings.clear();
        dialogs->saveFiles = {refused.file};
        Key(VK_RETURN);
        WaitPumping(std::chrono::milliseconds(200));
        ASSERT_EQ(dialogs->warnings.size(), 1u);
        EXPECT_NE(dialogs->warnings.front().find(Utf8Path(refused.file)), std::string::npos) << dialogs->warnings.front();
        ASSERT_NE(window->Draft(), nullptr) << "the dialog stays";
        EXPECT_TRUE(window->Model().JobFile().empty());
    }
    EXPECT_EQ(ReadAll(firmware), firmwareBytes);

    const std::filesystem::path made = drill / "made from found.toml";
    std::filesystem::remove(made);
    dialogs->warnings.clear();
    dialogs->saveFiles = {made};
    SendMessageW(DraftItem(DraftDialog::kOkButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(DraftEnded());
    EXPECT_TRUE(dialogs->warnings.empty()) << dialogs->warnings.front();
    EXPECT_EQ(window->Model().JobFile(), Utf8Path(made));
    const std::string toml = ReadAll(made);
    EXPECT_NE(toml.find("name = \"Line 3 refresh\""), std::string::npos) << toml;
    EXPECT_NE(toml.find("dnssd:Lager"), std::string::npos) << toml;
    EXPECT_NE(toml.find("dnssd:Kai"), std::string::npos) << toml;
    EXPECT_NE(toml.find("6f1c2a3e-0000-4000-8000-00000000000c"), std::string::npos) << toml;
    EXPECT_EQ(toml.find("Halle"), std::string::npos) << toml;
    EXPECT_LT(toml.find("firmware = "), toml.find("init = true")) << toml;
    EXPECT_EQ(toml.find("binary"), std::string::npos) << toml;
    // The window checks it as a job opened.
    ASSERT_TRUE(PumpUntil([&] { return CurrentPhase() != Phase::Checking; }, 30));
    EXPECT_NE(CurrentPhase(), Phase::NoJob);
    EXPECT_NE(TextOf(Item(JobWindow::kJobFileText)).find("made from found.toml"), std::string::npos);
}

// What a printer's log says: its items, and the bytes of its connections.
struct PrinterLog {
    std::vector<Json> items;
    std::uint64_t received = 0;
    int opened = 0;
    int ended = 0;
};

PrinterLog ReadPrinterLog(const std::filesystem::path& file)
{
    PrinterLog log;
    std::istringstream lines(ReadAll(file));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '{') {
            log.items.push_back(Json::parse(line, nullptr, false));
            continue;
        }
        const auto ended = line.find(" ended after ");
        if (line.find("quav-printer-sim: connection from ") != 0)
            continue;
        if (ended == std::string::npos) {
            ++log.opened;
        } else {
            ++log.ended;
            log.received += std::stoull(line.substr(ended + 13));
        }
    }
    return log;
}

// Every run's report in order, every printer's log: each firmware and init a
// report says reached a printer is an item in that printer's stream, whole
// where the report says ok and cut where it does not, in the same order;
// a printer whose every step was ok received exactly the bytes reported.
TEST(Win32JobWindowStreams, EveryStreamIsWholeOrCutAsTheReportsSay)
{
    const std::filesystem::path drill = DrillFolder();
    if (drill.empty())
        GTEST_SKIP() << "QUAV_JOB_DRILL names no folder (job_window_check.sh sets it)";
    std::vector<Json> reports;
    for (const char* name : {"drill-stopped.json", "drill-retried.json", "picture.json", "closed.json"}) {
        std::ifstream in(drill / name);
        reports.push_back(Json::parse(in, nullptr, false));
        ASSERT_FALSE(reports.back().is_discarded()) << name;
    }
    for (const char* printer : {"p1", "p2", "p3", "p4", "p5", "p6", "p7"}) {
        std::vector<std::pair<std::string, bool>> expected;
        std::uint64_t wireBytes = 0;
        bool everyStepOk = true;
        for (const Json& report : reports)
            for (const Json& entry : report["printers"]) {
                if (entry["name"] != printer)
                    continue;
                for (const Json& step : entry["steps"]) {
                    if (step.value("earlier_run", false) || step["kind"] == "wait")
                        continue;
                    const std::uint64_t bytes = step["wire_bytes"];
                    const bool ok = step["outcome"] == "ok";
                    wireBytes += bytes;
                    everyStepOk = everyStepOk && (ok || bytes == 0);
                    if (bytes > 0)
                        expected.emplace_back(step["kind"], ok);
                }
            }
        // A connection's items are told when it ends, a moment after the
        // sender closed it.
        const std::filesystem::path file = drill / (std::string(printer) + ".log");
        // A paced printer reads what its connection still holds first.
        PrinterLog log = ReadPrinterLog(file);
        std::uintmax_t size = 0;
        for (int tries = 0; tries < 60; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const std::uintmax_t now = std::filesystem::file_size(file);
            log = ReadPrinterLog(file);
            if (log.ended == log.opened && now == size)
                break;
            size = now;
        }
        std::vector<std::pair<std::string, bool>> seen;
        for (const Json& item : log.items)
            seen.emplace_back(item.value("kind", "?"), item.value("ok", false));
        // A step cut before any byte left this system's buffers is no item.
        std::vector<std::pair<std::string, bool>> matched;
        std::size_t next = 0;
        for (const auto& step : expected) {
            if (next < seen.size() && seen[next] == step)
                matched.push_back(seen[next++]);
            else if (step.second)
                matched.push_back(step);
        }
        EXPECT_EQ(next, seen.size()) << printer << ": items the reports do not give\n" << ReadAll(file);
        EXPECT_EQ(seen, matched) << printer << "\n" << ReadAll(file);
        if (everyStepOk)
            EXPECT_EQ(log.received, wireBytes) << printer;
        else
            EXPECT_LE(log.received, wireBytes) << printer;
    }
}

}  // namespace
}  // namespace quav::win
