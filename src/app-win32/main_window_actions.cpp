#include "fonts/font_list.h"
#include "font_dialog.h"
#include "main_window.h"
#include "message_pump.h"
#include "window_host.h"

namespace quav::win {

void MainWindow::DownloadFirmware()
{
    RunAction([](ActionContext& context) { return quav::DownloadFirmware(context); });
}

void MainWindow::DownloadDlFirmware()
{
    RunAction(quav::DownloadDlFirmware);
}

void MainWindow::DownloadBinaryFile()
{
    RunAction(quav::DownloadBinaryFile);
}

void MainWindow::InitializePrinter()
{
    RunAction(quav::InitializePrinter, ProgressUse::NoProgress);
}

void MainWindow::ChangeMode()
{
    RunAction(quav::ChangeMode, ProgressUse::NoProgress);
}

// The font choice and its send run through RunAction like the other
// downloads, with the letter from the Font Number list.
void MainWindow::DownloadFont()
{
    if (busy_ || !fontDialog_)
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
    // "TA" gives A; an edited text that names no item gives the code before A.
    const int index = ChosenListItem(Item(kFontLetterList));
    const FontToSend font{name.encoded, chosen.path, static_cast<char>('A' + index)};
    RunAction([font](ActionContext& context) { return quav::DownloadFont(context, font); });
}

ActionResult MainWindow::RunAction(const Action& action, ProgressUse use)
{
    if (busy_)
        return {ActionResult::Outcome::Refused, 0};
    if (use == ProgressUse::ShowsProgress)
        StopCountdown();

    busy_ = true;
    host_->ResetCancel();
    // Disabling the focused button leaves the keyboard nowhere; it comes back
    // afterwards so that the code words keep working on "Download Firmware".
    const HWND focused = GetFocus();
    SetActionsEnabled(false);

    PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    port.portIndex = [this] { return GetPortIndex(); };
    if (portClock_)
        port.timing.now = portClock_;
    port.timing.sleep = WaitPumping;
    ActionContext context{*host_, state_, port};

    ActionResult result;
    try {
        result = action(context);
    } catch (const std::exception& error) {
        // The port object has closed the port on the way out.
        result.outcome = ActionResult::Outcome::Refused;
        if (progressWindow_ && !countdownRunning_)
            progressWindow_->Hide();
        host_->ShowMessage(error.what());
    }

    SetActionsEnabled(true);
    busy_ = false;
    if (closePending_) {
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
