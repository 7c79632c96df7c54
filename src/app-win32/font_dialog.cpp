#include "font_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "design_font.h"
#include "message_pump.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavFontDialog";
constexpr int kOuterWidth = window::FontDialogModel::kOuterWidth;
constexpr int kOuterHeight = window::FontDialogModel::kOuterHeight;
constexpr int kExampleFont = 23;
constexpr int kButtonFont = 17;

// Column 0 inserts the row and the other columns only set text in it, so a row's cells must be
// written from column 0 on. The text is a local copy because the item takes a pointer to writable
// characters.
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

}  // namespace

void FontDialog::Register(HINSTANCE instance)
{
    // The program's own icon in the title bar, as the main window has it.
    RegisterTargetClass(instance, kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        LoadIconW(instance, L"APPICON"));
}

FontDialog::FontDialog(HWND owner, window::Dialogs& dialogs, SourceFactory makeSource) :
    owner_(owner), dialogs_(dialogs), makeSource_(std::move(makeSource))
{
    // Without an owner the sizes are taken at 96 dots per inch, unscaled.
    const UINT dpi = owner ? GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    // Placed at the centre of the desktop by every fill.
    hwnd_ = CreateTargetWindow(*this, WS_EX_CONTROLPARENT, kClassName, L"Select Font", WS_OVERLAPPEDWINDOW,
                               {0, 0, Scaled(kOuterWidth, dpi), Scaled(kOuterHeight, dpi)}, owner);
    dialogFont_ = CreateDesignFont(13, false, dpi);
    buttonFont_ = CreateDesignFont(kButtonFont, false, dpi);
    exampleFont_ = CreateDesignFont(kExampleFont, false, dpi);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Controls start with no size and get their places from PlaceControls at the end. A control
    // does not own the font it is given, so the fonts must last as long as the window.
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
    for (int column = 0; column < window::FontDialogModel::kColumns; ++column) {
        LVCOLUMNW spec{};
        spec.mask = LVCF_WIDTH;
        // A starting width only; RenderRows sets the final one.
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
    DetachTarget(hwnd_);
    // The window may already have been destroyed along with its owner. It goes before the fonts,
    // which its controls still use.
    if (IsWindow(hwnd_))
        DestroyWindow(hwnd_);
    for (HFONT font : {dialogFont_, buttonFont_, exampleFont_})
        DeleteObject(font);
}

// Runs again at every activation and every ChooseFont, so the controls follow a changed
// resolution. At 144 dots per inch the OK button's left edge moves from 472 to 708 and its width
// grows from 80 to 120.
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
    // Centred on the desktop, at every fill.
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    RECT desktop;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
    // The work area need not start at 0. With a task bar 60 pixels wide at the left of a 1920
    // pixel screen, a 660 pixel window goes to 60 + (1860 - 660) / 2 = 660.
    SetWindowPos(hwnd_, nullptr, desktop.left + (desktop.right - desktop.left - (frame.right - frame.left)) / 2,
                 desktop.top + (desktop.bottom - desktop.top - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // A message is shown before the rows are drawn. The result tells ChooseFont whether there is
    // anything to wait for.
    const auto fill = model_.Refill(makeSource_);
    if (!fill.message.empty())
        dialogs_.Message(fill.message, {});
    if (fill.rowsChanged)
        RenderRows();
    return fill.awaitChoice;
}

void FontDialog::RenderRows()
{
    const HWND grid = Item(kFontGrid);
    const int previous = CurrentRow();
    // The example follows the user's selection only, not the refill.
    filling_ = true;
    SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
    SendMessageW(grid, LVM_DELETEALLITEMS, 0, 0);
    const int count = model_.RowCount();
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < window::FontDialogModel::kColumns; ++column)
            SetCell(grid, row, column, model_.Cell(row, column));
    const int current = std::clamp(previous, 0, count - 1);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(grid, LVM_SETITEMSTATE, current, reinterpret_cast<LPARAM>(&state));
    model_.SetCurrentRow(current);
    filling_ = false;
    const UINT dpi = GetDpiForWindow(hwnd_);
    // The designed widths at every fill, whatever a cell holds: a font
    // installed for one user gives its file's whole path, which the list
    // cuts with an ellipsis rather than push the size out of view.
    for (int column = 0; column < window::FontDialogModel::kColumns; ++column)
        SendMessageW(grid, LVM_SETCOLUMNWIDTH, column, Scaled(window::FontDialogModel::kColumnWidths[column], dpi));
    SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(grid, nullptr, TRUE);
}

int FontDialog::CurrentRow() const
{
    // The search starts before the first row and gives -1 if no row has the focus.
    return static_cast<int>(SendMessageW(Item(kFontGrid), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void FontDialog::ChooseFont()
{
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    // Shown: the example follows the row the grid still holds from the last fill.
    model_.SetCurrentRow(CurrentRow());
    model_.Shown();
    RenderExample();
    PlaceControls();
    SetFocus(Item(kFontGrid));
    const bool awaitChoice = FillFontList();
    // Every opening starts at the names, however far the last one was
    // scrolled sideways.
    const HWND grid = Item(kFontGrid);
    if (const int scrolled = GetScrollPos(grid, SB_HORZ); scrolled != 0)
        SendMessageW(grid, LVM_SCROLL, -scrolled, 0);
    if (!awaitChoice || !Chosen().empty() || !IsWindowVisible(hwnd_))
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

// Only clears the flag and hides the window; ChooseFont returns once the current message has been
// dispatched. The chosen font is left alone, so callers set or clear it first.
void FontDialog::EndChoice()
{
    waiting_ = false;
    ShowWindow(hwnd_, SW_HIDE);
    if (owner_)
        SetActiveWindow(owner_);
}

void FontDialog::ChooseHighlighted()
{
    // The row is read from the grid at the moment of the click, so the choice matches what is
    // highlighted there.
    model_.SetCurrentRow(CurrentRow());
    model_.ChooseCurrent();
    EndChoice();
}

void FontDialog::CancelChoice()
{
    model_.ClearChosen();
    EndChoice();
}

std::string FontDialog::ExampleText() const
{
    const HWND label = Item(kExampleLabel);
    // One more character for the null that GetWindowTextW writes; the second resize cuts the text
    // to the count really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

void FontDialog::RenderExample()
{
    SetWindowTextW(Item(kExampleLabel), WideFromUtf8(model_.ExampleCaption()).c_str());
    const std::string& face = model_.ExampleFace();
    // The caption is set every time, but the font is rebuilt only for a new, non-empty face.
    if (face.empty() || face == drawnFace_)
        return;
    LOGFONTW design{};
    // Starts from the present example font, so height and weight stay and only the face changes.
    GetObjectW(exampleFont_, sizeof design, &design);
    const std::wstring wide = WideFromUtf8(face);
    wcsncpy(design.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
    // wcsncpy writes no null when it cuts a name at 31 characters.
    design.lfFaceName[LF_FACESIZE - 1] = L'\0';
    const HFONT font = CreateFontIndirectW(&design);
    // The label gets the new font before the old one is deleted, as it draws with the old one
    // until then.
    SendMessageW(Item(kExampleLabel), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    DeleteObject(exampleFont_);
    exampleFont_ = font;
    drawnFace_ = face;
}

LRESULT FontDialog::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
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
            // The grid reports selection and focus changes alike; only a row that gains the focus
            // moves the example.
            if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED)) {
                model_.SelectRow(change->iItem);
                RenderExample();
            }
        }
        return 0;
    }
    // Losing activation ends the wait but leaves the window open, and its buttons still work.
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            waiting_ = false;
        else
            PlaceControls();
        return 0;
    // Not passed on to DefWindowProcW, which would destroy the window; it is needed again for the
    // next choice.
    case WM_CLOSE:
        // Closing hides it; neither text changes.
        EndChoice();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
