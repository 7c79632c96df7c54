#include "window/window_host.h"

#include "download/actions.h"
#include "download/status_text.h"
#include "text/utf8_path.h"

namespace quav::window {
namespace {

// How long a waiting port rests in the event loop before it tries again.
constexpr std::chrono::milliseconds kPortWaitRest{5};

}  // namespace

std::optional<std::filesystem::path> WindowHost::ChooseFile(const FileRequest& request)
{
    return dialogs_.ChooseFile(request);
}

bool WindowHost::ConfirmStart(const std::string& text)
{
    ShowMessage(text, {});
    return !model_.CancelRequested();
}

bool WindowHost::RetryAfterTimeout()
{
    return dialogs_.AskYesNo("Time-out", "Retry again?");
}

bool WindowHost::KeepReading(const std::filesystem::path& file)
{
    // The read itself waits a short slice for input; between slices the
    // window stays live, says what it reads once that takes a while, and
    // Cancel ends the reading.
    model_.ReadingFile(Utf8Path(file));
    events_.ProcessEvents();
    return !model_.CancelRequested();
}

bool WindowHost::KeepWaiting(const SendWait& wait)
{
    // The printer took or passed on data since the last wait: it is slow,
    // and the words about a printer that takes nothing start over.
    if (wait.nothingTaken < lastNothingTaken_)
        model_.PortTookData();
    lastNothingTaken_ = wait.nothingTaken;
    model_.PortWaiting(wait.printerSilent);
    events_.ProcessEvents();
    if (model_.CancelRequested())
        return false;
    events_.WaitProcessingEvents(kPortWaitRest);
    return !model_.CancelRequested();
}

void WindowHost::Pause(std::chrono::milliseconds duration)
{
    events_.WaitProcessingEvents(duration);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& detail)
{
    model_.MessageShown();
    dialogs_.Message(text, detail);
}

void WindowHost::ActionBegins()
{
    state_.byteCountText = std::string(MainWindowModel::kNoBytesYet);
    lastNothingTaken_ = {};
    heldChecksum_.reset();
}

void WindowHost::On(const SendEvent& event)
{
    using Kind = SendEvent::Kind;
    switch (event.kind) {
    case Kind::Opening:
        model_.PortOpening(event.text);
        break;
    case Kind::Started:
        Started(event.progress);
        break;
    case Kind::Progress:
        if (event.progress.bytes.complete && heldChecksum_) {
            model_.SetStatusText(state_.byteCountText + ChecksumText(*heldChecksum_));
            heldChecksum_.reset();
        }
        Stepped(event.progress);
        break;
    case Kind::Waiting:
        break;  // the wait's question draws it
    case Kind::Checksum:
        heldChecksum_ = event.checksum;
        break;
    case Kind::Notice:
    case Kind::Message:
        ShowMessage(event.text, event.detail);
        break;
    case Kind::Stopped:
        // The progress window goes before the message tells how far the
        // send got; the status bar shows the same count.
        model_.HideProgress();
        if (event.progress.carriesFile) {
            state_.byteCountText = ByteCountText(event.progress.bytes.fileBytes);
            model_.SetStatusText(state_.byteCountText);
        }
        break;
    case Kind::Ended:
        if (event.result)
            Ended(*event.result);
        break;
    }
}

void WindowHost::Started(const SendProgress& progress)
{
    ProgressModel& window = model_.Progress();
    Gauge& gauge = window.gauge();
    model_.ShowProgress();
    const auto size = static_cast<std::int64_t>(progress.bytes.fileTotal);
    // The firmware downloads start blue from nothing; the binary file and
    // the font set only the maximum, keeping the colour they find.
    if (Running(Action::Firmware) || Running(Action::DlFirmware)) {
        gauge.SetForeColor(GaugeColor::Blue);
        gauge.SetMaxValue(size);
        gauge.SetProgress(0);
    } else {
        gauge.SetMaxValue(size);
    }
}

void WindowHost::Stepped(const SendProgress& progress)
{
    if (!progress.IsStep())
        return;
    model_.PortTookData();
    lastNothingTaken_ = {};
    Gauge& gauge = model_.Progress().gauge();
    // The gauge holds the position at the maximum, so the count shown
    // after the last step is the file's size. Where the system tells that
    // the printer has yet to take part of what was handed over, the gauge
    // shows what it took: never full before the printer has everything.
    const std::uint64_t handed = progress.bytes.fileBytes;
    const std::uint64_t position = progress.figures.taken < handed ? progress.figures.taken : handed + 1;
    gauge.SetProgress(static_cast<std::int64_t>(position));
    state_.byteCountText = ByteCountText(StepCount(progress.bytes));
    model_.SetStatusText(state_.byteCountText);
    // A font's last step leaves the gauge at 128 of 128.
    if (Running(Action::Font) && progress.bytes.fileBytes == progress.bytes.fileTotal)
        gauge.SetMaxValue(128);
    // Every package moves the gauge and the status text; drawing them and
    // taking the user's input once a frame is plenty, and far cheaper.
    if (repaint_.Due(std::chrono::steady_clock::now()))
        events_.ProcessEvents();
}

void WindowHost::Ended(const ActionResult& result)
{
    if (Running(Action::DlFirmware) && result.ok()) {
        // The red countdown: five steps, one a second, then the window hides itself.
        Gauge& gauge = model_.Progress().gauge();
        gauge.SetProgress(0);
        gauge.SetMaxValue(5);
        gauge.SetForeColor(GaugeColor::Red);
        model_.ShowProgress();
        model_.Progress().StartCountdown();
        return;
    }
    model_.HideProgress();
}

}  // namespace quav::window
