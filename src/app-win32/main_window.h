#pragma once

#include "windows_api.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "dialogs.h"
#include "download/actions.h"
#include "port/printer_port.h"
#include "progress_window.h"
#include "settings/settings.h"

namespace quav::win {

class WindowHost;
class FontDialog;

// The main window: the action buttons, the Connection Port and Font Number
// lists, the status bar, the code words typed on "Download Firmware", and the
// progress window with its countdown timer.
class MainWindow {
public:
    using DeviceFactory = std::function<std::unique_ptr<OsDevice>()>;
    using Action = std::function<ActionResult(ActionContext&)>;
    enum class ProgressUse { ShowsProgress, NoProgress };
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
    };
    static constexpr UINT_PTR kCountdownTimer = 1;

    MainWindow(const Settings& settings, std::unique_ptr<Dialogs> dialogs);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    static void Register(HINSTANCE instance);

    // Shows the window with the keyboard on "Download Firmware".
    void Show(int how = SW_SHOW);

    // Port index of the Connection Port choice: 300 USB, 0 LPT1, n for COMn,
    // -1 when nothing (or a typed text that names no entry) is chosen.
    int GetPortIndex() const;

    // Runs one action the way every button does: the other actions are
    // disabled meanwhile, Cancel and closing the window stop it, and an error
    // that escapes it is shown in a message box. A download first ends a red
    // countdown that is still running, so the two never share the gauge.
    ActionResult RunAction(const Action& action, ProgressUse use = ProgressUse::ShowsProgress);

    bool IsBusy() const { return busy_; }
    DownloadHost& Host();
    DownloadState& State() { return state_; }
    Dialogs& dialogs() { return *dialogs_; }
    std::string StatusText() const { return statusText_; }
    void SetStatusText(const std::string& text);

    void SetDeviceFactory(DeviceFactory factory) { makeDevice_ = std::move(factory); }
    void SetUsbFinder(PrinterPort::UsbFinder finder) { findUsbPrinter_ = std::move(finder); }
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now) { portClock_ = std::move(now); }
    // Called once the window is gone; the program ends its message loop there.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    // The red countdown: interval 1000 ms, show the progress window, enable.
    void StartCountdownTimer();
    void CountdownTick();
    bool CountdownRunning() const { return countdownRunning_; }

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

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FirmwareButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                    DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void BuildControls();
    void Layout();
    void OnCommand(int id, int code);
    void OnClose();
    void TypeOnFirmwareButton(wchar_t c);
    void SetClientHeight(int height);
    void SetActionsEnabled(bool enabled);
    void StopCountdown();
    void CancelRequested();
    void ReleaseFonts();

    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT windowFont_ = nullptr;
    HFONT largeBoldFont_ = nullptr;
    HFONT smallBoldFont_ = nullptr;
    HFONT labelFont_ = nullptr;
    int clientHeight_ = 0;  // designed pixels; 0 until a code word sets it

    CodeWords codeWords_;
    std::string fontNameEncoding_;
    std::wstring typedWord_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<WindowHost> host_;
    std::unique_ptr<ProgressWindow> progressWindow_;
    std::unique_ptr<FontDialog> fontDialog_;
    DownloadState state_;
    DeviceFactory makeDevice_;
    PrinterPort::UsbFinder findUsbPrinter_;
    std::function<std::chrono::steady_clock::time_point()> portClock_;
    std::function<void()> closed_;
    std::string statusText_;
    bool busy_ = false;
    bool closePending_ = false;
    bool countdownRunning_ = false;
};

// The selected item of an editable list; an edited text counts only when it
// names an item exactly, letter case included. -1 for none.
int ChosenListItem(HWND list);

}  // namespace quav::win
