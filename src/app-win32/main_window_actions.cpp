#include "font_dialog.h"
#include "main_window.h"

namespace quav::win {

using Id = window::Action;

void MainWindow::DownloadFirmware()
{
    actions_.DownloadFirmware();
}

void MainWindow::DownloadDlFirmware()
{
    actions_.DownloadDlFirmware();
}

void MainWindow::DownloadBinaryFile()
{
    actions_.DownloadBinaryFile();
}

void MainWindow::InitializePrinter()
{
    actions_.InitializePrinter();
}

void MainWindow::ChangeMode()
{
    actions_.ChangeMode();
}

// The font choice and its send, with the letter from the Font Number list.
void MainWindow::DownloadFont()
{
    actions_.DownloadFont([this] {
        if (!fontDialog_)
            return window::ChosenFont{};
        fontDialog_->ChooseFont();
        if (!fontDialog_ || !IsWindow(hwnd_))
            return window::ChosenFont{};
        const window::ChosenFont chosen = fontDialog_->Chosen();
        fontDialog_->ClearChosen();
        return chosen;
    });
}

ActionResult MainWindow::RunAction(Id id, const Action& action)
{
    return actions_.RunAction(id, action);
}

}  // namespace quav::win
