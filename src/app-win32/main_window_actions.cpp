#include "fonts/font_list.h"
#include "font_dialog.h"
#include "main_window.h"
#include "message_pump.h"

namespace quav::win {

using Id = window::Action;

void MainWindow::DownloadFirmware()
{
    RunAction(Id::Firmware, [](ActionContext& context) { return quav::DownloadFirmware(context); });
}

void MainWindow::DownloadDlFirmware()
{
    RunAction(Id::DlFirmware, quav::DownloadDlFirmware);
}

void MainWindow::DownloadBinaryFile()
{
    RunAction(Id::BinaryFile, quav::DownloadBinaryFile);
}

void MainWindow::InitializePrinter()
{
    RunAction(Id::Initialize, quav::InitializePrinter);
}

void MainWindow::ChangeMode()
{
    RunAction(Id::ChangeMode, quav::ChangeMode);
}

// The font choice and its send run through RunAction like the other
// downloads, with the letter from the Font Number list.
void MainWindow::DownloadFont()
{
    if (model_.IsBusy() || !fontDialog_)
        return;
    fontDialog_->ChooseFont();
    if (!fontDialog_ || !IsWindow(hwnd_))
        return;
    const ChosenFont chosen = fontDialog_->Chosen();
    fontDialog_->ClearChosen();
    if (chosen.empty())
        return;

    // A name the printer could not take whole is refused before the port opens.
    const EncodedFontName name = EncodeFontName(chosen.name, fontNameEncoding_);
    if (!name.ok()) {
        dialogs_->Message(hwnd_, "Can't send font", name.error);
        return;
    }
    const FontToSend font{name.encoded, chosen.path, model_.FontLetter()};
    RunAction(Id::Font, [font](ActionContext& context) { return quav::DownloadFont(context, font); });
}

ActionResult MainWindow::RunAction(Id id, const Action& action)
{
    // Disabling the focused button leaves the keyboard nowhere; it comes back
    // afterwards so that the code words keep working on "Download Firmware".
    const HWND focused = GetFocus();
    if (!model_.BeginAction(id))
        return ActionResult{.outcome = ActionResult::Outcome::Refused};

    PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    port.target = [this] { return model_.ChosenPort(); };
    // A first use names the setting and the printers present; the window has
    // no command line, so the environment is the way to try an id.
    port.explainOpenFailure = [this](const PortTarget& target, const PortFailure& failure) {
        return catalog_.ExplainOpenFailure(target, failure, VendorOverrideHint::Environment);
    };
    if (portClock_)
        port.timing.now = portClock_;
    port.timing.sleep = WaitPumping;
    ActionContext context{host_, state_, port};

    ActionResult result;
    try {
        result = action(context);
    } catch (const std::exception& error) {
        // The port object has closed the port on the way out.
        result.outcome = ActionResult::Outcome::Refused;
        model_.HideProgress();
        host_.ShowMessage(error.what());
    }

    const auto after = model_.EndAction();
    host_.SendEnded();
    if (after == window::MainWindowModel::AfterAction::CloseWindow) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return result;
    }
    // The progress window took the keyboard for its Esc; hand it back.
    if (IsWindowVisible(hwnd_)) {
        const HWND active = GetActiveWindow();
        if (!active || (progressWindow_ && active == progressWindow_->hwnd()))
            SetActiveWindow(hwnd_);
        if (focused && IsWindowEnabled(focused) && IsWindowVisible(focused))
            SetFocus(focused);
    }
    return result;
}

}  // namespace quav::win
