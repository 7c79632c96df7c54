#pragma once

#include <functional>

#include "download/actions.h"
#include "settings/settings.h"
#include "window/connection_wiring.h"
#include "window/dialogs.h"
#include "window/font_dialog_model.h"
#include "window/main_window_model.h"
#include "window/printer_browse.h"
#include "window/window_host.h"

namespace quav::window {

// What the actions ask of the toolkit's main window itself.
class MainWindowShell {
public:
    virtual ~MainWindowShell() = default;
    // Closes the window once the action that asked for it has unwound.
    virtual void CloseLater() = 0;
    // An action has ended: the keyboard goes back to the control that had it
    // before, unless the progress window still stands for a send.
    virtual void ReturnKeyboard() = 0;
};

// The main window's actions, the same in every toolkit: the port each one
// reaches, the busy rule, the font name check, and how an action's end is
// told. A toolkit's window forwards its buttons here and draws the model.
class WindowActions {
public:
    using Run = std::function<ActionResult(ActionContext&)>;
    // Shows the font dialog and returns once the user has chosen or left it.
    using ChooseFont = std::function<ChosenFont()>;

    WindowActions(const Settings& settings, MainWindowModel& model, Dialogs& dialogs, EventLoop& events,
                  MainWindowShell& shell);

    // Runs the action of button `id` the way every button does: refused
    // while another runs, and Cancel and closing the window stop it.
    ActionResult RunAction(Action id, const Run& run);

    ActionResult DownloadFirmware(int packageSize = kDefaultPackageSize);
    ActionResult DownloadDlFirmware();
    ActionResult DownloadBinaryFile();
    ActionResult InitializePrinter();
    ActionResult ChangeMode();
    // Asks for the font first, so not while another action runs; a name the
    // printer could not take whole is refused before the port opens.
    ActionResult DownloadFont(const ChooseFont& chooseFont);

    // Looks for network printers for `time` without holding the window up;
    // those found are listed after everything else, and the note under the
    // list says meanwhile that the browse runs. Closing the window stops it.
    void BrowseNetworkPrinters(std::chrono::milliseconds time = kPrinterBrowseTime);
    bool Browsing() const { return browse_.Running(); }

    ConnectionWiring& Connections() { return connections_; }
    WindowHost& Host() { return host_; }
    const DownloadState& State() const { return host_.State(); }

private:
    MainWindowModel& model_;
    Dialogs& dialogs_;
    EventLoop& events_;
    MainWindowShell& shell_;
    std::string fontNameEncoding_;
    WindowHost host_;
    ConnectionWiring connections_;
    // Last, so that its thread has ended before anything it hands over to goes.
    PrinterBrowse browse_;
};

}  // namespace quav::window
