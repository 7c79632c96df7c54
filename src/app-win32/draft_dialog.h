#pragma once

#include "windows_api.h"

#include <functional>
#include <string>
#include <vector>

#include "job_dialogs.h"
#include "window/job_window_model.h"
#include "window_target.h"

namespace quav::win {

// "New from found printers…": a job made of the printers the network
// announces and the steps the user adds, saved as a job file that the job
// window then checks. Modal over the job window, which it disables while it
// is open, without a loop of its own: the job window's timer goes on polling
// the model, and Refresh draws what the browse found.
class DraftDialog : public WindowTarget {
public:
    enum Control : int {
        kPrintersLabel = 301,
        kPrinterList,
        kLookAgainButton,
        kFindStatus,
        kNoneFound,
        kStepsLabel,
        kStepList,
        kKindLabel,
        kKindBox,
        kAddStepButton,
        kRemoveStepButton,
        kNameLabel,
        kNameText,
        kOkButton = IDOK,
        kCancelButton = IDCANCEL,
    };

    // Called once the dialog has ended: true when a job file was written and
    // opened. The owner destroys the dialog later, outside its messages.
    using Ended = std::function<void(bool opened)>;

    DraftDialog(HWND owner, window::JobWindowModel& model, JobDialogs& dialogs, Ended ended);
    ~DraftDialog();
    DraftDialog(const DraftDialog&) = delete;
    DraftDialog& operator=(const DraftDialog&) = delete;

    static void Register(HINSTANCE instance);

    // Disables the owner, shows the dialog and starts looking for printers.
    void Open();
    // Follows the model: the browse's status, then the printers it found.
    void Refresh();

    HWND hwnd() const { return hwnd_; }
    HWND Item(Control id) const { return GetDlgItem(hwnd_, id); }
    const std::vector<window::JobDraft::Step>& Steps() const { return steps_; }

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    void Layout();
    void LookAgain();
    void FillPrinters();
    void AddStep();
    void RemoveStep();
    void RenderSteps(int selected);
    void RenderButtons();
    std::vector<bool> Checked() const;
    bool CanFinish() const;
    void Finish();
    void End(bool opened);
    void OnCommand(int id, int code);

    window::JobWindowModel& model_;
    JobDialogs& dialogs_;
    Ended ended_;
    HWND owner_ = nullptr;
    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT font_ = nullptr;
    std::vector<AnnouncedPrinter> shown_;  // the list's printers, as found
    std::vector<window::JobDraft::Step> steps_;
    bool filled_ = false;  // the list holds what the last browse found
    bool open_ = false;
};

}  // namespace quav::win
