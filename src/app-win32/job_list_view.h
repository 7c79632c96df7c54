#pragma once

#include "windows_api.h"

#include <commctrl.h>

#include "window/job_window_model.h"

namespace quav::win {

// The job window's table: a virtual list in report mode, one row per printer
// as the model shows them, asked for only the rows on screen, so hundreds
// of printers cost no more than a screenful. The Progress column is a bar,
// each row takes its tone's colour, and a click on a heading sorts.
class JobListView {
public:
    JobListView(HWND parent, int id, window::JobWindowModel& model);
    JobListView(const JobListView&) = delete;
    JobListView& operator=(const JobListView&) = delete;

    HWND hwnd() const { return list_; }
    // The columns' widths for `dpi`, the last taking the room left; called
    // once the list has its size and font.
    void Layout(UINT dpi);
    // Follows the model's rows: their count, and those on screen redrawn.
    void Refresh();
    // The list's notifications to its parent; true when handled, `result`
    // then being what the parent returns.
    bool OnNotify(const NMHDR& header, LRESULT& result);

private:
    void FillItem(NMLVDISPINFOW& info) const;
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;
    void DrawProgress(NMLVCUSTOMDRAW& draw, const window::JobWindowModel::Row& row) const;
    void OnColumnClick(int column);
    void ShowSortArrow();

    window::JobWindowModel& model_;
    HWND list_ = nullptr;
    std::size_t shownRows_ = 0;
    UINT columnsDpi_ = 0;
};

}  // namespace quav::win
