#include "main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "design_font.h"
#include "font_dialog.h"
#include "message_pump.h"
#include "text/win32/wide_text.h"
#include "window/app_title.h"
#include "window/list_choice.h"

namespace quav::win {
namespace {

using window::MainWindowModel;

constexpr const wchar_t* kClassName = L"QuavMainWindow";
constexpr int kStatusBarHeight = 20;

struct Placed {
    MainWindow::Control id;
    const wchar_t* kind;
    const wchar_t* caption;
    RECT designed;  // left, top, width, height
    DWORD style;
};

// In the tab order; the model says which buttons are shown.
constexpr Placed kControls[] = {
    {MainWindow::kFirmwareButton, L"BUTTON", L"Download Firmware", {0, 11, 177, 33}, WS_TABSTOP},
    {MainWindow::kDlFirmwareButton, L"BUTTON", L"Download DL Firmware", {0, 136, 176, 32}, WS_TABSTOP},
    {MainWindow::kFontButton, L"BUTTON", L"Download True Type Font", {0, 54, 177, 33}, WS_TABSTOP},
    {MainWindow::kPortLabel, L"STATIC", L"Connection Port", {182, 7, 94, 16}, WS_VISIBLE},
    {MainWindow::kPortList, L"COMBOBOX", L"", {181, 24, 119, 21}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kFontLetterLabel, L"STATIC", L"Font  Number", {182, 51, 80, 16}, WS_VISIBLE},
    {MainWindow::kFontLetterList, L"COMBOBOX", L"", {182, 67, 118, 21}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kChangeModeButton, L"BUTTON", L"Change Mode", {182, 143, 118, 33}, WS_TABSTOP},
    {MainWindow::kBinaryButton, L"BUTTON", L"Download Binary File", {0, 170, 176, 33}, WS_TABSTOP},
    {MainWindow::kInitializeButton, L"BUTTON", L"Initializing the Printer", {0, 96, 177, 33}, WS_TABSTOP},
};

// Tells RenderActions which model action governs each button. A new button needs an entry in
// kControls, one here and a case in OnCommand.
constexpr std::pair<MainWindow::Control, window::Action> kActionButtons[] = {
    {MainWindow::kFirmwareButton, window::Action::Firmware},
    {MainWindow::kDlFirmwareButton, window::Action::DlFirmware},
    {MainWindow::kFontButton, window::Action::Font},
    {MainWindow::kChangeModeButton, window::Action::ChangeMode},
    {MainWindow::kBinaryButton, window::Action::BinaryFile},
    {MainWindow::kInitializeButton, window::Action::Initialize},
};

std::wstring TextOf(HWND control)
{
    // The extra unit is room for the terminating null that GetWindowTextW writes. The reported
    // length may exceed the real one, so the text is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ItemText(HWND list, int item)
{
    // The answer is CB_ERR, which is -1, when the index names no item; that gives an empty text.
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, item, 0);
    if (length < 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The text in an editable list's field. While a picked item is being taken
// over, the field still holds the old text: the item's own counts then.
std::string FieldText(HWND list, int picked)
{
    return Utf8FromWide(picked >= 0 ? ItemText(list, picked) : TextOf(list));
}

}  // namespace

void MainWindow::Register(HINSTANCE instance)
{
    RegisterTargetClass(instance, kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        LoadIconW(instance, L"APPICON"));
    ProgressWindow::Register(instance);
    FontDialog::Register(instance);
}

MainWindow::MainWindow(const Settings& settings, std::unique_ptr<window::Dialogs> dialogs) :
    model_(settings.codeWords), dialogs_(std::move(dialogs)), actions_(settings, model_, *dialogs_, events_, *this)
{
    hwnd_ = CreateTargetWindow(*this, WS_EX_CONTROLPARENT, kClassName, WideFromUtf8(window::kAppTitle).c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               {0, 0, MainWindowModel::kOuterWidth, MainWindowModel::kOuterHeight}, nullptr);
    events_.SetWindow(hwnd_);
    dpi_ = GetDpiForWindow(hwnd_);
    BuildControls();
    Layout();

    // Centred at the designed outer size.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = Scaled(MainWindowModel::kOuterWidth, dpi_);
    const int height = Scaled(MainWindowModel::kOuterHeight, dpi_);
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    progressWindow_ = std::make_unique<ProgressWindow>(
        hwnd_, model_.Progress(), [this] { model_.Cancel(); }, [this] { FollowCountdown(); },
        [this] { ReturnKeyboard(); });
    fontDialog_ = std::make_unique<FontDialog>(hwnd_, *dialogs_);
    model_.SetListener([this](MainWindowModel::Part part) { Render(part); });
    RenderActions();
}

void MainWindow::CloseLater()
{
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void MainWindow::ReturnKeyboard()
{
    if (!IsWindowVisible(hwnd_))
        return;
    const HWND active = GetActiveWindow();
    if (!active || (progressWindow_ && active == progressWindow_->hwnd()))
        SetActiveWindow(hwnd_);
    const HWND target = lastFocused_ && IsWindowEnabled(lastFocused_) && IsWindowVisible(lastFocused_)
                            ? lastFocused_
                            : Item(kFirmwareButton);
    if (GetActiveWindow() == hwnd_)
        SetFocus(target);
}

MainWindow::~MainWindow()
{
    // The listener goes first, so that nothing the model reports during the teardown is drawn into
    // windows that are being destroyed.
    model_.SetListener({});
    if (IsWindow(hwnd_)) {
        // WM_NCDESTROY calls this handler. Cleared here, it runs when the user closes the window
        // but not when the object itself is taken down with the window still open.
        closed_ = nullptr;
        DestroyWindow(hwnd_);
    }
    fontDialog_.reset();
    progressWindow_.reset();
    ReleaseFonts();
}

void MainWindow::ReleaseFonts()
{
    for (HFONT* font : {&windowFont_, &largeBoldFont_, &smallBoldFont_, &labelFont_, &noteFont_}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

void MainWindow::BuildControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const Placed& control : kControls) {
        DWORD style = WS_CHILD | control.style;
        if (std::wstring(control.kind) == L"BUTTON")
            style |= BS_PUSHBUTTON;
        else if (std::wstring(control.kind) == L"COMBOBOX")
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
        CreateWindowExW(0, control.kind, control.caption, style, 0, 0, 0, 0, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    }
    // Below the two lists, in the room before "Change Mode": the designed
    // controls keep their places. Hidden until there is something to note.
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, hwnd_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowseNote)), instance, nullptr);
    CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBar)), instance, nullptr);

    FillList(kPortList, model_.ConnectionItems());
    FillList(kFontLetterList, window::FontLetterItems());
    SetWindowSubclass(Item(kFirmwareButton), FirmwareButtonProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
}

void MainWindow::FillList(Control id, const std::vector<std::string>& items)
{
    // The item picked and the text typed stay as the user left them.
    const HWND list = Item(id);
    // Read before the reset, since CB_RESETCONTENT empties the edit field along with the list.
    const std::wstring typed = TextOf(list);
    const int picked = id == kPortList ? pickedPort_ : pickedFontLetter_;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    SendMessageW(list, CB_SETCURSEL, picked, 0);
    // CB_SETCURSEL has just put the item's text into the field, so text the user had typed must be
    // written back after it. With nothing typed, the picked item's text stands.
    if (!typed.empty())
        SetWindowTextW(list, typed.c_str());
    // Selecting an item by message sends no CBN_SELCHANGE, so the model is told directly, with the
    // text the field now holds.
    const window::ListChoice choice{picked, Utf8FromWide(TextOf(list))};
    if (id == kPortList)
        model_.SetPortChoice(choice);
    else
        model_.SetFontLetterChoice(choice);
}

void MainWindow::Layout()
{
    ReleaseFonts();
    windowFont_ = CreateDesignFont(10, false, dpi_);
    largeBoldFont_ = CreateDesignFont(15, true, dpi_);
    smallBoldFont_ = CreateDesignFont(11, true, dpi_);
    labelFont_ = CreateDesignFont(15, false, dpi_);
    noteFont_ = CreateDesignFont(11, false, dpi_);
    const auto px = [this](int pixels) { return Scaled(pixels, dpi_); };

    for (const Placed& control : kControls) {
        const HWND item = Item(control.id);
        HFONT font = windowFont_;
        if (control.id == kFontButton || control.id == kInitializeButton)
            font = smallBoldFont_;
        else if (std::wstring(control.kind) == L"BUTTON")
            font = largeBoldFont_;
        else if (std::wstring(control.kind) == L"STATIC")
            font = labelFont_;
        SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

        int width = px(control.designed.right);
        int height = px(control.designed.bottom);
        if (std::wstring(control.kind) == L"STATIC") {
            // Labels size themselves to their text from the designed corner.
            const HDC dc = GetDC(item);
            const HGDIOBJ old = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, control.caption, static_cast<int>(wcslen(control.caption)), &extent);
            SelectObject(dc, old);
            ReleaseDC(item, dc);
            width = extent.cx;
        } else if (std::wstring(control.kind) == L"COMBOBOX") {
            // The height given is the field and its drop-down list together.
            SendMessageW(item, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - px(6));
            height = px(200);
        }
        MoveWindow(item, px(control.designed.left), px(control.designed.top), width, height, FALSE);
    }
    SendMessageW(Item(kBrowseNote), WM_SETFONT, reinterpret_cast<WPARAM>(noteFont_), FALSE);
    MoveWindow(Item(kBrowseNote), px(182), px(92), px(MainWindowModel::kOuterWidth - 182 - 16), px(44), FALSE);
    const HWND status = Item(kStatusBar);
    // The bar's own borders, one pixel each, come on top of the height asked for.
    SendMessageW(status, SB_SETMINHEIGHT, px(kStatusBarHeight) - 2, 0);
    SendMessageW(status, WM_SIZE, 0, 0);
    RenderClientHeight();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::Show(int how)
{
    ShowWindow(hwnd_, how);
    UpdateWindow(hwnd_);
    SetFocus(Item(kFirmwareButton));
}

void MainWindow::Render(MainWindowModel::Part part)
{
    switch (part) {
    case MainWindowModel::Part::Actions:
        RenderActions();
        break;
    case MainWindowModel::Part::ClientHeight:
        RenderClientHeight();
        break;
    case MainWindowModel::Part::StatusText:
        SetWindowTextW(Item(kStatusBar), WideFromUtf8(model_.StatusText()).c_str());
        break;
    case MainWindowModel::Part::ConnectionItems:
        RenderPortList();
        break;
    case MainWindowModel::Part::BrowseNote:
        RenderBrowseNote();
        break;
    }
}

void MainWindow::RenderPortList()
{
    const HWND list = Item(kPortList);
    const std::vector<std::string>& items = model_.ConnectionItems();
    const auto shown = static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(list, CB_GETCOUNT, 0, 0), 0));
    bool grown = shown <= items.size();
    for (std::size_t item = 0; grown && item < shown; ++item)
        grown = Utf8FromWide(ItemText(list, static_cast<int>(item))) == items[item];
    if (grown) {
        // Only grown at the end: the field and an open drop-down stay as
        // the user has them.
        for (std::size_t item = shown; item < items.size(); ++item)
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(items[item]).c_str()));
        return;
    }
    const window::ListChoice choice = model_.PortChoice();
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    pickedPort_ = choice.item;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(choice.item), 0);
    SetWindowTextW(list, WideFromUtf8(choice.text).c_str());
    model_.SetPortChoice({pickedPort_, Utf8FromWide(TextOf(list))});
}

void MainWindow::RenderBrowseNote()
{
    const HWND note = Item(kBrowseNote);
    SetWindowTextW(note, WideFromUtf8(model_.BrowseNote()).c_str());
    ShowWindow(note, model_.BrowseNote().empty() ? SW_HIDE : SW_SHOWNA);
}

void MainWindow::RenderActions()
{
    // Disabling the buttons for a send moves the keyboard off the one that
    // had it; remember which, for when the send is done.
    if (model_.IsBusy() && !busyDrawn_) {
        const HWND focused = GetFocus();
        if (focused && IsChild(hwnd_, focused))
            lastFocused_ = focused;
    }
    busyDrawn_ = model_.IsBusy();
    for (const auto& [id, action] : kActionButtons) {
        ShowWindow(Item(id), model_.IsShown(action) ? SW_SHOWNA : SW_HIDE);
        EnableWindow(Item(id), model_.IsEnabled(action));
    }
}

void MainWindow::RenderClientHeight()
{
    const auto height = model_.ClientHeight();
    // Without a height from the model, the window keeps its present size.
    if (!height)
        return;
    RECT outer;
    RECT client;
    GetWindowRect(hwnd_, &outer);
    GetClientRect(hwnd_, &client);
    // The model gives the height of the client area but SetWindowPos takes the outer one, so the
    // frame is measured and added: with 400 outside and 361 inside it is 39, and a wanted 250
    // becomes 289.
    const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, Scaled(*height, dpi_) + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs ahead of the button's own procedure and passes messages on to it, so the button still works
// as usual while typed characters also reach the model. `self` is the window pointer given to
// SetWindowSubclass.
LRESULT CALLBACK MainWindow::FirmwareButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                     DWORD_PTR self)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Letters typed here are the button's, not the dialog keys' mnemonics.
        return DefSubclassProc(hwnd, message, wParam, lParam) | DLGC_WANTCHARS;
    case WM_CHAR:
        // Tab moves the focus and is no character of the button's.
        if (GetFocus() == hwnd && wParam != L'\t')
            reinterpret_cast<MainWindow*>(self)->TypeOnFirmwareButton(static_cast<wchar_t>(wParam));
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Joins UTF-16 units into whole characters before the model sees them. U+1F600 arrives as D83D and
// then DE00: the first is only stored, the second is appended to it, and the model gets one UTF-8
// character.
void MainWindow::TypeOnFirmwareButton(wchar_t unit)
{
    // A character beyond the first plane comes in two messages.
    if (IS_HIGH_SURROGATE(unit)) {
        highSurrogate_ = unit;
        return;
    }
    std::wstring character;
    if (IS_LOW_SURROGATE(unit) && highSurrogate_)
        character += highSurrogate_;
    character += unit;
    // Forgotten after every complete character, so that a high half whose partner never came is
    // not joined to a later one.
    highSurrogate_ = 0;
    model_.TypeOnFirmwareButton(Utf8FromWide(character));
}

// Starts or stops the timer to match the model's countdown, and may be called at any time. The
// flag keeps a running timer from being set again, which would restart its interval and delay the
// next tick.
void MainWindow::FollowCountdown()
{
    if (!model_.Progress().CountdownRunning()) {
        if (countdownTimerOn_)
            KillTimer(hwnd_, kCountdownTimer);
        countdownTimerOn_ = false;
    } else if (!countdownTimerOn_) {
        SetTimer(hwnd_, kCountdownTimer, window::ProgressModel::kCountdownIntervalMs, nullptr);
        countdownTimerOn_ = true;
    }
}

void MainWindow::OnCommand(int id, int code)
{
    switch (id) {
    case kPortList:
    case kFontLetterList:
        // The model follows every change, typed or picked. Typing clears the
        // list's selection; the item last picked stays the one the text is
        // held against, as in the model.
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            const HWND list = Item(static_cast<Control>(id));
            int& picked = id == kPortList ? pickedPort_ : pickedFontLetter_;
            if (code == CBN_SELCHANGE)
                picked = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
            const window::ListChoice choice{picked, FieldText(list, code == CBN_SELCHANGE ? picked : -1)};
            if (id == kPortList)
                model_.SetPortChoice(choice);
            else
                model_.SetFontLetterChoice(choice);
        }
        return;
    case IDCANCEL:  // Esc: stops a send, or ends the countdown
        model_.Cancel();
        return;
    default:
        break;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kFirmwareButton:
        DownloadFirmware();
        break;
    case kDlFirmwareButton:
        DownloadDlFirmware();
        break;
    case kFontButton:
        DownloadFont();
        break;
    case kChangeModeButton:
        ChangeMode();
        break;
    case kBinaryButton:
        DownloadBinaryFile();
        break;
    case kInitializeButton:
        InitializePrinter();
        break;
    default:
        break;
    }
}

void MainWindow::OnClose()
{
    if (model_.RequestClose() == MainWindowModel::CloseDecision::AfterTheSend) {
        // The send stops at its next chance; the window closes once the
        // action has unwound and nothing touches the progress window.
        return;
    }
    DestroyWindow(hwnd_);
}

LRESULT MainWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kCountdownTimer) {
            model_.Progress().Tick();
            FollowCountdown();
        }
        return 0;
    case WM_SIZE:
        SendMessageW(GetDlgItem(hwnd, kStatusBar), WM_SIZE, 0, 0);
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        Layout();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case MessagePump::kRunPosted:
        events_.RunPosted();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kCountdownTimer);
        countdownTimerOn_ = false;
        RemoveWindowSubclass(GetDlgItem(hwnd, kFirmwareButton), FirmwareButtonProcedure, 0);
        return 0;
    case WM_NCDESTROY:
        if (closed_)
            closed_();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
