#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "gui_host.h"
#include "port/printer_port.h"
#include "main_window.h"

void MainWindow::DownloadFirmware()
{
    bool ok = false;
    int packageSize = packageSizeList->currentText().toInt(&ok);
    if (!ok || packageSize <= 0)
        packageSize = quav::kDefaultPackageSize;
    RunAction([packageSize](quav::ActionContext& context) { return quav::DownloadFirmware(context, packageSize); });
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

void MainWindow::SetActionsEnabled(bool enabled)
{
    for (QPushButton* button :
         {firmwareButton, dlFirmwareButton, fontButton, changeModeButton, binaryButton, initializeButton})
        button->setEnabled(enabled);
}

quav::ActionResult MainWindow::RunAction(const Action& action, ProgressUse use)
{
    if (busy_)
        return {quav::ActionResult::Outcome::Refused, 0};
    if (use == ProgressUse::ShowsProgress)
        StopCountdown();

    busy_ = true;
    host_->ResetCancel();
    // Disabling the focused button would move the focus on; it comes back
    // afterwards so that the code words keep working on "Download Firmware".
    const QPointer<QWidget> focused = focusWidget();
    SetActionsEnabled(false);

    quav::PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    port.portIndex = [this] { return GetPortIndex(); };
    if (portClock_)
        port.timing.now = portClock_;
    port.timing.sleep = WaitProcessingEvents;
    quav::ActionContext context{*host_, state_, port};

    quav::ActionResult result;
    try {
        result = action(context);
    } catch (const std::exception& error) {
        // The port object has closed the port on the way out.
        result.outcome = quav::ActionResult::Outcome::Refused;
        if (progressWindow && !countdownTimer->isActive())
            progressWindow->hide();
        host_->ShowMessage(error.what());
    }

    SetActionsEnabled(true);
    busy_ = false;
    if (closePending_) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return result;
    }
    // The progress window took the keyboard for its Esc; hand it back.
    const QWidget* active = QApplication::activeWindow();
    if (isVisible() && (!active || active == progressWindow))
        activateWindow();
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus();
    return result;
}
