#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "font_dialog.h"
#include "main_window.h"
#include "system_activation.h"

using Id = quav::window::Action;

void MainWindow::DownloadFirmware()
{
    // toInt accepts the text only if all of it is a number: "512" passes as 512, while "" or "512
    // bytes" leaves ok false and the default size is sent instead, as it is for zero and negative
    // numbers.
    bool ok = false;
    int packageSize = packageSizeList->currentText().toInt(&ok);
    if (!ok || packageSize <= 0)
        packageSize = quav::kDefaultPackageSize;
    actions_.DownloadFirmware(packageSize);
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

// "Download True Type Font": the font choice and its send, with the letter
// from fontLetterList.
void MainWindow::DownloadFont()
{
    actions_.DownloadFont([this] {
        if (!fontDialog)
            return quav::window::ChosenFont{};
        fontDialog->ChooseFont();
        // Tested again, as the pointer can become null while the choice runs.
        if (!fontDialog)
            return quav::window::ChosenFont{};
        // Copied before ClearChosen, so the next request cannot find this choice again.
        const quav::window::ChosenFont chosen = fontDialog->Chosen();
        fontDialog->ClearChosen();
        return chosen;
    });
}

quav::ActionResult MainWindow::RunAction(Id id, const Action& action)
{
    return actions_.RunAction(id, action);
}

void MainWindow::CloseLater()
{
    // Queued, so the close runs from the event loop and not inside the caller.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::ReturnKeyboard()
{
    if (!isVisible())
        return;
    // Chosen before the window is active again: activation hands the
    // keyboard to whatever the disabled buttons passed it on to.
    QWidget* target = lastFocused_ && lastFocused_->isEnabled() && lastFocused_->isVisible()
                          ? lastFocused_.data()
                          : static_cast<QWidget*>(firmwareButton);
    FollowSystemActivation();
    if (!isActiveWindow())
        activateWindow();
    // The window gets the keyboard back, as on activation: a focus ring
    // shown stays shown.
    target->setFocus(Qt::ActiveWindowFocusReason);
}
