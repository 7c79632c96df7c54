/*
 * Runs the job window as a view over its model: user commands call the model, and Render draws the
 * model's whole state back into the controls. A timer drives everything that happens without the
 * user: it polls the model, redraws on a change, refreshes an open draft dialog, asks the model's
 * pending question and finishes a delayed close. Modal boxes run message loops of their own in
 * which that timer goes on, so flags guard against asking twice, and the window's existence is
 * checked after a box returns. A close during a running job only requests the stop; the timer
 * destroys the window once the job has ended.
 */
#include "job_window.h"

#include <algorithm>
#include <numeric>

#include "design_font.h"
#include "dialog_navigation.h"
#include "job_window_title.h"
#include "text/utf8_path.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

using window::JobWindowModel;
using Phase = JobWindowModel::Phase;

constexpr const wchar_t* kClassName = L"QuavJobWindow";
// These are designed sizes; Layout and the constructor pass them through Scaled for the window's
// resolution.
constexpr int kOuterWidth = 1000;
constexpr int kOuterHeight = 660;
constexpr int kMargin = 8;
constexpr int kButtonHeight = 26;
constexpr int kLineHeight = 18;
constexpr int kPlanHeight = 130;

// One entry serves both for making the control and for placing it, so a button added to the row
// below needs no further line in BuildControls or Layout. Its command and enabled state are
// handled separately.
struct Placed {
    JobWindow::Control id;
    const wchar_t* kind;
    const wchar_t* caption;
    int width;  // designed; 0 for the full width
    DWORD style;
};

// In the tab order. The ampersands mark each control's Alt key.
constexpr Placed kButtonRow[] = {
    {JobWindow::kOpenButton, L"BUTTON", L"&Open\u2026", 84, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kNewDraftButton, L"BUTTON", L"&New from found printers\u2026", 160, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kStartButton, L"BUTTON", L"&Start", 70, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kStopButton, L"BUTTON", L"S&top", 70, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kRetryButton, L"BUTTON", L"Retry f&ailed", 100, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kFailedOnlyBox, L"BUTTON", L"&Failed only", 100, BS_AUTOCHECKBOX | WS_TABSTOP},
    {JobWindow::kSaveReportButton, L"BUTTON", L"Save &report\u2026", 100, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kSaveJunitButton, L"BUTTON", L"Save &JUnit\u2026", 100, BS_PUSHBUTTON | WS_TABSTOP},
    {JobWindow::kSavePageButton, L"BUTTON", L"Save pa&ge\u2026", 100, BS_PUSHBUTTON | WS_TABSTOP},
};

// An edit control breaks lines only at carriage return plus line feed. An empty string between two
// others becomes a blank line, but one at the very start adds nothing.
std::wstring Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return WideFromUtf8(text);
}

// The reported length leaves out the closing zero, hence the extra place. The length may be an
// overestimate, so the text is cut to the count really copied.
std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The name a save offers: the job file's own, with what is saved after it.
std::string SuggestedName(const std::string& jobFile, const char* ending)
{
    // "floor2.toml" with "-report.json" offers "floor2-report.json"; with no job file the name is
    // "job-report.json".
    const std::string stem = jobFile.empty() ? std::string("job") : Utf8Path(PathFromUtf8(jobFile).stem());
    return stem + ending;
}

}  // namespace

// Has to run before the first window is made, since creating it names this class. The draft
// dialog's class is registered along with it, so NewDraft can rely on it.
void JobWindow::Register(HINSTANCE instance)
{
    RegisterTargetClass(instance, kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        LoadIconW(instance, L"APPICON"));
    DraftDialog::Register(instance);
}

// The window comes first, then its controls, then their places, then the contents; the timer
// starts last, so that no tick finds the window half built.
JobWindow::JobWindow(JobWindowModel::Environment environment, std::unique_ptr<JobDialogs> dialogs) :
    model_(std::move(environment)), dialogs_(std::move(dialogs))
{
    // Made at the unscaled size, because the resolution can be asked only of a window that exists.
    hwnd_ = CreateTargetWindow(*this, WS_EX_CONTROLPARENT, kClassName, WideFromUtf8(kJobWindowTitle).c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, {0, 0, kOuterWidth, kOuterHeight}, nullptr);
    dpi_ = GetDpiForWindow(hwnd_);
    BuildControls();

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Never larger than the work area, which leaves out the taskbar. If scaling asks for 1500 on a
    // work area 1366 wide, the window gets 1366 and starts at its left edge; otherwise half the
    // spare room goes on each side.
    const int width = std::min<int>(Scaled(kOuterWidth, dpi_), work.right - work.left);
    const int height = std::min<int>(Scaled(kOuterHeight, dpi_), work.bottom - work.top);
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Called outright because a window that already has the right size gets no WM_SIZE, and its
    // controls would stay without a size.
    Layout();
    Render();
    SetTimer(hwnd_, kPollTimer, kPollIntervalMs, nullptr);
}

// Covers both ends: a window still open is destroyed here, one the user has closed is already gone
// and only the list object and the fonts are left.
JobWindow::~JobWindow()
{
    if (IsWindow(hwnd_)) {
        // Cleared first, so that destroying the window from here does not call back from
        // WM_NCDESTROY. The draft dialog goes before its owner window.
        closed_ = nullptr;
        draft_.reset();
        DestroyWindow(hwnd_);
    }
    // Released after the window, as its handler may still pass notifications to the list while the
    // controls go. The fonts follow once no control uses them.
    list_.reset();
    ReleaseFonts();
}

// Sets each handle back to null, so it can be called again, as Layout does on every change of
// size.
void JobWindow::ReleaseFonts()
{
    for (HFONT* font : {&font_, &fixedFont_}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

// The order of creation is the tab order, and a label's Alt key moves to the control made after
// it, so each label must stay directly before its own. All start without a size and wait for
// Layout.
void JobWindow::BuildControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](Control id, const wchar_t* kind, const wchar_t* caption, DWORD style, DWORD exStyle = 0) {
        CreateWindowExW(exStyle, kind, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    for (const Placed& control : kButtonRow)
        make(control.id, control.kind, control.caption, control.style);
    make(kJobFileText, L"STATIC", L"No job opened.", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS);
    make(kPlanLabel, L"STATIC", L"P&lan and problems", SS_LEFT);
    make(kPlanText, L"EDIT", L"",
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
         WS_EX_CLIENTEDGE);
    make(kPrintersLabel, L"STATIC", L"Print&ers", SS_LEFT);
    list_ = std::make_unique<JobListView>(hwnd_, kPrinterList, model_);
    make(kCountStrip, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
    make(kStatusLine, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
}

// Places everything from top to bottom for the current client size and resolution; the list takes
// the height left over. It can run any number of times but needs the controls to exist.
void JobWindow::Layout()
{
    ReleaseFonts();
    font_ = CreateDesignFont(15, false, dpi_);
    const auto scaled = [this](int pixels) { return Scaled(pixels, dpi_); };
    // The plan in columns, as the terminal shows it.
    fixedFont_ = CreateFontW(scaled(14), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    // The old fonts have just been deleted, so every child must get the new handle before it
    // paints again. The plan then gets the fixed-width font in place of the common one.
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(Item(kPlanText), WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont_), FALSE);

    RECT client;
    GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int margin = scaled(kMargin);
    int x = margin;
    int y = margin;
    for (const Placed& control : kButtonRow) {
        // A gap sets the saves apart from what runs the job.
        if (control.id == kFailedOnlyBox || control.id == kSaveReportButton)
            x += scaled(12);
        // At 96 dots per inch the first button starts at 8 and is 84 wide, so the next starts at
        // 96, after a gap of 4.
        MoveWindow(Item(control.id), x, y, scaled(control.width), scaled(kButtonHeight), FALSE);
        x += scaled(control.width) + scaled(4);
    }
    y += scaled(kButtonHeight) + scaled(6);
    const int fullWidth = std::max(0, width - 2 * margin);
    MoveWindow(Item(kJobFileText), margin, y, fullWidth, scaled(kLineHeight), FALSE);
    y += scaled(kLineHeight) + scaled(4);
    MoveWindow(Item(kPlanLabel), margin, y, fullWidth, scaled(kLineHeight), FALSE);
    y += scaled(kLineHeight);
    MoveWindow(Item(kPlanText), margin, y, fullWidth, scaled(kPlanHeight), FALSE);
    y += scaled(kPlanHeight) + scaled(6);
    MoveWindow(Item(kPrintersLabel), margin, y, fullWidth, scaled(kLineHeight), FALSE);
    y += scaled(kLineHeight);
    // Keeps room for the two lines under the list: 46 pixels at 96 dots per inch, of which 42 are
    // used and 4 remain as a lower edge. With a client height of 620 the list starts at 234 and
    // gets 340. In a very low window it keeps 60, and the lines below move out of sight.
    const int below = 2 * scaled(kLineHeight) + scaled(10);
    const int listHeight = std::max(scaled(60), height - y - below);
    MoveWindow(list_->hwnd(), margin, y, fullWidth, listHeight, FALSE);
    // Comes after the list has its font and size, because the last column is measured against the
    // list's client width.
    list_->Layout(dpi_);
    y += listHeight + scaled(4);
    MoveWindow(Item(kCountStrip), margin, y, fullWidth, scaled(kLineHeight), FALSE);
    y += scaled(kLineHeight) + scaled(2);
    MoveWindow(Item(kStatusLine), margin, y, fullWidth, scaled(kLineHeight), FALSE);
    // The moves above ask for no repaint, so the whole window is drawn once here and not control
    // by control.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void JobWindow::Show(int how)
{
    ShowWindow(hwnd_, how);
    UpdateWindow(hwnd_);
    // A job already checked when the window appears can be started with the keyboard at once;
    // otherwise the keyboard waits on the open button.
    SetFocus(Item(model_.CanStart() ? kStartButton : kOpenButton));
}

void JobWindow::OpenJob(const std::string& jobFile)
{
    model_.Open(jobFile);
    // Drawn at once, so the new state shows without waiting for the next tick of the timer.
    Render();
}

void JobWindow::SetText(Control id, const std::string& text)
{
    // Set only when it changed: a static redrawn ten times a second flickers,
    // and an edit would lose its scroll position.
    const HWND control = Item(id);
    const std::wstring wide = WideFromUtf8(text);
    if (TextOf(control) != wide)
        SetWindowTextW(control, wide.c_str());
}

// Takes everything from the model and keeps no text of its own, so it may be called after any
// change, even when nothing differs. The text controls are written only where the text has
// changed.
void JobWindow::Render()
{
    const std::string& jobFile = model_.JobFile();
    SetText(kJobFileText, jobFile.empty() ? std::string("No job opened.") : "Job file: " + jobFile);
    // What stops the job first, then what is only worth knowing, then the plan.
    std::vector<std::string> shown;
    for (const std::vector<std::string>* part : {&model_.Problems(), &model_.Notes(), &model_.PlanLines()}) {
        if (part->empty())
            continue;
        // A blank line goes only between parts that have lines: one problem, no notes and three
        // plan lines make five lines in all.
        if (!shown.empty())
            shown.push_back("");
        shown.insert(shown.end(), part->begin(), part->end());
    }
    const HWND plan = Item(kPlanText);
    const std::wstring planText = Joined(shown);
    if (TextOf(plan) != planText)
        SetWindowTextW(plan, planText.c_str());
    SetText(kCountStrip, model_.CountStrip());
    SetText(kStatusLine, model_.StatusLine());
    SendMessageW(Item(kFailedOnlyBox), BM_SETCHECK, model_.FailedOnly() ? BST_CHECKED : BST_UNCHECKED, 0);
    // Has to come before the keyboard is moved below, since a disabled button cannot take it.
    RenderButtons();
    // A job just checked is ready to start: the keyboard goes to "Start",
    // unless the user has moved it elsewhere meanwhile.
    const Phase phase = model_.CurrentPhase();
    if (drawnPhase_ == Phase::Checking && phase == Phase::Ready && GetFocus() == Item(kOpenButton))
        SetFocus(Item(kStartButton));
    drawnPhase_ = phase;
    list_->Refresh();
}

// The "Failed only" box is not in the table and so is never disabled here. The keyboard is checked
// after all states are set, so that it cannot land on a button about to be disabled.
void JobWindow::RenderButtons()
{
    const std::pair<Control, bool> states[] = {
        {kOpenButton, model_.CanOpen()},       {kNewDraftButton, model_.CanOpen()},
        {kStartButton, model_.CanStart()},
        {kStopButton, model_.CanStop()},       {kRetryButton, model_.CanRetryFailed()},
        {kSaveReportButton, model_.CanSave()}, {kSaveJunitButton, model_.CanSave()},
        {kSavePageButton, model_.CanSave()},
    };
    for (const auto& [id, enabled] : states)
        EnableWindow(Item(id), enabled);
    KeepKeyboard();
}

// A button disabled under the keyboard would leave it nowhere: it goes to
// what the user most likely wants next.
void JobWindow::KeepKeyboard()
{
    // Setting the focus would activate this window, so a redraw by the timer must not do it while
    // a modal box, the draft dialog or another program is in front.
    if (GetActiveWindow() != hwnd_)
        return;
    const HWND focused = GetFocus();
    if (focused && IsChild(hwnd_, focused) && IsWindowEnabled(focused))
        return;
    // The first enabled one wins: Stop during a run, Start when a job is ready, then a retry, then
    // opening a job. The list takes the keyboard when none of the four can.
    for (const Control next : {kStopButton, kStartButton, kRetryButton, kOpenButton}) {
        if (IsWindowEnabled(Item(next))) {
            SetFocus(Item(next));
            return;
        }
    }
    SetFocus(list_->hwnd());
}

// The order matters: the model is brought up to date first, so that the question and the end of
// the job are judged by its newest state.
void JobWindow::OnTimer()
{
    if (model_.Poll(JobWindowModel::Clock::now())) {
        ++redraws_;
        Render();
    }
    if (draft_)
        draft_->Refresh();
    if (!asking_ && model_.Question())
        AskQuestion();
    // The delayed close waits for the job to end and for any question box to be answered. It stays
    // the last step because destroying the window calls closed_ before it returns.
    if (closeWhenEnded_ && !asking_ && model_.CurrentPhase() != Phase::Running &&
        model_.CurrentPhase() != Phase::Stopping)
        DestroyWindow(hwnd_);
}

void JobWindow::AskQuestion()
{
    // The box runs a loop of its own, in which this timer goes on: the
    // question is asked once, and answered only while it still stands.
    asking_ = true;
    // The caller has made sure there is a question. A No is passed on as an answer too, so the
    // model is not left waiting.
    const bool goOn = dialogs_->AskYesNo(*model_.Question());
    asking_ = false;
    // While the box was open the window may have been destroyed or the question withdrawn; an
    // answer to a question no longer there must not reach the model.
    if (IsWindow(hwnd_) && model_.Question())
        model_.Answer(goOn);
    Render();
}

void JobWindow::ChooseJob()
{
    const auto chosen = dialogs_->ChooseJobFile();
    if (chosen)
        OpenJob(Utf8Path(*chosen));
}

void JobWindow::NewDraft()
{
    // One draft at a time, and only while the model would accept a new job.
    if (draft_ || !model_.CanOpen())
        return;
    // The callback only notes the result and posts a message. Deleting the dialog right there
    // would destroy it while its own code is still calling; the message is handled after that call
    // has returned.
    draft_ = std::make_unique<DraftDialog>(hwnd_, model_, *dialogs_, [this](bool opened) {
        draftOpened_ = opened;
        PostMessageW(hwnd_, kDraftEnded, 0, 0);
    });
    draft_->Open();
}

// Runs from the posted message, when the dialog can be deleted. A cancelled draft puts the
// keyboard back on the button that opened it.
void JobWindow::DraftEnded()
{
    draft_.reset();
    // A job made is checked as one opened: the keyboard waits on "Open…"
    // to move to "Start" once the check is done.
    SetFocus(Item(draftOpened_ ? kOpenButton : kNewDraftButton));
    Render();
}

void JobWindow::Save(JobWindowModel::Output output)
{
    struct Kind {
        const char* what;
        const char* filter;
        const char* ending;
    };
    static constexpr Kind kinds[] = {
        {"report", "Reports (*.json)|*.json|All files (*.*)|*.*", "-report.json"},
        {"JUnit file", "JUnit files (*.xml)|*.xml|All files (*.*)|*.*", "-junit.xml"},
        {"page", "Web pages (*.html)|*.html|All files (*.*)|*.*", "-report.html"},
    };
    // The output's number picks the entry, so the table must stay in the order of the Output enum.
    const Kind& kind = kinds[static_cast<int>(output)];
    const auto chosen = dialogs_->ChooseSaveFile(kind.what, kind.filter, SuggestedName(model_.JobFile(), kind.ending));
    if (!chosen)
        return;
    // The model answers with an empty string on success; any other text is the reason and is shown
    // as it is.
    const std::string problem = model_.Save(output, Utf8Path(*chosen));
    if (!problem.empty())
        dialogs_->Warn(problem);
}

void JobWindow::OnCommand(int id, int code)
{
    // Tested before the notification code, so Esc works whichever code it arrives with. It stops a
    // running job but never closes the window.
    if (id == IDCANCEL) {  // Esc, as Ctrl+C on a terminal
        if (model_.CanStop())
            model_.Stop();
        Render();
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kOpenButton:
        ChooseJob();
        break;
    case kNewDraftButton:
        NewDraft();
        break;
    case kStartButton:
        // Asked again although the button is disabled when this is not allowed: the model may have
        // moved on since the buttons were last drawn. Stop and retry do the same.
        if (model_.CanStart())
            model_.Start();
        break;
    case kStopButton:
        if (model_.CanStop())
            model_.Stop();
        break;
    case kRetryButton:
        if (model_.CanRetryFailed())
            model_.RetryFailed();
        break;
    case kFailedOnlyBox:
        // The box has already changed its own mark when the click arrives, so its present state is
        // what the user wants.
        model_.ShowFailedOnly(SendMessageW(Item(kFailedOnlyBox), BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    case kSaveReportButton:
        Save(JobWindowModel::Output::Report);
        break;
    case kSaveJunitButton:
        Save(JobWindowModel::Output::Junit);
        break;
    case kSavePageButton:
        Save(JobWindowModel::Output::Page);
        break;
    default:
        return;
    }
    // Shows the effect of the command at once; an unknown identifier has returned before this.
    Render();
}

// Without a job running the window goes straight away. During a run it asks first, then stops the
// job and leaves the destroying to the timer.
void JobWindow::OnClose()
{
    const Phase phase = model_.CurrentPhase();
    if (phase == Phase::Running || phase == Phase::Stopping) {
        // A second close, or one made while the model's question is open, adds no further box; it
        // only notes that the window is to go when the job has ended.
        if (closeWhenEnded_ || asking_) {
            closeWhenEnded_ = true;
            return;
        }
        if (!dialogs_->AskYesNo("The job is still running. Stop every printer's send and close the window?\n\n"
                                "Printers not done are then reported as cancelled."))
            return;
        if (!IsWindow(hwnd_))
            return;
        // The window goes once every send has stopped, so that each
        // printer's end is known and told, not cut off mid-write.
        closeWhenEnded_ = true;
        // The job may have ended while the box was open. Then there is nothing to stop, and the
        // next tick closes the window.
        if (model_.CanStop())
            model_.Stop();
        Render();
        return;
    }
    draft_.reset();
    DestroyWindow(hwnd_);
}

LRESULT JobWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        // The list can send notifications while it is still being made, before list_ is set; those
        // get the default handling.
        if (list_ && list_->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result))
            return result;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_TIMER:
        if (wParam == kPollTimer)
            OnTimer();
        return 0;
    case WM_SIZE:
        // The controls are made after the window, so until then a change of size has nothing to
        // place.
        if (list_)
            Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {Scaled(960, dpi_), Scaled(480, dpi_)};
        return 0;
    }
    case WM_DPICHANGED: {
        // Set before the window is resized, since the size messages that follow already scale by
        // it. Layout is called again afterwards because the suggested rectangle may leave the size
        // as it was.
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_NEXTDLGCTL:
        return MoveKeyboardAsDialogsDo(hwnd, wParam, lParam);
    case WM_CLOSE:
        OnClose();
        return 0;
    case kDraftEnded:
        DraftEnded();
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kPollTimer);
        return 0;
    case WM_NCDESTROY:
        // The last message a window receives, with all its controls already gone, so whoever set
        // closed_ hears of it only when nothing is left on screen.
        if (closed_)
            closed_();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
