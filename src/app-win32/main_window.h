#pragma once

#include "windows_api.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "download/actions.h"
#include "message_pump.h"
#include "connection/connection.h"
#include "port/printer_port.h"
#include "progress_window.h"
#include "settings/settings.h"
#include "window/dialogs.h"
#include "window/main_window_model.h"
#include "window/window_actions.h"
#include "window_target.h"

namespace quav::win {

class FontDialog;

// The main window: the action buttons, the Connection Port and Font Number
// lists, the status bar, and the progress window with its countdown timer.
// Draws its model and forwards the user's input to it; the actions
// themselves are the window model's.
class MainWindow : public WindowTarget, private window::MainWindowShell {
public:
    using DeviceFactory = std::function<std::unique_ptr<OsDevice>()>;
    using Action = window::WindowActions::Run;
    enum Control : int {
        kFirmwareButton = 101,
        kDlFirmwareButton,
        kFontButton,
        kPortList,
        kFontLetterList,
        kChangeModeButton,
        kBinaryButton,
        kInitializeButton,
        kPortLabel,
        kFontLetterLabel,
        kStatusBar,
        kBrowseNote,
    };
    static constexpr UINT_PTR kCountdownTimer = 1;

    MainWindow(const Settings& settings, std::unique_ptr<window::Dialogs> dialogs);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    static void Register(HINSTANCE instance);

    // Shows the window with the keyboard on "Download Firmware".
    void Show(int how = SW_SHOW);

    // Port index of the Connection Port choice: 300 USB, 0 LPT1, n for COMn,
    // -1 when nothing (or a typed text that names no entry) is chosen.
    int GetPortIndex() const { return model_.PortIndex(); }

    // Runs the action of button `id` the way every button does: the other
    // actions are disabled meanwhile, Cancel and closing the window stop it,
    // and an error that escapes it is shown in a message box.
    ActionResult RunAction(window::Action id, const Action& action);

    bool IsBusy() const { return model_.IsBusy(); }
    window::MainWindowModel& Model() { return model_; }
    window::WindowHost& Host() { return actions_.Host(); }
    const window::DownloadState& State() const { return actions_.State(); }
    window::Dialogs& dialogs() { return *dialogs_; }
    const std::string& StatusText() const { return model_.StatusText(); }

    void SetDeviceFactory(DeviceFactory factory) { actions_.Connections().SetDeviceFactory(std::move(factory)); }
    void SetUsbFinder(PrinterPort::UsbFinder finder) { actions_.Connections().SetUsbFinder(std::move(finder)); }
    // Offers these connections after those listed; each opens its target
    // through the system's devices.
    void OfferConnections(const std::vector<Connection>& extras) { actions_.Connections().Offer(extras); }
    // The serial ports found here and the settings' network printers.
    void OfferSystemConnections() { actions_.Connections().OfferSystemConnections(); }
    // Lists this catalog's connections, over the system it was given.
    void UseConnections(ConnectionCatalog catalog) { actions_.Connections().Use(std::move(catalog)); }
    // Looks for network printers in the background and lists those found.
    void BrowseNetworkPrinters() { actions_.BrowseNetworkPrinters(); }
    bool Browsing() const { return actions_.Browsing(); }
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now)
    {
        actions_.Connections().SetPortClock(std::move(now));
    }
    // Called once the window is gone; the program ends its message loop there.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    // The countdown's timer runs.
    bool CountdownTimerOn() const { return countdownTimerOn_; }

    // The actions behind the buttons.
    void DownloadFirmware();
    void DownloadDlFirmware();
    void DownloadFont();
    void ChangeMode();
    void DownloadBinaryFile();
    void InitializePrinter();

    HWND hwnd() const { return hwnd_; }
    HWND Item(Control id) const { return GetDlgItem(hwnd_, id); }
    ProgressWindow* progressWindow() { return progressWindow_.get(); }
    FontDialog* fontDialog() { return fontDialog_.get(); }

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK FirmwareButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                    DWORD_PTR self);
    void CloseLater() override;
    void ReturnKeyboard() override;
    void BuildControls();
    void FillList(Control id, const std::vector<std::string>& items);
    void RenderPortList();
    void RenderBrowseNote();
    void Layout();
    void OnCommand(int id, int code);
    void OnClose();
    void TypeOnFirmwareButton(wchar_t unit);
    void Render(window::MainWindowModel::Part part);
    void RenderActions();
    void RenderClientHeight();
    void FollowCountdown();
    void ReleaseFonts();

    window::MainWindowModel model_;
    std::unique_ptr<window::Dialogs> dialogs_;
    MessagePump events_;
    window::WindowActions actions_;
    std::function<void()> closed_;
    // The control that had the keyboard before the running action, which
    // gets it back when the action or its progress window is done.
    HWND lastFocused_ = nullptr;
    bool busyDrawn_ = false;

    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT windowFont_ = nullptr;
    HFONT largeBoldFont_ = nullptr;
    HFONT smallBoldFont_ = nullptr;
    HFONT labelFont_ = nullptr;
    HFONT noteFont_ = nullptr;
    int pickedPort_ = 0;  // the items last picked from the two lists
    int pickedFontLetter_ = 0;
    wchar_t highSurrogate_ = 0;  // the first half of a character typed in two
    bool countdownTimerOn_ = false;
    std::unique_ptr<ProgressWindow> progressWindow_;
    std::unique_ptr<FontDialog> fontDialog_;
};

}  // namespace quav::win
