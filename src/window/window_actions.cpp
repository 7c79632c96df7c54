/*
 * Runs each button's action through RunAction, which asks the model for permission, gives the
 * action a port set-up and the host, then ends it in the model and either closes the window or
 * returns the keyboard. The calling thread stays inside the action throughout; the window remains
 * live because pauses and waits run the event loop. The model holds the busy and cancel state that
 * these steps share. The font action first asks for a font and encodes its name, and the printer
 * browse runs beside the actions on its own thread.
 */
#include "window/window_actions.h"

#include "fonts/font_list.h"

namespace quav::window {
namespace {

ActionResult Ended(ActionResult::Outcome outcome, FailureReason reason = FailureReason::None)
{
    ActionResult result;
    result.outcome = outcome;
    result.reason = reason;
    return result;
}

}  // namespace

WindowActions::WindowActions(const Settings& settings, MainWindowModel& model, Dialogs& dialogs, EventLoop& events,
                             MainWindowShell& shell) :
    model_(model),
    dialogs_(dialogs),
    events_(events),
    shell_(shell),
    fontNameEncoding_(settings.fontNameEncoding),
    host_(model, dialogs, events),
    connections_(settings, model, [this] {
        model_.PortConnecting();  // a slow connect gets its words and Cancel too
        events_.ProcessEvents();
        return !model_.CancelRequested();
    }),
    browse_(events)
{}

void WindowActions::BrowseNetworkPrinters(std::chrono::milliseconds time)
{
    // The result arrives through the event loop, so BrowseBegins sets the note before BrowseEnded
    // replaces it. A refused Start leaves the running browse's note alone.
    const bool started = browse_.Start(connections_.Catalog().System().browsePrinters, time,
                                       [this](const BrowseResult& result) {
                                           connections_.OfferAnnounced(result.printers);
                                           model_.BrowseEnded(result.status);
                                       });
    if (started)
        model_.BrowseBegins();
}

ActionResult WindowActions::RunAction(Action id, const Run& run)
{
    // A press can arrive while an action pauses in the event loop. Refusing it before ActionBegins
    // keeps the running action's byte count and held checksum.
    if (!model_.BeginAction(id))
        return Ended(ActionResult::Outcome::Refused);
    // Each action counts its own bytes from none.
    host_.ActionBegins();

    PortSetup port = connections_.Setup();
    port.timing.sleep = [this](std::chrono::milliseconds duration) { events_.WaitProcessingEvents(duration); };
    ActionContext context{host_, host_, port};
    const ActionResult result = run(context);

    const auto after = model_.EndAction();
    host_.SendEnded();
    if (after == MainWindowModel::AfterAction::CloseWindow)
        shell_.CloseLater();
    else
        shell_.ReturnKeyboard();
    return result;
}

ActionResult WindowActions::DownloadFirmware(int packageSize)
{
    return RunAction(Action::Firmware,
                     [packageSize](ActionContext& context) { return quav::DownloadFirmware(context, packageSize); });
}

ActionResult WindowActions::DownloadDlFirmware()
{
    return RunAction(Action::DlFirmware, quav::DownloadDlFirmware);
}

ActionResult WindowActions::DownloadBinaryFile()
{
    return RunAction(Action::BinaryFile, quav::DownloadBinaryFile);
}

ActionResult WindowActions::InitializePrinter()
{
    return RunAction(Action::Initialize, quav::InitializePrinter);
}

ActionResult WindowActions::ChangeMode()
{
    return RunAction(Action::ChangeMode, quav::ChangeMode);
}

ActionResult WindowActions::DownloadFont(const ChooseFont& chooseFont)
{
    // No action counts as running while the font dialog is up, so RunAction checks again
    // afterwards.
    if (model_.IsBusy())
        return Ended(ActionResult::Outcome::Refused);
    const ChosenFont chosen = chooseFont();
    if (chosen.empty())
        return Ended(ActionResult::Outcome::NothingChosen, FailureReason::NothingChosen);

    const EncodedFontName name = EncodeFontName(chosen.name, fontNameEncoding_);
    if (!name.ok()) {
        dialogs_.Message("Can't send font", name.error);
        return Ended(ActionResult::Outcome::Refused, FailureReason::FontNameUnencodable);
    }
    // The letter is read after the dialog returns; it is '@' when the choice names no item.
    const FontToSend font{name.encoded, chosen.path, model_.FontLetter()};
    return RunAction(Action::Font, [font](ActionContext& context) { return quav::DownloadFont(context, font); });
}

}  // namespace quav::window
