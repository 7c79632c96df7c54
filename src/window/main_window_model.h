#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection/connection.h"
#include "discovery/service_browser.h"
#include "settings/settings.h"
#include "window/code_word_buffer.h"
#include "window/list_choice.h"
#include "window/progress_model.h"

namespace quav::window {

// The main window's buttons, by what they do.
enum class Action { Firmware, DlFirmware, Font, ChangeMode, BinaryFile, Initialize };
inline constexpr std::array<Action, 6> kActions{Action::Firmware,   Action::DlFirmware, Action::Font,
                                                Action::ChangeMode, Action::BinaryFile, Action::Initialize};

// Shown while the printer has taken nothing for a while, followed by the device.
inline constexpr std::string_view kWaitingForPrinter = "Waiting for the printer to take data\xE2\x80\xA6";
// Shown, around the file's name, while a chosen file gives its bytes slowly.
inline constexpr std::string_view kReading = "Reading ";
// Shown instead once the printer answers nothing the system sends it.
inline constexpr std::string_view kPrinterGone = "Waiting: the printer stopped answering: it may be off or unplugged";
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// Shown, before the connection, while a network printer's connection comes up.
inline constexpr std::string_view kConnecting = "Connecting to ";
// Shown under the Connection Port list while network printers are looked for.
inline constexpr std::string_view kLookingForPrinters = "Looking for network printers\xE2\x80\xA6";
// Before why none can be found, once the browse has ended.
inline constexpr std::string_view kNoNetworkPrinters = "No network printers: ";

// Everything the main window shows and decides, without a toolkit: a front
// end draws it, forwards the user's input and the port's activity to it, and
// redraws the part it is told has changed.
class MainWindowModel {
public:
    enum class Part {
        Actions,       // which buttons are shown and enabled
        ClientHeight,  // a code word set the client height
        StatusText,
        ConnectionItems,  // the Connection Port list offers other items
        BrowseNote,       // the note under the Connection Port list
    };
    using Listener = std::function<void(Part)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Designed sizes, the window frame included for the outer ones.
    static constexpr int kOuterWidth = 400;
    static constexpr int kOuterHeight = 260;
    static constexpr int kRevealedClientHeight = 240;
    // How long the printer may take nothing before the window says so.
    static constexpr std::chrono::milliseconds kWaitingAfter{1000};

    explicit MainWindowModel(CodeWords words, Clock clock = {});

    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // What the "Connection Port" list offers, in order: the designed items,
    // then the connections found after them, as the catalog lists them. The
    // choice stays on the connection it named, by name, wherever it is now
    // listed; a typed text that names none stays as it was.
    void SetConnections(std::vector<Connection> connections);
    // The choice the list shows: after SetConnections, what to select and
    // show in its field.
    const ListChoice& PortChoice() const { return portChoice_; }
    const std::vector<std::string>& ConnectionItems() const { return connectionItems_; }
    // The connection chosen; none when the choice names no item.
    const Connection* ChosenConnection() const;
    // What the port object opens for the choice; a nameless target for none.
    PortTarget ChosenPort() const;

    // "Connection Port" and "Font  Number", as the user left them.
    void SetPortChoice(ListChoice choice) { portChoice_ = std::move(choice); }
    void SetFontLetterChoice(ListChoice choice) { fontLetterChoice_ = std::move(choice); }
    // The port index of the choice: 300 USB, 0 LPT1, n for COMn, the list
    // position for a connection found after them, -1 none.
    int PortIndex() const;
    // 'A' for "TA"; '@' when the text names no item.
    char FontLetter() const;

    // The network printers are looked for from now on.
    void BrowseBegins();
    // The browse has ended: the note goes, or says in one short line why no
    // network printer can be found.
    void BrowseEnded(const BrowseStatus& status);
    // The note under the Connection Port list; empty for none.
    const std::string& BrowseNote() const { return browseNote_; }

    // Characters typed while "Download Firmware" has the keyboard focus.
    void TypeOnFirmwareButton(std::string_view utf8);
    // The client height a code word set; empty while the designed size holds.
    std::optional<int> ClientHeight() const { return clientHeight_; }

    bool IsShown(Action action) const;
    // No action running; a hidden button keeps its state for when it shows.
    bool IsEnabled(Action /*action*/) const { return !busy_; }

    // What the status bar shows when a download's data begins.
    static constexpr std::string_view kNoBytesYet = "0 Bytes";

    // Downloads use the progress window; the two set-up commands leave it,
    // and a countdown in it, as they find it.
    static bool ShowsProgress(Action action);

    // A button was pressed. False while another action runs. A download
    // ends a countdown still running first, so the two never share the gauge;
    // then, unless a countdown still holds it, the gauge starts afresh (blue,
    // 0 of 100), so no action shows another's figures or colour.
    bool BeginAction(Action action);
    enum class AfterAction { Stay, CloseWindow };
    // The action has returned; the port is closed.
    AfterAction EndAction();
    bool IsBusy() const { return busy_; }
    std::optional<Action> Running() const { return running_; }

    // Cancel, Esc or closing the progress window: stops the running action
    // at its next chance, or else ends the countdown.
    void Cancel();
    // True from a Cancel until the running action has ended.
    bool CancelRequested() const { return cancelRequested_; }
    enum class CloseDecision { CloseNow, AfterTheSend };
    // The user closes the main window. During a send the send is cancelled
    // and the window closes once it has ended (EndAction says so).
    CloseDecision RequestClose();

    const std::string& StatusText() const { return statusText_; }
    void SetStatusText(std::string text);

    ProgressModel& Progress() { return progress_; }
    const ProgressModel& Progress() const { return progress_; }
    // The running action shows and hides the progress window through these;
    // a set-up command never hides it. The first showing of an action sets
    // the status bar to its own count, none yet. Hiding ends the waiting
    // words: the action is done with the printer.
    void ShowProgress();
    void HideProgress();
    // A message box is about to tell how the action went or what it met:
    // the waiting words go, so the status bar shows the count it speaks of,
    // and a progress window that only they held up goes with them.
    void MessageShown();

    // What the port tells of the printer while an action runs.
    void PortOpening(const std::string& name);
    // The port waits for the printer (a write not taken, clear-to-send off);
    // `printerSilent`: one that answers nothing, gone rather than busy.
    void PortWaiting(bool printerSilent = false);
    // A network printer's connection is still coming up.
    void PortConnecting();
    // The action reads the chosen file, which gives its bytes slowly or not
    // at all (a pipe, a device): after a while the window says so, with
    // Cancel, until the port opens or a message ends the action.
    void ReadingFile(const std::string& name);
    // The printer took bytes.
    void PortTookData();

private:
    void Changed(Part part);
    // Says `words` once the action has waited a while, on a clock started by
    // the first call.
    void Waiting(const std::function<std::string()>& words);
    void StopWaiting();
    std::string DeviceText() const;
    // What the connection being opened reaches, when that is another name.
    std::string OpenedTarget() const;

    Clock clock_;
    Listener listener_;
    CodeWordBuffer codeWords_;
    std::vector<Connection> connections_;
    std::vector<std::string> connectionItems_ = PortItems();
    ListChoice portChoice_{0, PortItems().front()};
    ListChoice fontLetterChoice_{0, FontLetterItems().front()};
    std::optional<int> clientHeight_;
    bool dlFirmwareShown_ = false;
    bool binaryFileShown_ = false;
    bool changeModeShown_ = false;

    bool busy_ = false;
    bool cancelRequested_ = false;
    bool closePending_ = false;
    std::optional<Action> running_;

    std::string statusText_;
    bool figuresShown_ = false;  // the running action has shown its own figures
    ProgressModel progress_;
    std::string portName_;
    std::optional<std::chrono::steady_clock::time_point> stalledSince_;
    bool waiting_ = false;
    std::string statusBeforeWaiting_;
    std::string browseNote_;
};

}  // namespace quav::window
