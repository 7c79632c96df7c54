#include "font_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "design_font.h"
#include "message_pump.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavFontDialog";
constexpr int kOuterWidth = 659;
constexpr int kOuterHeight = 414;
constexpr int kExampleFont = 23;
constexpr int kButtonFont = 17;
constexpr int kColumnWidths[] = {280, 150, 150};
constexpr std::wstring_view kTrueTypeMark = L"(TrueType)";

void SetCell(HWND grid, int row, int column, const std::string& text)
{
    std::wstring wide = WideFromUtf8(text);
    if (column == 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = wide.data();
        SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return;
    }
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(grid, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

std::wstring CellText(HWND grid, int row, int column)
{
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessageW(grid, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

}  // namespace

void FontDialog::Register(HINSTANCE instance)
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClassName;
    RegisterClassExW(&type);
}

FontDialog::FontDialog(HWND owner, Message message, SourceFactory makeSource) :
    owner_(owner), message_(std::move(message)), makeSource_(std::move(makeSource))
{
    const UINT dpi = owner ? GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"Select Font", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, Scaled(kOuterWidth, dpi), Scaled(kOuterHeight, dpi), owner, nullptr,
                            GetModuleHandleW(nullptr), this);
    dialogFont_ = CreateDesignFont(13, false, dpi);
    buttonFont_ = CreateDesignFont(kButtonFont, false, dpi);
    exampleFont_ = CreateDesignFont(kExampleFont, false, dpi);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* kind, const wchar_t* caption, DWORD style, Control id, HFONT font) {
        const HWND control = CreateWindowExW(0, kind, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    // In the tab order: the list first, so it has the keyboard when the dialog opens.
    const HWND grid = make(
        WC_LISTVIEWW, L"",
        WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER,
        kFontGrid, dialogFont_);
    SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW spec{};
        spec.mask = LVCF_WIDTH;
        spec.cx = Scaled(200, dpi);
        SendMessageW(grid, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&spec));
    }
    make(L"BUTTON", L"Example", BS_GROUPBOX, kExampleBox, dialogFont_);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kExampleLabel, exampleFont_);
    // Neither button is the default or the cancel one: Enter and Esc press neither.
    make(L"BUTTON", L"OK", WS_TABSTOP | BS_PUSHBUTTON, kOkButton, buttonFont_);
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, kCancelButton, buttonFont_);
    PlaceControls();
}

FontDialog::~FontDialog()
{
    waiting_ = false;
    if (IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    for (HFONT font : {dialogFont_, buttonFont_, exampleFont_})
        DeleteObject(font);
}

void FontDialog::PlaceControls()
{
    const UINT dpi = GetDpiForWindow(hwnd_);
    const auto place = [this, dpi](Control id, int left, int top, int width, int height) {
        MoveWindow(Item(id), Scaled(left, dpi), Scaled(top, dpi), Scaled(width, dpi), Scaled(height, dpi), TRUE);
    };
    place(kFontGrid, 9, 9, 633, 300);
    place(kExampleBox, 8, 312, 449, 49);
    // The label sits in the group box, placed here as the box's sibling.
    place(kExampleLabel, 8 + 32, 312 + 16, 409, 29);
    place(kOkButton, 472, 320, 80, 40);
    place(kCancelButton, 560, 320, 80, 40);
}

bool FontDialog::FillFontList()
{
    ClearChosen();
    // Centred on the desktop, at every fill.
    RECT window;
    GetWindowRect(hwnd_, &window);
    RECT desktop;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
    SetWindowPos(hwnd_, nullptr, desktop.left + (desktop.right - desktop.left - (window.right - window.left)) / 2,
                 desktop.top + (desktop.bottom - desktop.top - (window.bottom - window.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    std::optional<std::vector<FontRow>> rows;
    try {
        const auto source = makeSource_();
        rows = BuildFontList(*source);
    } catch (const std::exception& error) {
        // A value that cannot be read stops the fill; the grid keeps its rows.
        message_(hwnd_, error.what(), {});
        return false;
    }
    if (!rows) {
        message_(hwnd_, kCantOpenFont, {});
        return true;
    }

    const HWND grid = Item(kFontGrid);
    const int previous = CurrentRow();
    // The example follows the user's selection only, not the refill.
    filling_ = true;
    rows_ = std::move(*rows);
    SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
    SendMessageW(grid, LVM_DELETEALLITEMS, 0, 0);
    const int count = static_cast<int>(rows_.size());
    for (int row = 0; row < count; ++row) {
        const FontRow& font = rows_[static_cast<std::size_t>(row)];
        SetCell(grid, row, 0, font.name);
        SetCell(grid, row, 1, font.file);
        SetCell(grid, row, 2, font.SizeText());
    }
    // The grid never has fewer than one row; the one left offers no font.
    if (count == 0)
        SetCell(grid, 0, 0, "");
    const int current = std::clamp(previous, 0, std::max(count, 1) - 1);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(grid, LVM_SETITEMSTATE, current, reinterpret_cast<LPARAM>(&state));
    filling_ = false;
    const UINT dpi = GetDpiForWindow(hwnd_);
    for (int column = 0; column < 3; ++column)
        SendMessageW(grid, LVM_SETCOLUMNWIDTH, column, Scaled(kColumnWidths[column], dpi));
    SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(grid, nullptr, TRUE);
    return true;
}

int FontDialog::CurrentRow() const
{
    return static_cast<int>(SendMessageW(Item(kFontGrid), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void FontDialog::ChooseFont()
{
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    SetExample(CurrentRow());
    PlaceControls();
    SetFocus(Item(kFontGrid));
    if (!FillFontList() || !chosen_.empty() || !IsWindowVisible(hwnd_))
        return;

    // Waits in the message loop: OK, Cancel or closing end the wait, and so
    // does another window becoming the active one (the dialog then stays open).
    waiting_ = true;
    MSG message;
    while (waiting_ && GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchOne(message);
    if (waiting_ && message.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(message.wParam));
    waiting_ = false;
}

void FontDialog::EndChoice()
{
    waiting_ = false;
    ShowWindow(hwnd_, SW_HIDE);
    if (owner_)
        SetActiveWindow(owner_);
}

void FontDialog::ChooseHighlighted()
{
    const int row = CurrentRow();
    if (row >= 0 && row < static_cast<int>(rows_.size())) {
        const FontRow& font = rows_[static_cast<std::size_t>(row)];
        chosen_ = {font.name, font.file, font.path};
    } else {
        chosen_ = {};
    }
    EndChoice();
}

void FontDialog::CancelChoice()
{
    chosen_ = {};
    EndChoice();
}

std::string FontDialog::ExampleText() const
{
    const HWND label = Item(kExampleLabel);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

void FontDialog::SetExample(int row)
{
    const std::wstring text = row >= 0 ? CellText(Item(kFontGrid), row, 0) : std::wstring();
    const std::size_t mark = text.find(kTrueTypeMark);
    const std::wstring caption = mark != std::wstring::npos && mark > 0 ? text.substr(0, mark) : std::wstring();
    SetWindowTextW(Item(kExampleLabel), caption.c_str());
    // The caption ends with the blank before the mark; the face is the rest.
    if (caption.size() > 1) {
        exampleFace_ = caption.substr(0, caption.size() - 1);
        LOGFONTW face{};
        GetObjectW(exampleFont_, sizeof face, &face);
        wcsncpy(face.lfFaceName, exampleFace_.c_str(), LF_FACESIZE - 1);
        face.lfFaceName[LF_FACESIZE - 1] = L'\0';
        const HFONT font = CreateFontIndirectW(&face);
        SendMessageW(Item(kExampleLabel), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        DeleteObject(exampleFont_);
        exampleFont_ = font;
    }
}

LRESULT FontDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kOkButton)
            ChooseHighlighted();
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCancelButton)
            CancelChoice();
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == kFontGrid && header->code == LVN_ITEMCHANGED && !filling_) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED))
                SetExample(change->iItem);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            waiting_ = false;
        else
            PlaceControls();
        return 0;
    case WM_CLOSE:
        // Closing hides it; neither text changes.
        EndChoice();
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK FontDialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* dialog = static_cast<FontDialog*>(create->lpCreateParams);
        dialog->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    }
    auto* dialog = reinterpret_cast<FontDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return dialog ? dialog->Handle(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quav::win
