/*
 * Shows the model's rows in a list control that stores no row data of its own. Refresh tells the
 * control how many rows there are; as it paints, it sends notifications back through the parent to
 * OnNotify, which fetches text and colours from the model at that moment. The model must therefore
 * outlive the view, and a change in it shows only after Refresh. Sorting takes the same path: a
 * heading click changes the model's order, then the arrow and the rows are drawn again.
 */
#include "job_list_view.h"

#include <algorithm>
#include <string>

#include "design_font.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

using window::JobWindowModel;
using Column = JobWindowModel::Column;
using Tone = JobWindowModel::Tone;

// Designed widths at 96 dots per inch, in the order of the model's columns.
// The last, the outcome, takes what room is left.
constexpr int kColumnWidths[JobWindowModel::kColumns] = {96, 140, 52, 100, 96, 72, 64, 300};

// Waiting leaves the switch by break and gets the white at the end, as would a value outside the
// enum. With no default label, a compiler can warn when a new tone is added and not handled.
COLORREF ToneColour(Tone tone)
{
    switch (tone) {
    case Tone::Running:
        return RGB(221, 235, 255);
    case Tone::Retrying:
        return RGB(255, 242, 204);
    case Tone::Ok:
        return RGB(218, 244, 218);
    case Tone::Failed:
        return RGB(255, 214, 214);
    case Tone::Cancelled:
        return RGB(232, 232, 232);
    case Tone::Waiting:
        break;
    }
    return RGB(255, 255, 255);
}

// The filled part of the bar: darker than the row, in the row's own hue.
COLORREF BarColour(Tone tone)
{
    // Running and Waiting share the blue below; a waiting row is told apart by its white
    // background.
    switch (tone) {
    case Tone::Ok:
        return RGB(64, 160, 64);
    case Tone::Failed:
        return RGB(200, 60, 60);
    case Tone::Cancelled:
        return RGB(140, 140, 140);
    case Tone::Retrying:
        return RGB(210, 150, 20);
    case Tone::Running:
    case Tone::Waiting:
        break;
    }
    return RGB(40, 110, 210);
}

// Returns a reference into the row, good only as long as the row is. The empty string is static so
// that the fallback outlives the call too. Progress has no text here because FillItem and
// DrawProgress make theirs from the percentage.
const std::string& CellText(const JobWindowModel::Row& row, Column column)
{
    static const std::string none;
    switch (column) {
    case Column::Name:
        return row.name;
    case Column::Connection:
        return row.connection;
    case Column::Wave:
        return row.wave;
    case Column::Step:
        return row.step;
    case Column::Rate:
        return row.rate;
    case Column::TimeLeft:
        return row.timeLeft;
    case Column::Outcome:
        return row.outcome;
    case Column::Progress:
        break;
    }
    return none;
}

std::wstring PercentText(int percent)
{
    return std::to_wstring(percent) + L" %";
}

}  // namespace

// Makes the list with no size and with unscaled column widths; the parent sets size and font and
// then calls Layout, which corrects the widths. The order of the model's columns is also the order
// of the list's, so a subitem number can be cast straight to Column everywhere below.
JobListView::JobListView(HWND parent, int id, JobWindowModel& model) : model_(model)
{
    // LVS_OWNERDATA is what makes the list virtual: it keeps a row count and asks for text through
    // LVN_GETDISPINFOW.
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                                LVS_SINGLESEL,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int column = 0; column < JobWindowModel::kColumns; ++column) {
        const std::wstring heading = WideFromUtf8(JobWindowModel::Heading(static_cast<Column>(column)));
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        entry.fmt = static_cast<Column>(column) == Column::Progress ? LVCFMT_CENTER : LVCFMT_LEFT;
        // The structure's pointer is not const because it also serves for reading a column back;
        // inserting only reads the heading, which lives until the end of this pass.
        entry.pszText = const_cast<wchar_t*>(heading.c_str());
        entry.cx = kColumnWidths[column];
        entry.iSubItem = column;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
    }
    ShowSortArrow();
}

void JobListView::Layout(UINT dpi)
{
    // Widths the user dragged stay, but for a new resolution.
    if (dpi != columnsDpi_)
        for (int column = 0; column < JobWindowModel::kColumns; ++column)
            ListView_SetColumnWidth(list_, column, Scaled(kColumnWidths[column], dpi));
    // Starts at 0, so the first call always sets the widths; later calls at the same resolution
    // leave them alone.
    columnsDpi_ = dpi;
    RECT room{};
    GetClientRect(list_, &room);
    int taken = 0;
    for (int column = 0; column + 1 < JobWindowModel::kColumns; ++column)
        taken += ListView_GetColumnWidth(list_, column);
    const int last = JobWindowModel::kColumns - 1;
    // The last column fills the rest but never goes below its designed width. At 96 dots per inch
    // the first seven take 620: a client width of 950 leaves 330 for the outcome, while 800 would
    // leave 180, so it stays at 300 and the list scrolls sideways.
    ListView_SetColumnWidth(list_, last, std::max(Scaled(kColumnWidths[last], dpi), int(room.right) - taken));
}

void JobListView::Refresh()
{
    const std::size_t rows = model_.Rows().size();
    if (rows != shownRows_) {
        // The rows on screen stay where they are while the list grows.
        ListView_SetItemCountEx(list_, static_cast<int>(rows), LVSICF_NOSCROLL);
        shownRows_ = rows;
    }
    // Needed even when the count is the same, since the contents or order of the rows may have
    // changed. Nothing is erased first, which avoids flicker.
    InvalidateRect(list_, nullptr, FALSE);
}

// False means the notification belongs to another control or needs no special answer, and the
// parent passes it to the default handling.
bool JobListView::OnNotify(const NMHDR& header, LRESULT& result)
{
    if (header.hwndFrom != list_)
        return false;
    switch (header.code) {
    case LVN_GETDISPINFOW:
        // Each larger notification structure begins with an NMHDR, so the code says which type the
        // pointer really has. The const is cast away because the list expects the answer to be
        // written into its own structure.
        FillItem(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
        result = 0;
        return true;
    case NM_CUSTOMDRAW:
        result = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
        return true;
    case LVN_COLUMNCLICK:
        OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem);
        result = 0;
        return true;
    default:
        return false;
    }
}

void JobListView::FillItem(NMLVDISPINFOW& info) const
{
    LVITEMW& item = info.item;
    const auto& rows = model_.Rows();
    // The model's rows may already have shrunk while the list still has the old count, so the
    // index is checked against the model and not the list. Requests for anything but text are left
    // unanswered.
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows.size() ||
        !item.pszText || item.cchTextMax <= 0)
        return;
    const JobWindowModel::Row& row = rows[static_cast<std::size_t>(item.iItem)];
    const auto column = static_cast<Column>(item.iSubItem);
    const std::wstring text =
        column == Column::Progress ? PercentText(row.percent) : WideFromUtf8(CellText(row, column));
    // Cuts the text to the list's buffer and keeps one place for the closing zero: with room for
    // 260 characters, a text of 300 is cut to 259.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::copy_n(text.begin(), length, item.pszText);
    item.pszText[length] = L'\0';
}

// The list asks in stages, and each answer requests the next: first for notices per item, then per
// cell, and only at the cell are colours set or the bar drawn. Dropping either of the first two
// answers would end the custom drawing there.
LRESULT JobListView::OnCustomDraw(NMLVCUSTOMDRAW& draw) const
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const auto& rows = model_.Rows();
        const auto index = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
        if (index >= rows.size())
            return CDRF_DODEFAULT;
        const JobWindowModel::Row& row = rows[index];
        if (static_cast<Column>(draw.iSubItem) == Column::Progress) {
            DrawProgress(draw, row);
            return CDRF_SKIPDEFAULT;
        }
        // Set for every cell, because the colours left in the structure also serve for the cells
        // after it.
        draw.clrText = RGB(0, 0, 0);
        draw.clrTextBk = ToneColour(row.tone);
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void JobListView::DrawProgress(NMLVCUSTOMDRAW& draw, const JobWindowModel::Row& row) const
{
    RECT cell{};
    // The message takes its question in the rectangle itself: the column in `top`, the kind of
    // rectangle in `left`. The list then overwrites all four sides with the cell's place.
    cell.top = draw.iSubItem;
    cell.left = LVIR_BOUNDS;
    if (!SendMessageW(list_, LVM_GETSUBITEMRECT, draw.nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&cell)))
        return;
    const HDC dc = draw.nmcd.hdc;
    const HBRUSH background = CreateSolidBrush(ToneColour(row.tone));
    FillRect(dc, &cell, background);
    DeleteObject(background);

    RECT bar = cell;
    // Leaves a margin of the row's colour around the bar. A column dragged to 6 pixels or less has
    // no room for one, and only the background is drawn.
    InflateRect(&bar, -3, -2);
    if (bar.right <= bar.left || bar.bottom <= bar.top)
        return;
    const HBRUSH frame = CreateSolidBrush(RGB(150, 150, 150));
    FrameRect(dc, &bar, frame);
    DeleteObject(frame);
    InflateRect(&bar, -1, -1);
    const HBRUSH empty = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &bar, empty);
    DeleteObject(empty);

    // Limits both the bar and the figure, so a percentage outside 0 to 100 cannot paint beyond the
    // frame.
    const int percent = std::clamp(row.percent, 0, 100);
    RECT filled = bar;
    // MulDiv rounds to the nearest pixel: a bar 80 wide at 33 percent is 26.4, so 26 are filled.
    filled.right = bar.left + MulDiv(bar.right - bar.left, percent, 100);
    const HBRUSH fill = CreateSolidBrush(BarColour(row.tone));
    FillRect(dc, &filled, fill);
    DeleteObject(fill);

    // The figure in black over the empty part, in white over the filled one.
    const std::wstring text = PercentText(percent);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The same text is drawn again in the same place, clipped to the filled part, so a digit on
    // the boundary changes colour within itself. Saving and restoring the context removes the
    // clip, which would otherwise cut off the cells drawn next.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
}

// A newly chosen column always starts ascending. Sorted by name ascending, a click on the name
// turns to descending, and a click on the rate then sorts by rate ascending.
void JobListView::OnColumnClick(int column)
{
    if (column < 0 || column >= JobWindowModel::kColumns)
        return;
    const auto clicked = static_cast<Column>(column);
    // A second click on the sorted column turns its order round.
    const bool ascending = clicked == model_.SortColumn() ? !model_.SortAscending() : true;
    model_.SortBy(clicked, ascending);
    ShowSortArrow();
    Refresh();
}

// Reads each heading's format before writing it, so that alignment and text flags are kept. The
// arrows are cleared on every column, which removes the one on the column sorted before.
void JobListView::ShowSortArrow()
{
    const HWND heading = ListView_GetHeader(list_);
    for (int column = 0; column < JobWindowModel::kColumns; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(heading, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (static_cast<Column>(column) == model_.SortColumn())
            item.fmt |= model_.SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(heading, column, &item);
    }
}

}  // namespace quav::win
