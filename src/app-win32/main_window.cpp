#include "main_window.h"

#include <commctrl.h>

#include "app/app_title.h"
#include "design_font.h"
#include "font_dialog.h"
#include "port/system_port.h"
#include "text/win32/wide_text.h"
#include "window_host.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavMainWindow";
constexpr int kOuterWidth = 400;
constexpr int kOuterHeight = 260;
constexpr int kRevealedClientHeight = 240;
constexpr std::size_t kTypedWordLimit = 20;
constexpr int kStatusBarHeight = 20;

struct Placed {
    MainWindow::Control id;
    const wchar_t* kind;
    const wchar_t* caption;
    RECT designed;  // left, top, width, height
    DWORD style;
};

// In the tab order; the hidden buttons wait for their code words.
constexpr Placed kControls[] = {
    {MainWindow::kFirmwareButton, L"BUTTON", L"Download Firmware", {0, 11, 177, 33}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kDlFirmwareButton, L"BUTTON", L"Download DL Firmware", {0, 136, 176, 32}, WS_TABSTOP},
    {MainWindow::kFontButton, L"BUTTON", L"Download True Type Font", {0, 54, 177, 33}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kPortLabel, L"STATIC", L"Connection Port", {182, 7, 94, 16}, WS_VISIBLE},
    {MainWindow::kPortList, L"COMBOBOX", L"", {181, 24, 119, 21}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kFontLetterLabel, L"STATIC", L"Font  Number", {182, 51, 80, 16}, WS_VISIBLE},
    {MainWindow::kFontLetterList, L"COMBOBOX", L"", {182, 67, 118, 21}, WS_TABSTOP | WS_VISIBLE},
    {MainWindow::kChangeModeButton, L"BUTTON", L"Change Mode", {182, 143, 118, 33}, WS_TABSTOP},
    {MainWindow::kBinaryButton, L"BUTTON", L"Download Binary File", {0, 170, 176, 33}, WS_TABSTOP},
    {MainWindow::kInitializeButton, L"BUTTON", L"Initializing the Printer", {0, 96, 177, 33}, WS_TABSTOP | WS_VISIBLE},
};

constexpr MainWindow::Control kActionButtons[] = {
    MainWindow::kFirmwareButton,   MainWindow::kDlFirmwareButton, MainWindow::kFontButton,
    MainWindow::kChangeModeButton, MainWindow::kBinaryButton,     MainWindow::kInitializeButton,
};

std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

int ChosenListItem(HWND list)
{
    int index = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    const std::wstring typed = TextOf(list);
    const auto itemText = [list](int item) {
        std::wstring text(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
        text.resize(
            static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
        return text;
    };
    if (index >= 0 && itemText(index) == typed)
        return index;
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (index = 0; index < count; ++index)
        if (itemText(index) == typed)
            return index;
    return -1;
}

void MainWindow::Register(HINSTANCE instance)
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.hIcon = LoadIconW(instance, L"APPICON");
    type.lpszClassName = kClassName;
    RegisterClassExW(&type);
    ProgressWindow::Register(instance);
    FontDialog::Register(instance);
}

MainWindow::MainWindow(const Settings& settings, std::unique_ptr<Dialogs> dialogs) :
    codeWords_(settings.codeWords), fontNameEncoding_(settings.fontNameEncoding), dialogs_(std::move(dialogs))
{
    const std::map<std::string, std::string> ports = settings.ports;
    makeDevice_ = [ports] { return MakeSystemDevice(ports); };
    const std::string vendor = settings.usbVendorId;
    findUsbPrinter_ = [vendor] { return FindSystemUsbPrinter(vendor); };
    host_ = std::make_unique<WindowHost>(*this);

    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, WideFromUtf8(kAppTitle).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, kOuterWidth,
                            kOuterHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    dpi_ = GetDpiForWindow(hwnd_);
    BuildControls();
    Layout();

    // Centred at the designed outer size.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = Scaled(kOuterWidth, dpi_);
    const int height = Scaled(kOuterHeight, dpi_);
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    progressWindow_ = std::make_unique<ProgressWindow>(
        hwnd_, [this] { CancelRequested(); }, 0, 0, 0);
    fontDialog_ =
        std::make_unique<FontDialog>(hwnd_, [this](HWND owner, const std::string& text, const std::string& detail) {
            dialogs_->Message(owner, text, detail);
        });
}

MainWindow::~MainWindow()
{
    if (IsWindow(hwnd_)) {
        closed_ = nullptr;
        DestroyWindow(hwnd_);
    }
    fontDialog_.reset();
    progressWindow_.reset();
    ReleaseFonts();
}

void MainWindow::ReleaseFonts()
{
    for (HFONT* font : {&windowFont_, &largeBoldFont_, &smallBoldFont_, &labelFont_}) {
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
    CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBar)), instance, nullptr);

    const HWND ports = Item(kPortList);
    SendMessageW(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"USB"));
    SendMessageW(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"LPT1"));
    for (int n = 1; n <= 8; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n) + L" 115200";
        SendMessageW(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(ports, CB_SETCURSEL, 0, 0);
    const HWND letters = Item(kFontLetterList);
    for (wchar_t c = L'A'; c <= L'Z'; ++c) {
        const wchar_t item[] = {L'T', c, L'\0'};
        SendMessageW(letters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessageW(letters, CB_SETCURSEL, 0, 0);

    SetWindowSubclass(Item(kFirmwareButton), FirmwareButtonProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
}

void MainWindow::Layout()
{
    ReleaseFonts();
    windowFont_ = CreateDesignFont(10, false, dpi_);
    largeBoldFont_ = CreateDesignFont(15, true, dpi_);
    smallBoldFont_ = CreateDesignFont(11, true, dpi_);
    labelFont_ = CreateDesignFont(15, false, dpi_);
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
    const HWND status = Item(kStatusBar);
    // The bar's own borders, one pixel each, come on top of the height asked for.
    SendMessageW(status, SB_SETMINHEIGHT, px(kStatusBarHeight) - 2, 0);
    SendMessageW(status, WM_SIZE, 0, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::Show(int how)
{
    ShowWindow(hwnd_, how);
    UpdateWindow(hwnd_);
    SetFocus(Item(kFirmwareButton));
}

int MainWindow::GetPortIndex() const
{
    const int index = ChosenListItem(Item(kPortList));
    switch (index) {
    case 0:
        return kPortIndexUsb;
    case 1:
        return kPortIndexLpt1;
    default:
        return index >= 2 && index <= 9 ? index - 1 : index;
    }
}

DownloadHost& MainWindow::Host()
{
    return *host_;
}

void MainWindow::SetStatusText(const std::string& text)
{
    statusText_ = text;
    SetWindowTextW(Item(kStatusBar), WideFromUtf8(text).c_str());
}

LRESULT CALLBACK MainWindow::FirmwareButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                     DWORD_PTR self)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Letters typed here are the button's, not the dialog keys' mnemonics.
        return DefSubclassProc(hwnd, message, wParam, lParam) | DLGC_WANTCHARS;
    case WM_CHAR:
        if (GetFocus() == hwnd && wParam != L'\t')
            reinterpret_cast<MainWindow*>(self)->TypeOnFirmwareButton(static_cast<wchar_t>(wParam));
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void MainWindow::TypeOnFirmwareButton(wchar_t c)
{
    typedWord_ += c;
    if (typedWord_.size() > kTypedWordLimit)
        typedWord_.clear();
    const auto matches = [this](const std::string& word) { return !word.empty() && typedWord_ == WideFromUtf8(word); };
    const auto show = [this](Control id, bool shown) { ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE); };
    if (matches(codeWords_.dlFirmware)) {
        SetClientHeight(kRevealedClientHeight);
        show(kBinaryButton, false);
        show(kDlFirmwareButton, true);
        typedWord_.clear();
    } else if (matches(codeWords_.changeMode)) {
        SetClientHeight(kRevealedClientHeight);
        show(kChangeModeButton, true);
        typedWord_.clear();
    } else if (matches(codeWords_.binaryFile)) {
        SetClientHeight(kRevealedClientHeight);
        show(kDlFirmwareButton, false);
        show(kBinaryButton, true);
        typedWord_.clear();
    }
}

void MainWindow::SetClientHeight(int height)
{
    clientHeight_ = height;
    RECT outer;
    RECT client;
    GetWindowRect(hwnd_, &outer);
    GetClientRect(hwnd_, &client);
    const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, Scaled(height, dpi_) + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::StartCountdownTimer()
{
    countdownRunning_ = true;
    if (progressWindow_)
        progressWindow_->Show();
    SetTimer(hwnd_, kCountdownTimer, 1000, nullptr);
}

void MainWindow::CountdownTick()
{
    if (!progressWindow_) {
        KillTimer(hwnd_, kCountdownTimer);
        countdownRunning_ = false;
        return;
    }
    Gauge& gauge = progressWindow_->gauge();
    gauge.SetProgress(gauge.Progress() + 1);
    if (gauge.Progress() > gauge.MaxValue() - 1) {
        KillTimer(hwnd_, kCountdownTimer);
        countdownRunning_ = false;
        progressWindow_->Hide();
    }
}

void MainWindow::StopCountdown()
{
    if (!countdownRunning_)
        return;
    KillTimer(hwnd_, kCountdownTimer);
    countdownRunning_ = false;
    Gauge& gauge = progressWindow_->gauge();
    gauge.SetProgress(gauge.MaxValue());
    progressWindow_->Hide();
}

void MainWindow::CancelRequested()
{
    if (busy_)
        host_->Cancel();
    else
        StopCountdown();
}

void MainWindow::OnCommand(int id, int code)
{
    if (code != BN_CLICKED && id != IDCANCEL)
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
    case IDCANCEL:  // Esc
        if (busy_)
            host_->Cancel();
        break;
    default:
        break;
    }
}

void MainWindow::OnClose()
{
    if (busy_) {
        // The send stops at its next chance; the window closes once the
        // action has unwound and nothing touches the progress window.
        closePending_ = true;
        host_->Cancel();
        return;
    }
    DestroyWindow(hwnd_);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kCountdownTimer)
            CountdownTick();
        return 0;
    case WM_SIZE:
        SendMessageW(Item(kStatusBar), WM_SIZE, 0, 0);
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        Layout();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd_, kCountdownTimer);
        countdownRunning_ = false;
        RemoveWindowSubclass(Item(kFirmwareButton), FirmwareButtonProcedure, 0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        if (closed_)
            closed_();
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK MainWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* window = static_cast<MainWindow*>(create->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return window ? window->Handle(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

void MainWindow::SetActionsEnabled(bool enabled)
{
    for (Control id : kActionButtons)
        EnableWindow(Item(id), enabled);
}

}  // namespace quav::win
