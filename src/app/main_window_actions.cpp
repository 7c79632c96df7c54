#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "gui_host.h"
#include "port/printer_port.h"
#include "main_window.h"

using Id = quav::window::Action;

void MainWindow::DownloadFirmware()
{
    bool ok = false;
    int packageSize = packageSizeList->currentText().toInt(&ok);
    if (!ok || packageSize <= 0)
        packageSize = quav::kDefaultPackageSize;
    RunAction(Id::Firmware,
              [packageSize](quav::ActionContext& context) { return quav::DownloadFirmware(context, packageSize); });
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

quav::ActionResult MainWindow::RunAction(Id id, const Action& action)
{
    // Disabling the focused button would move the focus on; it comes back
    // afterwards so that the code words keep working on "Download Firmware".
    const QPointer<QWidget> focused = focusWidget();
    if (!model_.BeginAction(id))
        return quav::ActionResult{.outcome = quav::ActionResult::Outcome::Refused};

    quav::PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    port.target = [this] { return model_.ChosenPort(); };
    // A first use names the setting and the printers present; the window has
    // no command line, so the environment is the way to try an id.
    port.explainOpenFailure = [this](const quav::PortTarget& target, const quav::PortFailure& failure) {
        return catalog_.ExplainOpenFailure(target, failure, quav::VendorOverrideHint::Environment);
    };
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
        model_.HideProgress();
        host_->ShowMessage(error.what());
    }

    const auto after = model_.EndAction();
    host_->SendEnded();
    if (after == quav::window::MainWindowModel::AfterAction::CloseWindow) {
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
