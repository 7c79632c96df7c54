/*
 * Holds what the main window shows and decides: the chosen connection and font letter, the actions
 * revealed, the action under way, the status line and the wait for a silent printer. The window
 * sets choices and asks for an action with BeginAction; port and file events then arrive until
 * EndAction closes it. Each change is stored first and then told to the listener by part. The busy
 * flag gates the events, and a wait borrows the status line, so what it covered is kept and put
 * back by StopWaiting.
 */
#include "window/main_window_model.h"

#include <algorithm>

namespace quav::window {

// An empty clock falls back to the steady clock; a given one decides when a wait counts as long.
MainWindowModel::MainWindowModel(CodeWords words, Clock clock) :
    clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
    codeWords_(std::move(words))
{}

// Calls the listener directly, on the caller's thread, so members must already hold their new
// values when this is called.
void MainWindowModel::Changed(Part part)
{
    if (listener_)
        listener_(part);
}

// Replaces the list but keeps the user's choice by connection name, so a connection that moved
// from item 3 to item 5 stays chosen. When the name is gone, the choice is left as it was and is
// read against the new items.
void MainWindowModel::SetConnections(std::vector<Connection> connections)
{
    const Connection* chosen = ChosenConnection();
    // The name is copied because the pointer leads into connections_, which the next assignment
    // replaces.
    const std::optional<std::string> chosenName = chosen ? std::optional<std::string>(chosen->Name()) : std::nullopt;
    connections_ = std::move(connections);
    connectionItems_.clear();
    for (const Connection& connection : connections_)
        connectionItems_.push_back(connection.label);
    if (chosenName) {
        const auto same = std::find_if(connections_.begin(), connections_.end(),
                                       [&](const Connection& connection) { return connection.Name() == *chosenName; });
        if (same != connections_.end()) {
            const auto item = static_cast<std::size_t>(same - connections_.begin());
            portChoice_ = {static_cast<int>(item), connectionItems_[item]};
        }
    }
    Changed(Part::ConnectionItems);
}

void MainWindowModel::BrowseBegins()
{
    browseNote_ = std::string(kLookingForPrinters);
    Changed(Part::BrowseNote);
}

void MainWindowModel::BrowseEnded(const BrowseStatus& status)
{
    browseNote_.clear();
    if (!status.ok()) {
        // The first clause says what is missing; the rest (what to do) is
        // more than a note under a list can hold.
        const std::string& text = status.text;
        // Text without a colon or semicolon is kept whole, as substr takes npos to mean the rest;
        // "avahi-daemon is not running: start it" gives "avahi-daemon is not running".
        const std::string reason = text.substr(0, text.find_first_of(":;"));
        browseNote_ = std::string(kNoNetworkPrinters) + (reason.empty() ? "the browse failed" : reason);
    }
    Changed(Part::BrowseNote);
}

// The pointer leads into connections_ and holds until the next SetConnections. Null when the
// choice matches no item.
const Connection* MainWindowModel::ChosenConnection() const
{
    const int item = ChosenItem(connectionItems_, portChoice_);
    return item >= 0 && item < static_cast<int>(connections_.size()) ? &connections_[static_cast<std::size_t>(item)]
                                                                    : nullptr;
}

PortTarget MainWindowModel::ChosenPort() const
{
    if (const Connection* connection = ChosenConnection())
        return connection->Port();
    return PortTargetOfIndex(PortIndex());
}

// A designed connection brings its own index; otherwise the item's place in the list decides, and
// -1 for no item passes through.
int MainWindowModel::PortIndex() const
{
    const int item = ChosenItem(connectionItems_, portChoice_);
    if (const Connection* connection = ChosenConnection(); connection && connection->IsDesigned())
        return connection->portIndex;
    return PortIndexOfItem(item);
}

char MainWindowModel::FontLetter() const
{
    return FontLetterOfItem(ChosenItem(FontLetterItems(), fontLetterChoice_));
}

// Characters are fed one by one, so one call may complete several words. DlFirmware and BinaryFile
// replace each other, while ChangeMode adds to whichever is shown.
void MainWindowModel::TypeOnFirmwareButton(std::string_view utf8)
{
    for (const char32_t character : DecodeUtf8(utf8)) {
        const std::optional<CodeWord> word = codeWords_.Type(character);
        if (!word)
            continue;
        switch (*word) {
        case CodeWord::DlFirmware:
            binaryFileShown_ = false;
            dlFirmwareShown_ = true;
            break;
        case CodeWord::ChangeMode:
            changeModeShown_ = true;
            break;
        case CodeWord::BinaryFile:
            dlFirmwareShown_ = false;
            binaryFileShown_ = true;
            break;
        }
        clientHeight_ = kRevealedClientHeight;
        Changed(Part::ClientHeight);
        Changed(Part::Actions);
    }
}

bool MainWindowModel::IsShown(Action action) const
{
    switch (action) {
    case Action::DlFirmware:
        return dlFirmwareShown_;
    case Action::BinaryFile:
        return binaryFileShown_;
    case Action::ChangeMode:
        return changeModeShown_;
    default:
        return true;
    }
}

bool MainWindowModel::ShowsProgress(Action action)
{
    return action != Action::Initialize && action != Action::ChangeMode;
}

// False while another action runs, with nothing changed; the caller must not start its work then.
// After true, EndAction has to follow, or every later action is refused.
bool MainWindowModel::BeginAction(Action action)
{
    if (busy_)
        return false;
    // An action without progress leaves a running countdown alone, and the gauge is then not reset
    // either, since the countdown is still using it.
    if (ShowsProgress(action))
        progress_.StopCountdown();
    if (!progress_.CountdownRunning())
        progress_.ResetGauge();
    figuresShown_ = false;
    busy_ = true;
    running_ = action;
    cancelRequested_ = false;
    portName_.clear();
    stalledSince_.reset();
    progress_.SetBusy(true);
    Changed(Part::Actions);
    return true;
}

// Harmless when nothing runs. CloseWindow is the answer to a close asked for during the action,
// which the caller must now carry out.
MainWindowModel::AfterAction MainWindowModel::EndAction()
{
    if (!busy_)
        return AfterAction::Stay;
    StopWaiting();
    // Whatever way the action ended, its window goes; a countdown keeps it.
    if (!progress_.CountdownRunning() && running_ && ShowsProgress(*running_))
        progress_.Hide();
    progress_.ReleaseWaitingHold();
    busy_ = false;
    running_.reset();
    cancelRequested_ = false;
    progress_.SetBusy(false);
    Changed(Part::Actions);
    if (closePending_)
        return AfterAction::CloseWindow;
    return AfterAction::Stay;
}

// During an action this only raises a flag; the action goes on until its worker sees it and
// EndAction is called.
void MainWindowModel::Cancel()
{
    if (busy_)
        cancelRequested_ = true;
    else
        progress_.StopCountdown();
}

// While busy the window must stay open: the close is remembered and the action asked to cancel,
// and EndAction later reports that it may go.
MainWindowModel::CloseDecision MainWindowModel::RequestClose()
{
    if (busy_) {
        closePending_ = true;
        cancelRequested_ = true;
        return CloseDecision::AfterTheSend;
    }
    progress_.StopCountdown();
    return CloseDecision::CloseNow;
}

void MainWindowModel::SetStatusText(std::string text)
{
    if (waiting_) {
        // Shown again once the printer takes data.
        statusBeforeWaiting_ = std::move(text);
        return;
    }
    statusText_ = std::move(text);
    Changed(Part::StatusText);
}

void MainWindowModel::ShowProgress()
{
    // Once per action, as BeginAction clears the flag; showing the window again keeps the figures
    // already in the status line.
    if (busy_ && !figuresShown_) {
        figuresShown_ = true;
        SetStatusText(std::string(kNoBytesYet));
    }
    progress_.Show();
}

void MainWindowModel::HideProgress()
{
    // Comes before the early return, so a wait ends even for an action that has no progress
    // window.
    MessageShown();
    if (running_ && !ShowsProgress(*running_))
        return;
    progress_.Hide();
}

void MainWindowModel::MessageShown()
{
    StopWaiting();
    progress_.ReleaseWaitingHold();
}

void MainWindowModel::PortOpening(const std::string& name)
{
    // The file, if it was slow, has been read: the words are the port's now.
    StopWaiting();
    portName_ = name;
}

void MainWindowModel::PortWaiting(bool printerSilent)
{
    Waiting([this, printerSilent] {
        return std::string(printerSilent ? kPrinterGone : kWaitingForPrinter) + " " + DeviceText();
    });
}

void MainWindowModel::PortConnecting()
{
    Waiting([this] {
        const std::string target = OpenedTarget();
        return std::string(kConnecting) + portName_ + (target.empty() ? "" : " at " + target) + std::string(kEllipsis);
    });
}

void MainWindowModel::ReadingFile(const std::string& name)
{
    // The name is captured by reference, which holds because Waiting calls the words before it
    // returns and does not keep them.
    Waiting([&name] { return std::string(kReading) + name + std::string(kEllipsis); });
}

// The first call only notes the time; later calls change nothing until kWaitingAfter has passed
// since then, so short stalls never flicker in the status line. It relies on being called
// repeatedly while the stall lasts.
void MainWindowModel::Waiting(const std::function<std::string()>& words)
{
    if (!busy_)
        return;
    const auto now = clock_();
    if (!stalledSince_) {
        stalledSince_ = now;
        return;
    }
    if (waiting_) {
        // The same wait, gone on to its next part (the connection is up,
        // the printer takes nothing): the words follow at once.
        if (const std::string text = words(); text != progress_.WaitingText()) {
            statusText_ = text;
            progress_.SetWaiting(text);
            Changed(Part::StatusText);
        }
        return;
    }
    if (now - *stalledSince_ < kWaitingAfter)
        return;
    waiting_ = true;
    const std::string text = words();
    // Saved before it is overwritten, and set directly: with waiting_ on, SetStatusText would
    // store the words as the text to restore.
    statusBeforeWaiting_ = statusText_;
    statusText_ = text;
    progress_.SetWaiting(text);
    Changed(Part::StatusText);
}

void MainWindowModel::PortTookData()
{
    stalledSince_.reset();
    StopWaiting();
}

void MainWindowModel::StopWaiting()
{
    // Reset even when no words were shown yet, so the next stall is timed from its own start.
    stalledSince_.reset();
    if (!waiting_)
        return;
    waiting_ = false;
    progress_.SetWaiting({});
    statusText_ = std::move(statusBeforeWaiting_);
    statusBeforeWaiting_.clear();
    Changed(Part::StatusText);
}

std::string MainWindowModel::DeviceText() const
{
    if (portName_.empty())
        return "(the printer's port)";
    const std::string target = OpenedTarget();
    return "(" + portName_ + (target.empty() ? "" : ", " + target) + ")";
}

// Looks up the port that was opened, not the current choice, which may have changed since. Empty
// when the name is not listed or the target merely repeats it, so that messages do not show it
// twice.
std::string MainWindowModel::OpenedTarget() const
{
    const auto named = std::find_if(connections_.begin(), connections_.end(),
                                    [&](const Connection& connection) { return connection.Name() == portName_; });
    if (named == connections_.end() || named->target == portName_)
        return {};
    return named->target;
}

}  // namespace quav::window
