#include "draft_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "design_font.h"
#include "dialog_navigation.h"
#include "draft_choice.h"
#include "text/utf8_path.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavDraftDialog";
constexpr const char* kTitle = "New job from found printers";
constexpr const char* kDefaultName = "New job";
constexpr int kOuterWidth = 680;
constexpr int kOuterHeight = 510;
constexpr int kMargin = 10;
constexpr int kButtonHeight = 26;
constexpr int kLineHeight = 18;
constexpr int kPrinterListHeight = 150;
constexpr int kStepListHeight = 110;

// The printer list's columns and their designed widths; the last takes the
// room left.
constexpr const wchar_t* kPrinterHeadings[] = {L"Instance", L"Host", L"Address", L"UUID"};
constexpr int kPrinterWidths[] = {170, 150, 130, 0};

std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Set only when it changed, so that a line polled ten times a second does
// not flicker.
void SetTextOf(HWND control, const std::string& text)
{
    const std::wstring wide = WideFromUtf8(text);
    if (TextOf(control) != wide)
        SetWindowTextW(control, wide.c_str());
}

}  // namespace

void DraftDialog::Register(HINSTANCE instance)
{
    RegisterTargetClass(instance, kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

DraftDialog::DraftDialog(HWND owner, window::JobWindowModel& model, JobDialogs& dialogs, Ended ended) :
    model_(model), dialogs_(dialogs), ended_(std::move(ended)), owner_(owner)
{
    dpi_ = owner ? GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    const int width = Scaled(kOuterWidth, dpi_);
    const int height = Scaled(kOuterHeight, dpi_);
    RECT place{0, 0, width, height};
    if (owner) {
        // Centred on the job window, on the screen that shows it.
        RECT ownerPlace{};
        GetWindowRect(owner, &ownerPlace);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        const int left = std::clamp<int>(ownerPlace.left + (ownerPlace.right - ownerPlace.left - width) / 2,
                                         work.left, std::max<int>(work.left, work.right - width));
        const int top = std::clamp<int>(ownerPlace.top + (ownerPlace.bottom - ownerPlace.top - height) / 2,
                                        work.top, std::max<int>(work.top, work.bottom - height));
        place = {left, top, left + width, top + height};
    }
    hwnd_ = CreateTargetWindow(*this, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName,
                               WideFromUtf8(kTitle).c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               place, owner);
    BuildControls();
    Layout();
}

DraftDialog::~DraftDialog()
{
    if (open_ && owner_) {
        EnableWindow(owner_, TRUE);
        dialogs_.SetOwner(owner_);
    }
    if (IsWindow(hwnd_))
        DestroyWindow(hwnd_);
    if (font_)
        DeleteObject(font_);
}

void DraftDialog::BuildControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](Control id, const wchar_t* kind, const wchar_t* caption, DWORD style, DWORD exStyle = 0) {
        return CreateWindowExW(exStyle, kind, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    // In the tab order. The ampersands mark each control's Alt key.
    make(kPrintersLabel, L"STATIC", L"&Printers found", SS_LEFT);
    const HWND list = make(kPrinterList, WC_LISTVIEWW, L"",
                           LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
                           WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < static_cast<int>(std::size(kPrinterHeadings)); ++column) {
        LVCOLUMNW heading{};
        heading.mask = LVCF_TEXT | LVCF_WIDTH;
        heading.pszText = const_cast<wchar_t*>(kPrinterHeadings[column]);
        heading.cx = Scaled(kPrinterWidths[column], dpi_);
        ListView_InsertColumn(list, column, &heading);
    }
    make(kFindStatus, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
    make(kLookAgainButton, L"BUTTON", L"&Look again", BS_PUSHBUTTON | WS_TABSTOP);
    make(kNoneFound, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
    make(kStepsLabel, L"STATIC", L"S&teps, sent in this order", SS_LEFT);
    make(kStepList, L"LISTBOX", L"",
         LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    make(kKindLabel, L"STATIC", L"&Kind", SS_LEFT | SS_CENTERIMAGE);
    const HWND kinds = make(kKindBox, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    for (const job::StepKind kind : kDraftStepKinds)
        SendMessageW(kinds, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(std::string(job::StepKindKey(kind))).c_str()));
    SendMessageW(kinds, CB_SETCURSEL, 0, 0);
    make(kAddStepButton, L"BUTTON", L"&Add step\u2026", BS_PUSHBUTTON | WS_TABSTOP);
    make(kRemoveStepButton, L"BUTTON", L"&Remove step", BS_PUSHBUTTON | WS_TABSTOP);
    make(kNameLabel, L"STATIC", L"Job &name", SS_LEFT | SS_CENTERIMAGE);
    make(kNameText, L"EDIT", WideFromUtf8(kDefaultName).c_str(), ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    make(kOkButton, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP);
    make(kCancelButton, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP);
}

void DraftDialog::Layout()
{
    if (font_)
        DeleteObject(font_);
    font_ = CreateDesignFont(15, false, dpi_);
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    const auto scaled = [this](int pixels) { return Scaled(pixels, dpi_); };
    RECT client;
    GetClientRect(hwnd_, &client);
    const int margin = scaled(kMargin);
    const int width = std::max(0, static_cast<int>(client.right) - 2 * margin);
    const int button = scaled(kButtonHeight);
    const int line = scaled(kLineHeight);
    int y = margin;
    MoveWindow(Item(kPrintersLabel), margin, y, width, line, FALSE);
    y += line;
    const HWND list = Item(kPrinterList);
    MoveWindow(list, margin, y, width, scaled(kPrinterListHeight), FALSE);
    int used = 0;
    for (int column = 0; column + 1 < static_cast<int>(std::size(kPrinterWidths)); ++column) {
        ListView_SetColumnWidth(list, column, scaled(kPrinterWidths[column]));
        used += scaled(kPrinterWidths[column]);
    }
    ListView_SetColumnWidth(list, std::size(kPrinterWidths) - 1,
                            std::max(scaled(120), width - used - GetSystemMetrics(SM_CXVSCROLL) - scaled(6)));
    y += scaled(kPrinterListHeight) + scaled(4);
    const int lookWidth = scaled(100);
    MoveWindow(Item(kFindStatus), margin, y + (button - line) / 2, width - lookWidth - scaled(8), line, FALSE);
    MoveWindow(Item(kLookAgainButton), margin + width - lookWidth, y, lookWidth, button, FALSE);
    y += button + scaled(2);
    MoveWindow(Item(kNoneFound), margin, y, width, line, FALSE);
    y += line + scaled(8);
    MoveWindow(Item(kStepsLabel), margin, y, width, line, FALSE);
    y += line;
    MoveWindow(Item(kStepList), margin, y, width, scaled(kStepListHeight), FALSE);
    y += scaled(kStepListHeight) + scaled(6);
    int x = margin;
    MoveWindow(Item(kKindLabel), x, y, scaled(36), button, FALSE);
    x += scaled(36);
    // A drop-down list's height is its list's when dropped.
    MoveWindow(Item(kKindBox), x, y + scaled(1), scaled(130), scaled(160), FALSE);
    x += scaled(130) + scaled(8);
    MoveWindow(Item(kAddStepButton), x, y, scaled(100), button, FALSE);
    x += scaled(100) + scaled(4);
    MoveWindow(Item(kRemoveStepButton), x, y, scaled(110), button, FALSE);
    y += button + scaled(12);
    MoveWindow(Item(kNameLabel), margin, y, scaled(70), button, FALSE);
    MoveWindow(Item(kNameText), margin + scaled(70), y + scaled(2), width - scaled(70), button - scaled(4), FALSE);
    const int bottom = client.bottom - margin - button;
    const int okWidth = scaled(84);
    MoveWindow(Item(kCancelButton), margin + width - okWidth, bottom, okWidth, button, FALSE);
    MoveWindow(Item(kOkButton), margin + width - 2 * okWidth - scaled(6), bottom, okWidth, button, FALSE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void DraftDialog::Open()
{
    open_ = true;
    if (owner_)
        EnableWindow(owner_, FALSE);
    dialogs_.SetOwner(hwnd_);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    SetFocus(Item(kPrinterList));
    LookAgain();
}

void DraftDialog::LookAgain()
{
    // A browse still under way from an earlier look is awaited, not doubled.
    model_.FindPrinters();
    filled_ = false;
    Refresh();
}

void DraftDialog::Refresh()
{
    if (!open_)
        return;
    const bool finding = model_.FindingPrinters();
    if (finding) {
        if (!shown_.empty()) {
            shown_.clear();
            ListView_DeleteAllItems(Item(kPrinterList));
        }
        filled_ = false;
    } else if (!filled_) {
        FillPrinters();
    }
    SetTextOf(Item(kFindStatus), model_.FindStatus());
    SetTextOf(Item(kNoneFound), !finding && shown_.empty()
                                    ? "No printer to start a job from: OK needs a printer found on the network."
                                    : std::string());
    RenderButtons();
}

void DraftDialog::FillPrinters()
{
    filled_ = true;
    shown_ = model_.FoundPrinters();
    const HWND list = Item(kPrinterList);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const AnnouncedPrinter& printer = shown_[i];
        const std::string cells[] = {printer.instance, printer.host,
                                     printer.addresses.empty() ? std::string() : printer.addresses.front(),
                                     printer.Uuid()};
        for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
            std::wstring text = WideFromUtf8(cells[column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(i);
            item.iSubItem = column;
            item.pszText = text.data();
            if (column == 0)
                ListView_InsertItem(list, &item);
            else
                ListView_SetItem(list, &item);
        }
        // Every printer found is in the job until the user leaves it out.
        ListView_SetCheckState(list, static_cast<int>(i), TRUE);
    }
    if (!shown_.empty())
        ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::vector<bool> DraftDialog::Checked() const
{
    std::vector<bool> checked;
    for (std::size_t i = 0; i < shown_.size(); ++i)
        checked.push_back(ListView_GetCheckState(Item(kPrinterList), static_cast<int>(i)) != 0);
    return checked;
}

bool DraftDialog::CanFinish() const
{
    if (steps_.empty() || !filled_)
        return false;
    const std::vector<bool> checked = Checked();
    return std::find(checked.begin(), checked.end(), true) != checked.end();
}

void DraftDialog::RenderButtons()
{
    const std::pair<Control, bool> states[] = {
        {kLookAgainButton, !model_.FindingPrinters()},
        {kRemoveStepButton, SendMessageW(Item(kStepList), LB_GETCURSEL, 0, 0) != LB_ERR},
        {kOkButton, CanFinish()},
    };
    for (const auto& [id, enabled] : states) {
        const HWND control = Item(id);
        if ((IsWindowEnabled(control) != FALSE) == enabled)
            continue;
        // A button disabled under the keyboard would leave it nowhere.
        if (!enabled && GetFocus() == control)
            SetFocus(Item(id == kRemoveStepButton ? kStepList : id == kOkButton ? kAddStepButton : kPrinterList));
        EnableWindow(control, enabled);
    }
}

void DraftDialog::AddStep()
{
    const LRESULT chosen = SendMessageW(Item(kKindBox), CB_GETCURSEL, 0, 0);
    if (chosen < 0 || chosen >= static_cast<LRESULT>(std::size(kDraftStepKinds)))
        return;
    window::JobDraft::Step step{kDraftStepKinds[chosen], {}};
    if (StepSendsAFile(step.kind)) {
        const auto file = dialogs_.ChooseFileToSend(std::string(job::StepKindKey(step.kind)));
        if (!file)
            return;
        step.file = Utf8Path(*file);
    }
    steps_.push_back(step);
    RenderSteps(static_cast<int>(steps_.size()) - 1);
}

void DraftDialog::RemoveStep()
{
    const LRESULT selected = SendMessageW(Item(kStepList), LB_GETCURSEL, 0, 0);
    if (selected < 0 || selected >= static_cast<LRESULT>(steps_.size()))
        return;
    steps_.erase(steps_.begin() + selected);
    RenderSteps(std::min<int>(static_cast<int>(selected), static_cast<int>(steps_.size()) - 1));
}

void DraftDialog::RenderSteps(int selected)
{
    const HWND list = Item(kStepList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    const HDC dc = GetDC(list);
    const HGDIOBJ before = SelectObject(dc, font_);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const std::wstring line = WideFromUtf8(StepLine(i, steps_[i]));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, before);
    ReleaseDC(list, dc);
    // A long path is scrolled to, not cut off.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + Scaled(8, dpi_), 0);
    if (selected >= 0)
        SendMessageW(list, LB_SETCURSEL, selected, 0);
    RenderButtons();
}

void DraftDialog::Finish()
{
    if (!CanFinish())
        return;
    const auto chosen =
        dialogs_.ChooseSaveFile("job file", "Job files (*.toml)|*.toml|All files (*.*)|*.*", "new-job.toml");
    if (!chosen || !open_)
        return;
    const std::string name = Utf8FromWide(TextOf(Item(kNameText)));
    const window::JobDraft draft = DraftOfChoice(name, steps_, shown_, Checked());
    if (const std::string error = model_.OpenDraft(draft, Utf8Path(*chosen)); !error.empty()) {
        dialogs_.Warn("The job file " + Utf8Path(*chosen) + " was not made.\n\n" + error);
        return;
    }
    End(true);
}

void DraftDialog::End(bool opened)
{
    if (!open_)
        return;
    open_ = false;
    // The owner first, so that the system gives it the activation back.
    if (owner_)
        EnableWindow(owner_, TRUE);
    dialogs_.SetOwner(owner_);
    ShowWindow(hwnd_, SW_HIDE);
    if (owner_)
        SetActiveWindow(owner_);
    if (ended_)
        ended_(opened);
}

void DraftDialog::OnCommand(int id, int code)
{
    if (id == kStepList) {
        if (code == LBN_SELCHANGE)
            RenderButtons();
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kOkButton:
        Finish();
        break;
    case kCancelButton:  // Esc as well
        End(false);
        break;
    case kLookAgainButton:
        if (!model_.FindingPrinters())
            LookAgain();
        break;
    case kAddStepButton:
        AddStep();
        break;
    case kRemoveStepButton:
        RemoveStep();
        break;
    default:
        break;
    }
}

LRESULT DraftDialog::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.idFrom == kPrinterList && header.code == LVN_ITEMCHANGED &&
            (reinterpret_cast<const NMLISTVIEW*>(lParam)->uChanged & LVIF_STATE))
            RenderButtons();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case DM_GETDEFID:
        return MAKELRESULT(kOkButton, DC_HASDEFID);
    case WM_NEXTDLGCTL:
        return MoveKeyboardAsDialogsDo(hwnd, wParam, lParam);
    case WM_CLOSE:
        End(false);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
