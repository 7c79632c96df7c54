#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "download/actions.h"
#include "connection/connection.h"
#include "progress_window.h"
#include "qt_event_loop.h"
#include "settings/settings.h"
#include "window/dialogs.h"
#include "window/main_window_model.h"
#include "window/window_actions.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class FontDialog;
class OuterSizeKeeper;

// The main window: the action buttons, the Connection Port and Font Number
// lists, the status bar, the code words typed on "Download Firmware", and the
// progress window with its countdown timer. Draws its model and forwards the
// user's input; the actions themselves are the window model's.
class MainWindow : public QMainWindow, private quav::window::MainWindowShell {
    Q_OBJECT
public:
    using DeviceFactory = std::function<std::unique_ptr<quav::OsDevice>()>;
    using Action = quav::window::WindowActions::Run;

    MainWindow(const quav::Settings& settings, std::unique_ptr<quav::window::Dialogs> dialogs,
               QWidget* parent = nullptr);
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
    quav::window::WindowHost& Host() { return actions_.Host(); }
    const quav::window::DownloadState& State() const { return actions_.State(); }
    quav::window::Dialogs& dialogs() { return *dialogs_; }
    QString StatusText() const;
    void SetStatusText(const QString& text);

    // Where the actions' ports come from; the system's devices unless replaced.
    void SetDeviceFactory(DeviceFactory factory) { actions_.Connections().SetDeviceFactory(std::move(factory)); }
    void SetUsbFinder(quav::PrinterPort::UsbFinder finder) { actions_.Connections().SetUsbFinder(std::move(finder)); }
    // Offers these connections after those listed; each opens its target
    // through the system's devices.
    void OfferConnections(const std::vector<quav::Connection>& extras)
    {
        actions_.Connections().Offer(extras);
    }
    // The serial ports found here and the settings' network printers.
    void OfferSystemConnections() { actions_.Connections().OfferSystemConnections(); }
    // Lists this catalog's connections, over the system it was given.
    void UseConnections(quav::ConnectionCatalog catalog) { actions_.Connections().Use(std::move(catalog)); }
    // Looks for network printers in the background and lists those found.
    void BrowseNetworkPrinters() { actions_.BrowseNetworkPrinters(); }
    bool Browsing() const { return actions_.Browsing(); }
    // The port's clock; its waits always let events through.
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now)
    {
        actions_.Connections().SetPortClock(std::move(now));
    }

    QPushButton* firmwareButton = nullptr;
    QPushButton* dlFirmwareButton = nullptr;
    QPushButton* fontButton = nullptr;
    QPushButton* changeModeButton = nullptr;
    QPushButton* binaryButton = nullptr;
    QPushButton* initializeButton = nullptr;
    QLabel* portLabel = nullptr;
    QLabel* fontLetterLabel = nullptr;
    QLabel* browseNote = nullptr;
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
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CloseLater() override;
    void ReturnKeyboard() override;

    void BuildControls();
    void Render(quav::window::MainWindowModel::Part part);
    void RenderActions();
    void RenderConnectionItems();
    void RenderBrowseNote();
    void FollowCountdown();
    void CancelRequested();

    quav::window::MainWindowModel model_;
    std::unique_ptr<quav::window::Dialogs> dialogs_;
    QtEventLoop events_;
    quav::window::WindowActions actions_;
    // The control that had the keyboard before the running action, which
    // gets it back when the action or its progress window is done.
    QPointer<QWidget> lastFocused_;
    bool focusCueShown_ = false;
    QLabel* statusText_ = nullptr;
    OuterSizeKeeper* outerSize_ = nullptr;
};
