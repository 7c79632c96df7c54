#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "dialogs.h"
#include "download/actions.h"
#include "connection/connection_catalog.h"
#include "settings/settings.h"
#include "progress_window.h"
#include "window/main_window_model.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class GuiDesktop;
namespace quav::window {
class WindowHost;
}
class FontDialog;
class OuterSizeKeeper;

// The main window: the action buttons, the Connection Port and Font Number
// lists, the status bar, the code words typed on "Download Firmware", and the
// progress window with its countdown timer.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using DeviceFactory = std::function<std::unique_ptr<quav::OsDevice>()>;
    using Action = std::function<quav::ActionResult(quav::ActionContext&)>;

    MainWindow(const quav::Settings& settings, std::unique_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Port index of the Connection Port choice: 300 USB, 0 LPT1, n for COMn,
    // -1 when nothing (or a typed text that names no entry) is chosen.
    int GetPortIndex() const { return model_.PortIndex(); }

    // Runs the action of button `id` the way every button does: the other
    // actions are disabled meanwhile, Cancel and closing the window stop it,
    // and an error that escapes it is shown in a message box.
    quav::ActionResult RunAction(quav::window::Action id, const Action& action);

    bool IsBusy() const { return model_.IsBusy(); }
    quav::window::MainWindowModel& Model() { return model_; }
    quav::DownloadHost& Host();
    quav::DownloadState& State() { return state_; }
    Dialogs& dialogs() { return *dialogs_; }
    QString StatusText() const;
    void SetStatusText(const QString& text);

    // Where the actions' ports come from; the system's devices unless replaced.
    void SetDeviceFactory(DeviceFactory factory) { makeDevice_ = std::move(factory); }
    void SetUsbFinder(quav::PrinterPort::UsbFinder finder) { findUsbPrinter_ = std::move(finder); }
    // Lists the catalog's connections; the list position maps to one of them.
    void UseConnections(quav::ConnectionCatalog catalog);
    // Offers these connections after those listed; each opens its target
    // through the system's devices.
    void OfferConnections(const std::vector<quav::Connection>& extras);
    // The port's clock; its waits always let events through.
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now) { portClock_ = std::move(now); }

    QPushButton* firmwareButton = nullptr;
    QPushButton* dlFirmwareButton = nullptr;
    QPushButton* fontButton = nullptr;
    QPushButton* changeModeButton = nullptr;
    QPushButton* binaryButton = nullptr;
    QPushButton* initializeButton = nullptr;
    QLabel* portLabel = nullptr;
    QLabel* fontLetterLabel = nullptr;
    QComboBox* portList = nullptr;
    QComboBox* fontLetterList = nullptr;
    QComboBox* packageSizeList = nullptr;
    QStatusBar* statusBarWidget = nullptr;
    QTimer* countdownTimer = nullptr;
    QPointer<ProgressWindow> progressWindow;
    QPointer<FontDialog> fontDialog;

signals:
    void statusTextChanged(const QString& text);

public slots:
    void DownloadFirmware();
    void DownloadDlFirmware();
    void DownloadFont();
    void ChangeMode();
    void DownloadBinaryFile();
    void InitializePrinter();
    void CountdownTick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    // The system's devices behind these connections; a network printer's
    // connect lets the window's events through and stops on Cancel.
    DeviceFactory SystemDevices(std::map<std::string, std::string> ports);
    void ShowConnections();
    void Render(quav::window::MainWindowModel::Part part);
    void RenderActions();
    void FollowCountdown();
    void CancelRequested();

    quav::window::MainWindowModel model_;
    std::string fontNameEncoding_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<GuiDesktop> desktop_;
    std::unique_ptr<quav::window::WindowHost> host_;
    quav::DownloadState state_;
    quav::ConnectionCatalog catalog_;
    DeviceFactory makeDevice_;
    quav::PrinterPort::UsbFinder findUsbPrinter_;
    std::function<std::chrono::steady_clock::time_point()> portClock_;
    QLabel* statusText_ = nullptr;
    OuterSizeKeeper* outerSize_ = nullptr;
};
