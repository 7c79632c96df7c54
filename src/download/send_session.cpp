#include "download/send_session.h"

#include <algorithm>

#include "download/port_failure_reason.h"
#include "download/send_messages.h"
#include "registry/registry_view.h"

namespace quav {
namespace {

// What the system still holds is asked a few times a second, not for every
// package: a question costs as much as a write.
constexpr std::chrono::milliseconds kQueuedAskEvery{100};

// The reason code of a send that stopped part of the way.
FailureReason ReasonOf(ActionResult::Outcome outcome, const PortFailure& failure)
{
    using Outcome = ActionResult::Outcome;
    switch (outcome) {
    case Outcome::Cancelled:
        return FailureReason::Cancelled;
    case Outcome::ClearToSendTimeout:
        return FailureReason::CtsTimeout;
    case Outcome::Stalled:
        return FailureReason::Stalled;
    case Outcome::ReadFailed:
        return FailureReason::ReadFailed;
    default:
        return ReasonOfPortFailure(failure);
    }
}

// The port's words for a failure, ended as the sentence they are, so that the
// line of counts after them reads as one of its own.
std::string FailureSentence(const std::string& detail)
{
    if (detail.empty() || std::string_view(".!?").find(detail.back()) != std::string_view::npos)
        return detail;
    return detail + ".";
}

}  // namespace

SendSession::SendSession(ActionContext& context) :
    context_(context),
    device_(context.port.makeDevice()),
    com_(*device_, *this, context.port.findUsbPrinter, context.port.timing)
{
    com_.SetObserver(context.port.observer);
    stall_.Restart(Now());
}

SendSession::~SendSession() = default;

std::chrono::steady_clock::time_point SendSession::Now() const
{
    return context_.port.timing.now ? context_.port.timing.now() : std::chrono::steady_clock::now();
}

void SendSession::Tell(SendEvent event)
{
    context_.tell.On(event);
}

void SendSession::Message(const std::string& text, const std::string& detail)
{
    TellMessage(context_, result_, text, detail);
}

bool SendSession::Open(const char* failureMessage)
{
    const PortTarget target = context_.port.target ? context_.port.target() : PortTargetOfIndex(kPortIndexNone);
    bool opened = false;
    // Refused line settings and an unreadable registry end the open like
    // any other failure: nothing is sent, and the user reads why.
    try {
        opened = !context_.ask.StopRequested() && com_.Open(target);
    } catch (const LineSettingsError& error) {
        com_.Close();
        result_.outcome = Outcome::OpenFailed;
        result_.reason = FailureReason::LineSettingsRefused;
        Message(error.what(), {});
        return false;
    } catch (const RegistryReadError& error) {
        com_.Close();
        result_.outcome = Outcome::OpenFailed;
        result_.reason = FailureReason::RegistryUnreadable;
        Message("Can't read the registry", error.what());
        return false;
    }
    if (opened && context_.port.checkOpened) {
        if (const std::string refusal = context_.port.checkOpened(*device_); !refusal.empty()) {
            com_.Close();
            result_.outcome = Outcome::OpenFailed;
            result_.reason = FailureReason::PrinterMismatch;
            Message("Refused: not the printer meant", refusal + "\nNothing was sent.");
            return false;
        }
    }
    if (opened)
        return true;
    if (context_.ask.StopRequested() && !com_.Cancelled()) {
        // The user stopped before the port was open, or a signal ended
        // the wait for the device to open.
        com_.Close();
        result_.outcome = Outcome::Cancelled;
        result_.reason = FailureReason::Cancelled;
        Message("Send cancelled", "Nothing was sent.");
        return false;
    }
    if (com_.Cancelled())
        result_.outcome = Outcome::Cancelled;
    else if (com_.LastFailure().kind == PortFailure::Kind::ClearToSendRefused &&
             context_.ask.WhyStopped() == StopCause::ClearToSendTimeout)
        result_.outcome = Outcome::ClearToSendTimeout;
    else
        result_.outcome = Outcome::OpenFailed;
    result_.reason = ReasonOfPortFailure(com_.LastFailure());
    std::string detail = com_.LastFailure().detail;
    if (context_.port.explainOpenFailure)
        if (const std::string more = context_.port.explainOpenFailure(target, com_.LastFailure()); !more.empty())
            detail += "\n" + more;
    Message(failureMessage, detail);
    return false;
}

bool SendSession::Write(std::string_view bytes)
{
    return Check(com_.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

bool SendSession::Write(const std::uint8_t* data, std::size_t count)
{
    return Check(com_.Write(data, static_cast<std::int32_t>(count)));
}

bool SendSession::WriteByte(std::uint8_t byte)
{
    return Check(com_.WriteByte(byte));
}

bool SendSession::WriteEachByte(std::string_view bytes)
{
    for (char c : bytes)
        if (!WriteByte(static_cast<std::uint8_t>(c)))
            return false;
    return true;
}

void SendSession::Pause(std::chrono::milliseconds duration)
{
    com_.PushOut();
    if (context_.port.observer)
        context_.port.observer->OnPause(static_cast<int>(duration.count()));
    context_.ask.Pause(duration);
}

bool SendSession::LastBytesNext()
{
    return Check(com_.StillTaking());
}

void SendSession::Started()
{
    if (!started_) {
        started_ = Now();
        stall_.Restart(*started_);
    }
    SendEvent event;
    event.kind = SendEvent::Kind::Started;
    event.progress = Progress(false, false);
    Tell(std::move(event));
}

void SendSession::Told()
{
    SendEvent event;
    event.kind = SendEvent::Kind::Progress;
    event.progress = Progress(false, false);
    Tell(std::move(event));
}

bool SendSession::Stepped()
{
    Told();
    return GoOn();
}

bool SendSession::GoOn()
{
    if (!context_.ask.StopRequested())
        return true;
    return Stop(Outcome::Cancelled, "");
}

void SendSession::ChecksumSent(std::uint16_t crc)
{
    SendEvent event;
    event.kind = SendEvent::Kind::Checksum;
    event.checksum = crc;
    event.progress = Progress(false, false);
    Tell(std::move(event));
}

bool SendSession::Flush()
{
    draining_ = true;
    const bool flushed = com_.Flush();
    draining_ = false;
    if (!Check(flushed))
        return false;
    if (fileSize_) {
        SendEvent event;
        event.kind = SendEvent::Kind::Progress;
        event.progress = Progress(false, false);
        event.progress.bytes.complete = true;
        event.progress.bytes.queued.reset();
        event.progress.figures = FiguresOf(event.progress.bytes,
                                           started_ ? std::chrono::duration<double>(Now() - *started_).count() : 0, 0);
        Tell(std::move(event));
    }
    return true;
}

ActionResult SendSession::Finish()
{
    if (!Flush())
        return Result();
    queued_ = com_.QueuedBytes();
    com_.Close();
    return Counted();
}

ActionResult SendSession::Result()
{
    com_.Close();
    return Counted();
}

ActionResult SendSession::Refuse(Outcome outcome, FailureReason reason, const std::string& text,
                                 const std::string& detail)
{
    com_.Close();
    result_.outcome = outcome;
    result_.reason = reason;
    Message(text, detail);
    return Counted();
}

BytesSent SendSession::Sent() const
{
    const std::uint64_t wire = com_.BytesSent();
    const std::uint64_t total = fileSize_.value_or(0);
    const std::uint64_t file = imageStart_ && wire > *imageStart_ ? std::min(wire - *imageStart_, total) : 0;
    BytesSent sent;
    sent.fileBytes = file;
    sent.fileTotal = total;
    sent.wireBytes = wire;
    return sent;
}

SendProgress SendSession::Progress(bool askQueued, bool waiting)
{
    const auto now = Now();
    const double elapsed = started_ ? std::chrono::duration<double>(now - *started_).count() : 0;
    SendProgress progress;
    progress.carriesFile = fileSize_.has_value();
    progress.bytes = Sent();
    progress.bytes.waitingForDevice = waiting;
    const auto figure = [&](bool ask) {
        if (ask) {
            queuedAsked_ = now;
            lastQueued_ = com_.QueuedBytes();
        }
        progress.bytes.queued = lastQueued_;
        stall_.Update(progress.bytes, now);
        progress.bytes.printerSilent = silent_;
        progress.figures = FiguresOf(progress.bytes, elapsed, stall_.Seconds(now));
    };
    const bool asked = askQueued || !queuedAsked_ || now - *queuedAsked_ >= kQueuedAskEvery;
    figure(asked);
    // A new percent is told only as the system's count has it now: the
    // printer may have taken far less than was handed over since the last
    // question.
    if (progress.figures.percent != toldPercent_ && !asked)
        figure(true);
    toldPercent_ = progress.figures.percent;
    return progress;
}

bool SendSession::AskRetryAfterTimeout()
{
    return context_.ask.RetryAfterTimeout();
}

void SendSession::ShowUsbNotReady()
{
    // Told, and the open goes on as if the line were set.
    Notice("USB not ready");
}

bool SendSession::KeepWaiting(WaitCause cause)
{
    SendEvent event;
    event.kind = SendEvent::Kind::Waiting;
    event.cause = cause;
    // A serial line held off is the printer's own answer.
    silent_ = cause != WaitCause::ClearToSend && device_->StoppedAnswering();
    // While the last bytes are waited for, each wait tells how many the
    // system still holds.
    event.progress = Progress(draining_, draining_);
    const auto now = Now();
    Tell(std::move(event));
    SendWait wait;
    wait.cause = cause;
    wait.nothingTaken = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(stall_.Seconds(now)));
    wait.nothingMoved = progressing_ ? std::min(wait.nothingTaken, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                       now - *progressing_))
                                     : wait.nothingTaken;
    wait.printerSilent = silent_;
    return context_.ask.KeepWaiting(wait);
}

void SendSession::Notice(const std::string& text)
{
    SendEvent event;
    event.kind = SendEvent::Kind::Notice;
    event.text = text;
    Tell(std::move(event));
}

bool SendSession::StopRequested() const
{
    return context_.ask.StopRequested();
}

void SendSession::PortOpening(const std::string& name)
{
    SendEvent event;
    event.kind = SendEvent::Kind::Opening;
    event.text = name;
    Tell(std::move(event));
}

void SendSession::BytesTaken(std::size_t)
{
    // A printer that takes data answers; the next wait asks again.
    silent_ = false;
    // Counted at the next step or wait, whose stall clock sees the count
    // move: a printer that takes data has not stalled. Reading the clock here
    // too would cost it twice for every package.
}

void SendSession::DeviceProgressing()
{
    // A printer still reading the last bytes is slow, not stalled; whether
    // it took any of what the system holds, the count tells.
    progressing_ = Now();
    silent_ = false;
    SendEvent event;
    event.kind = SendEvent::Kind::Progress;
    event.progress = Progress(true, draining_);
    Tell(std::move(event));
}

bool SendSession::Check(bool written)
{
    if (written)
        return true;
    const PortFailure& failure = com_.LastFailure();
    return Stop(failure.kind == PortFailure::Kind::Cancelled ? Outcome::Cancelled : Outcome::WriteFailed,
                failure.detail);
}

SendSession::Outcome SendSession::StopOutcome(Outcome outcome) const
{
    // A stop the user did not ask for: a time limit of the front end.
    if (outcome != Outcome::Cancelled)
        return outcome;
    switch (context_.ask.WhyStopped()) {
    case StopCause::ClearToSendTimeout:
        return Outcome::ClearToSendTimeout;
    case StopCause::Stalled:
        return Outcome::Stalled;
    case StopCause::StoppedAnswering:
        return Outcome::WriteFailed;
    case StopCause::User:
        break;
    }
    return outcome;
}

bool SendSession::Stop(Outcome outcome, const std::string& detail)
{
    // What the system still holds never reaches the printer: it is
    // counted, then dropped.
    queued_ = com_.QueuedBytes();
    com_.Abandon();
    outcome = StopOutcome(outcome);
    result_.outcome = outcome;
    // The time limit ended the wait for a printer that went away: the
    // connection is lost, whatever the port made of the stop.
    const bool lost = outcome == Outcome::WriteFailed && context_.ask.WhyStopped() == StopCause::StoppedAnswering;
    result_.reason = lost ? FailureReason::ConnectionLost : ReasonOf(outcome, com_.LastFailure());
    SendEvent stopped;
    stopped.kind = SendEvent::Kind::Stopped;
    stopped.progress.carriesFile = fileSize_.has_value();
    stopped.progress.bytes = Sent();
    stopped.progress.bytes.queued = queued_;
    Tell(std::move(stopped));
    const std::string sent = SentCounts();
    switch (outcome) {
    case Outcome::Cancelled:
        Message("Send cancelled", sent);
        break;
    case Outcome::ClearToSendTimeout:
    case Outcome::Stalled:
        Message("Send timed out", sent);
        break;
    default:
        Message("Send failed", lost || detail.empty() ? sent : FailureSentence(detail) + "\n" + sent);
    }
    return false;
}

ActionResult SendSession::Counted()
{
    const BytesSent sent = Sent();
    result_.bytesSent = sent.wireBytes;
    result_.fileBytes = sent.fileBytes;
    result_.bytesQueued = queued_;
    return result_;
}

std::string SendSession::SentCounts()
{
    // What went out, told once: the status bar counts the file's bytes
    // handed to the system; everything handed over is only an upper bound of
    // what reached the printer.
    const BytesSent sent = Sent();
    const std::uint64_t wire = sent.wireBytes;
    // Bytes the system still held may have reached the printer all the
    // same (its acknowledgement can be on the way): they are told apart,
    // never taken off the bound.
    const std::uint64_t queued = std::min(queued_.value_or(0), wire);
    std::string dropped;
    if (queued > 0)
        dropped = " Of those, the system still held the last " + std::to_string(queued) +
                  ", not known to be taken, and dropped them.";
    const std::string reachedText =
        "at most " + std::to_string(wire) + (wire == 1 ? " byte" : " bytes") + " reached the printer";
    if (!fileSize_)
        return "A" + reachedText.substr(1) + "." + dropped;
    const std::string fileText = std::to_string(sent.fileBytes) + " of the file's " + std::to_string(*fileSize_) +
                                 " bytes were handed to the system, as the status bar shows; ";
    const std::string command = wire > sent.fileBytes ? ", the printer command included" : "";
    return fileText + reachedText + command + "." + dropped;
}

}  // namespace quav
