#pragma once

#include "windows_api.h"

#include <functional>
#include <memory>
#include <string>

#include "draft_dialog.h"
#include "job_dialogs.h"
#include "job_list_view.h"
#include "window/job_window_model.h"
#include "window_target.h"

namespace quav::win {

// The job window: a job file opened, its plan or problems, Start, Stop,
// Retry failed and the saves, and the table of printers with the count strip
// and the status line under it. Draws the model when a 100 ms timer's Poll
// says something changed, and forwards the user's input to it; what a run
// does is the model's.
class JobWindow : public WindowTarget {
public:
    enum Control : int {
        kOpenButton = 201,
        kStartButton,
        kStopButton,
        kRetryButton,
        kFailedOnlyBox,
        kSaveReportButton,
        kSaveJunitButton,
        kSavePageButton,
        kJobFileText,
        kPlanLabel,
        kPlanText,
        kPrintersLabel,
        kPrinterList,
        kCountStrip,
        kStatusLine,
        kNewDraftButton,
    };
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kPollIntervalMs = 100;
    // Posted once "New from found printers…" has ended, to destroy its
    // dialog outside the dialog's own messages.
    static constexpr UINT kDraftEnded = WM_APP + 2;

    JobWindow(window::JobWindowModel::Environment environment, std::unique_ptr<JobDialogs> dialogs);
    ~JobWindow();
    JobWindow(const JobWindow&) = delete;
    JobWindow& operator=(const JobWindow&) = delete;

    static void Register(HINSTANCE instance);

    // Shows the window with the keyboard on "Open…"; it moves to "Start"
    // once a job is checked.
    void Show(int how = SW_SHOW);
    // Opens and checks `jobFile`, as Open… does once a file is chosen.
    void OpenJob(const std::string& jobFile);
    // Called once the window is gone; the program ends its message loop there.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    window::JobWindowModel& Model() { return model_; }
    HWND hwnd() const { return hwnd_; }
    HWND Item(Control id) const { return GetDlgItem(hwnd_, id); }
    // The dialog of "New from found printers…" while it is open.
    DraftDialog* Draft() const { return draft_.get(); }
    // How often the window has redrawn for Poll, for the tests.
    int Redraws() const { return redraws_; }

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    void Layout();
    void ReleaseFonts();
    void OnCommand(int id, int code);
    void OnTimer();
    void OnClose();
    void Render();
    void RenderButtons();
    void SetText(Control id, const std::string& text);
    void AskQuestion();
    void ChooseJob();
    void Save(window::JobWindowModel::Output output);
    void KeepKeyboard();
    void NewDraft();
    void DraftEnded();

    window::JobWindowModel model_;
    std::unique_ptr<JobDialogs> dialogs_;
    std::unique_ptr<JobListView> list_;
    std::unique_ptr<DraftDialog> draft_;
    bool draftOpened_ = false;  // the draft that ended was written and opened
    std::function<void()> closed_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT font_ = nullptr;
    HFONT fixedFont_ = nullptr;
    window::JobWindowModel::Phase drawnPhase_ = window::JobWindowModel::Phase::NoJob;
    bool asking_ = false;          // the wave's question is on screen
    bool closeWhenEnded_ = false;  // closing waits for the stopped run to end
    int redraws_ = 0;
};

}  // namespace quav::win
