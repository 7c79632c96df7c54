#include "download/actions.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "checksum/crc16.h"
#include "checksum/sha256.h"
#include "commands/printer_commands.h"
#include "download/image_source.h"
#include "download/port_failure_reason.h"

namespace quav {
namespace {

constexpr std::chrono::milliseconds kCommandPause{50};
constexpr const char* kOpenPortFailed = "Open port failed";
constexpr const char* kCantOpenPort = "Can't open port";
constexpr std::chrono::milliseconds kQueuedAskEvery{100};

using Outcome = ActionResult::Outcome;

// The reason code of a send that stopped part of the way.
FailureReason ReasonOf(Outcome outcome, const PortFailure& failure)
{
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

// One action's use of the port: opens it, and turns the first failed or
// cancelled write into the result and the message the user sees.
class Session {
public:
    Session(ActionContext& context) :
        context_(context),
        watch_(*this),
        device_(context.port.makeDevice()),
        com_(*device_, watch_, context.port.findUsbPrinter, context.port.timing)
    {
        com_.SetObserver(context.port.observer);
    }

    bool Open(const char* failureMessage)
    {
        const PortTarget target = context_.port.target ? context_.port.target() : PortTargetOfIndex(kPortIndexNone);
        if (!context_.host.StopRequested() && com_.Open(target))
            return true;
        if (context_.host.StopRequested() && !com_.Cancelled()) {
            // The user stopped before the port was open, or a signal ended
            // the wait for the device to open.
            com_.Close();
            result_.outcome = Outcome::Cancelled;
            result_.reason = FailureReason::Cancelled;
            context_.host.ShowMessage("Send cancelled", "Nothing was sent.");
            return false;
        }
        if (com_.Cancelled())
            result_.outcome = Outcome::Cancelled;
        else if (com_.LastFailure().kind == PortFailure::Kind::ClearToSendRefused &&
                 context_.host.WhyStopped() == StopCause::ClearToSendTimeout)
            result_.outcome = Outcome::ClearToSendTimeout;
        else
            result_.outcome = Outcome::OpenFailed;
        result_.reason = ReasonOfPortFailure(com_.LastFailure());
        std::string detail = com_.LastFailure().detail;
        if (context_.port.explainOpenFailure)
            if (const std::string more = context_.port.explainOpenFailure(target, com_.LastFailure()); !more.empty())
                detail += "\n" + more;
        context_.host.ShowMessage(failureMessage, detail);
        return false;
    }

    bool Write(std::string_view bytes)
    {
        return Check(com_.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    }
    bool Write(const std::uint8_t* data, std::size_t count)
    {
        return Check(com_.Write(data, static_cast<std::int32_t>(count)));
    }
    bool WriteByte(std::uint8_t byte) { return Check(com_.WriteByte(byte)); }
    bool WriteEachByte(std::string_view bytes)
    {
        for (char c : bytes)
            if (!WriteByte(static_cast<std::uint8_t>(c)))
                return false;
        return true;
    }

    void Pause(std::chrono::milliseconds duration)
    {
        if (context_.port.observer)
            context_.port.observer->OnPause(static_cast<int>(duration.count()));
        context_.host.Pause(duration);
    }

    bool Yield()
    {
        if (context_.host.Yield())
            return true;
        return Stop(Outcome::Cancelled, "");
    }

    // Waits for the device to pass on the last bytes; a printer driver may
    // drop what is still in flight when its node is closed. Until it has,
    // the front end is told the file is not through, however much was handed over.
    bool Flush()
    {
        draining_ = true;
        const bool flushed = com_.Flush();
        draining_ = false;
        if (!Check(flushed))
            return false;
        if (fileSize_) {
            BytesSent sent = Sent();
            sent.complete = true;
            context_.host.ShowBytesSent(sent);
        }
        return true;
    }

    // Closes the port and hides the progress window.
    ActionResult Finish()
    {
        if (!Flush())
            return Result();
        queued_ = com_.QueuedBytes();
        com_.Close();
        context_.host.HideProgress();
        return Counted();
    }

    // Closes the port and leaves the progress window as it is.
    ActionResult Result()
    {
        com_.Close();
        return Counted();
    }

    // How far the send got: every byte the device took, and of those the
    // file's, which start on the wire where ImageStarts was called.
    BytesSent Sent() const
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

    // How far the send got, with what the system still holds of it: the
    // printer has not taken those yet. The system is asked a few times a
    // second, not for every package: a question costs as much as a write.
    BytesSent Progress()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!queuedAsked_ || now - *queuedAsked_ >= kQueuedAskEvery) {
            queuedAsked_ = now;
            lastQueued_ = com_.QueuedBytes();
        }
        BytesSent sent = Sent();
        sent.queued = lastQueued_;
        return sent;
    }

    // The file could not give the bytes the printer was promised.
    bool FileFailed(const std::string& detail) { return Stop(Outcome::ReadFailed, detail); }

    const ContentPin* pin() const { return context_.pin; }

    DownloadHost& host() { return context_.host; }
    DownloadState& state() { return context_.state; }

    // The send carries a file of `size` bytes, whose first byte is the next
    // to go out once ImageStarts is called.
    void CarriesFile(std::uint64_t size) { fileSize_ = size; }
    void ImageStarts() { imageStart_ = com_.BytesSent(); }

private:
    // The front end, as the port sees it; while the last bytes are waited
    // for, each wait also tells it how many the system still holds.
    class DrainWatch : public PortUser {
    public:
        explicit DrainWatch(Session& session) : session_(session) {}

        bool AskRetryAfterTimeout() override { return host().AskRetryAfterTimeout(); }
        void ShowUsbNotReady() override { host().ShowUsbNotReady(); }
        bool KeepWaiting() override
        {
            if (session_.draining_ && session_.fileSize_) {
                BytesSent sent = session_.Sent();
                sent.queued = session_.com_.QueuedBytes();
                sent.waitingForDevice = true;
                host().ShowBytesSent(sent);
            }
            return host().KeepWaiting();
        }
        void Notice(const std::string& text) override { host().Notice(text); }
        bool StopRequested() const override { return session_.context_.host.StopRequested(); }
        StopCause WhyStopped() const override { return session_.context_.host.WhyStopped(); }
        void PortOpening(const std::string& name) override { host().PortOpening(name); }
        void BytesTaken(std::size_t count) override { host().BytesTaken(count); }
        void DeviceProgressing() override { host().DeviceProgressing(); }

    private:
        DownloadHost& host() { return session_.context_.host; }
        Session& session_;
    };

    bool Check(bool written)
    {
        if (written)
            return true;
        const PortFailure& failure = com_.LastFailure();
        return Stop(failure.kind == PortFailure::Kind::Cancelled ? Outcome::Cancelled : Outcome::WriteFailed,
                    failure.detail);
    }

    // A stop the user did not ask for: a time limit of the front end.
    Outcome StopOutcome(Outcome outcome) const
    {
        if (outcome != Outcome::Cancelled)
            return outcome;
        switch (context_.host.WhyStopped()) {
        case StopCause::ClearToSendTimeout:
            return Outcome::ClearToSendTimeout;
        case StopCause::Stalled:
            return Outcome::Stalled;
        case StopCause::User:
            break;
        }
        return outcome;
    }

    bool Stop(Outcome outcome, const std::string& detail)
    {
        // What the system still holds never reaches the printer: it is
        // counted, then dropped.
        queued_ = com_.QueuedBytes();
        com_.Abandon();
        context_.host.HideProgress();
        outcome = StopOutcome(outcome);
        result_.outcome = outcome;
        result_.reason = ReasonOf(outcome, com_.LastFailure());
        const std::string sent = SentCounts();
        switch (outcome) {
        case Outcome::Cancelled:
            context_.host.ShowMessage("Send cancelled", sent);
            break;
        case Outcome::ClearToSendTimeout:
        case Outcome::Stalled:
            context_.host.ShowMessage("Send timed out", sent);
            break;
        default:
            context_.host.ShowMessage("Send failed", detail + "\n" + sent);
        }
        return false;
    }

    ActionResult Counted()
    {
        const BytesSent sent = Sent();
        result_.bytesSent = sent.wireBytes;
        result_.fileBytes = sent.fileBytes;
        result_.bytesQueued = queued_;
        return result_;
    }

    // What went out, told once: the status bar counts the file's bytes
    // handed to the system; everything handed over is only an upper bound of
    // what reached the printer. The status bar is set to the same count, so the
    // two never disagree.
    std::string SentCounts()
    {
        const BytesSent sent = Sent();
        const std::uint64_t wire = sent.wireBytes;
        // Bytes the system still held may have reached the printer all the
        // same (its acknowledgement can be on the way): they are told apart,
        // never taken off the bound.
        const std::uint64_t queued = std::min(queued_.value_or(0), wire);
        const std::uint64_t reached = wire;
        std::string dropped;
        if (queued > 0)
            dropped = " Of those, the system still held the last " + std::to_string(queued) +
                      ", not known to be taken, and dropped them.";
        const std::string reachedText =
            "at most " + std::to_string(reached) + (reached == 1 ? " byte" : " bytes") + " reached the printer";
        if (!fileSize_)
            return "A" + reachedText.substr(1) + "." + dropped;
        const std::uint64_t fileBytes = sent.fileBytes;
        context_.state.byteCountText = std::to_string(fileBytes) + " Bytes";
        context_.host.SetStatusText(context_.state.byteCountText);
        const std::string fileText = std::to_string(fileBytes) + " of the file's " + std::to_string(*fileSize_) +
                                     " bytes were handed to the system, as the status bar shows; ";
        const std::string command = wire > fileBytes ? ", the printer command included" : "";
        return fileText + reachedText + command + "." + dropped;
    }

    ActionContext& context_;
    DrainWatch watch_;
    std::unique_ptr<OsDevice> device_;
    PrinterPort com_;
    bool draining_ = false;
    std::optional<std::chrono::steady_clock::time_point> queuedAsked_;
    std::optional<std::uint64_t> lastQueued_;
    ActionResult result_;
    std::optional<std::uint64_t> fileSize_;
    std::optional<std::uint64_t> imageStart_;
    std::optional<std::uint64_t> queued_;
};

// How a download steps through its image.
struct PackageLoop {
    std::size_t packageSize = 512;
    bool firstPackageByteByByte = false;
    bool yieldAfterPackage = false;
    bool yieldAfterTailByte = false;
    bool yieldAfterProgress = true;
    std::uint16_t* crc = nullptr;  // stepped over every image byte when set
};

// Whether what was read of a pinned file is the content that was checked.
std::string PinMismatch(const ContentPin& pin, Sha256& hash)
{
    const Sha256::Digest digest = hash.Finish();
    if (digest == pin.digest)
        return {};
    return pin.file + " changed since it was checked: its SHA-256 is now " + Sha256::Hex(digest) + ", not " +
           Sha256::Hex(pin.digest) + ". The rest of it was not sent.";
}

bool SendPackages(Session& session, ImageSource& image, const PackageLoop& loop)
{
    Gauge& gauge = session.host().ProgressGauge();
    session.ImageStarts();
    const std::uint64_t size = image.size();
    const std::uint64_t wholePackages = size - size % loop.packageSize;
    std::uint64_t sent = 0;
    // A pinned file is hashed as it is read; its last piece goes out only
    // once the whole content is known to be the one checked.
    std::optional<Sha256> pinHash;
    if (session.pin())
        pinHash.emplace();
    if (pinHash && size == 0) {
        if (const std::string mismatch = PinMismatch(*session.pin(), *pinHash); !mismatch.empty())
            return session.FileFailed(mismatch);
    }
    session.host().ShowBytesSent(session.Progress());
    while (sent < size) {
        const bool inPackages = sent < wholePackages;
        const std::span<const std::uint8_t> next = image.Next(inPackages ? loop.packageSize : 1);
        if (next.empty())
            return session.FileFailed(image.error());
        // The last bytes go out only while the file is still the version the
        // send began with: a file changed part of the way is never finished.
        if (sent + next.size() == size && !image.EndsHere())
            return session.FileFailed(image.error());
        if (pinHash) {
            pinHash->Update(next);
            if (sent + next.size() == size) {
                if (const std::string mismatch = PinMismatch(*session.pin(), *pinHash); !mismatch.empty())
                    return session.FileFailed(mismatch);
            }
        }
        if (loop.crc)
            *loop.crc = Crc16Update(*loop.crc, next);
        sent += next.size();
        if (inPackages) {
            const bool firstPackage = sent == loop.packageSize;
            if (firstPackage && loop.firstPackageByteByByte) {
                for (std::uint8_t byte : next)
                    if (!session.WriteByte(byte))
                        return false;
            } else if (!session.Write(next.data(), next.size())) {
                return false;
            }
            if (loop.yieldAfterPackage && !session.Yield())
                return false;
        } else {
            if (!session.WriteByte(next[0]))
                return false;
            if (loop.yieldAfterTailByte && !session.Yield())
                return false;
        }
        // The gauge holds the position at the maximum, so the count shown
        // after the last step is the file's size.
        gauge.SetProgress(static_cast<std::int64_t>(sent + 1));
        session.state().byteCountText = std::to_string(gauge.Progress()) + " Bytes";
        session.host().SetStatusText(session.state().byteCountText);
        session.host().ShowBytesSent(session.Progress());
        if (loop.yieldAfterProgress && !session.Yield())
            return false;
    }
    // An empty file has no last byte: it is checked before the closing bytes.
    if (size == 0 && !image.EndsHere())
        return session.FileFailed(image.error());
    return true;
}

std::string HexUpper(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

std::string CrcByte(std::uint16_t crc, bool high)
{
    return std::string(1, static_cast<char>(high ? crc >> 8 : crc & 0xFF));
}

FailureReason ReasonOf(ImageFailure failure)
{
    switch (failure) {
    case ImageFailure::TooLarge:
        return FailureReason::FileTooLarge;
    case ImageFailure::Stopped:
        return FailureReason::Cancelled;
    case ImageFailure::Changed:
        return FailureReason::ReadFailed;
    case ImageFailure::None:
    case ImageFailure::Unreadable:
        break;
    }
    return FailureReason::FileUnreadable;
}

// Opens a file to send; false (with the outcome set and the reason told) when
// nothing is to be sent.
bool OpenImage(ActionContext& context, const std::filesystem::path& path, ImageSource& image, ActionResult& result,
               std::uint64_t largest = kLargestSendableFile)
{
    DownloadHost& host = context.host;
    ReadRules rules;
    rules.largest = largest;
    rules.keepGoing = [&host, &path] { return !host.StopRequested() && host.KeepReading(path); };
    rules.silenceLimit = host.ReadSilenceLimit();
    if (image.Open(path, rules)) {
        if (!context.pin || image.size() == context.pin->size)
            return true;
        result.outcome = Outcome::Refused;
        result.reason = FailureReason::ReadFailed;
        host.ShowMessage("Send failed", context.pin->file + " changed since it was checked: it holds " +
                                            std::to_string(image.size()) + " bytes, not " +
                                            std::to_string(context.pin->size) + ". Nothing was sent.");
        return false;
    }
    result.outcome = image.cancelled() ? Outcome::Cancelled : Outcome::Refused;
    result.reason = ReasonOf(image.failure());
    if (image.failure() == ImageFailure::TooLarge && largest == kDlModeSizeLimit)
        host.ShowMessage("DL MODE SHOW LESS THEN 128KByte", image.error());
    else
        host.ShowMessage(image.cancelled() ? "Send cancelled" : image.error(), image.cancelled() ? image.error() : "");
    return false;
}

// Picks and opens the file; false when nothing is to be sent.
bool ChooseImage(ActionContext& context, const FileRequest& request, ImageSource& image, ActionResult& result,
                 std::uint64_t largest = kLargestSendableFile)
{
    const auto path = context.host.ChooseFile(request);
    if (!path) {
        result.outcome = Outcome::NothingChosen;
        result.reason = FailureReason::NothingChosen;
        return false;
    }
    return OpenImage(context, *path, image, result, largest);
}

ActionResult SendCommandLine(ActionContext& context, const std::string& command, const char* openFailure)
{
    Session session(context);
    if (!session.Open(openFailure))
        return session.Result();
    if (!session.Write(command))
        return session.Result();
    return session.Finish();
}

}  // namespace

ActionResult DownloadFirmware(ActionContext& context, int packageSize)
{
    ActionResult result;
    ImageSource image;
    if (!ChooseImage(context, {"*.bin (binary file)|*.bin|*.* |*.*", true}, image, result))
        return result;
    const auto size = static_cast<std::uint32_t>(image.size());

    Session session(context);
    session.CarriesFile(size);
    if (!session.Open(kOpenPortFailed))
        return session.Result();

    const std::string preamble(20, kCR);
    const std::string postamble(2, kCR);
    if (!session.WriteEachByte(preamble) || !session.WriteEachByte(FirmwareMarkCommand(size)) ||
        !session.WriteEachByte(postamble))
        return session.Result();

    std::uint16_t crc = kCrcStart;
    DownloadHost& host = context.host;
    host.ShowProgress();
    host.ProgressGauge().SetForeColor(GaugeColor::Blue);
    host.ProgressGauge().SetMaxValue(size);
    host.ProgressGauge().SetProgress(0);

    PackageLoop loop;
    loop.packageSize = static_cast<std::size_t>(std::max(packageSize, 1));
    loop.firstPackageByteByByte = true;
    loop.crc = &crc;
    if (!SendPackages(session, image, loop))
        return session.Result();

    if (!session.WriteByte(static_cast<std::uint8_t>(crc >> 8)) || !session.WriteByte(crc & 0xFF))
        return session.Result();
    host.SetStatusText(context.state.byteCountText + "  CRC=" + HexUpper(crc));
    if (!session.WriteEachByte(CountUpTrailer()))
        return session.Result();
    return session.Finish();
}

ActionResult DownloadDlFirmware(ActionContext& context)
{
    ActionResult result;
    ImageSource image;
    if (!ChooseImage(context, {"*.* |*.*|", true}, image, result, kDlModeSizeLimit))
        return result;
    const auto size = static_cast<std::uint32_t>(image.size());
    const std::string command = DlModeUpdateCommand(size);

    Session session(context);
    session.CarriesFile(size);
    if (!session.Open(kCantOpenPort))
        return session.Result();

    const std::string carriageReturns(40, kCR);
    if (!session.Write(std::string_view(carriageReturns).substr(0, 5)))
        return session.Result();

    DownloadHost& host = context.host;
    Gauge& gauge = host.ProgressGauge();
    host.ShowProgress();
    gauge.SetForeColor(GaugeColor::Blue);
    gauge.SetMaxValue(size);
    gauge.SetProgress(0);

    session.Pause(kCommandPause);
    if (!session.Write(std::string_view(carriageReturns).substr(0, 20)) || !session.Write(command))
        return session.Result();

    std::uint16_t crc = kCrcStart;
    PackageLoop loop;
    loop.packageSize = 512;
    loop.yieldAfterPackage = true;
    loop.yieldAfterTailByte = true;
    loop.crc = &crc;
    if (!SendPackages(session, image, loop))
        return session.Result();

    const std::string crcBytes = CrcByte(crc, true) + CrcByte(crc, false);
    if (!session.Write(crcBytes) || !session.Write(CountUpTrailer()) || !session.Flush())
        return session.Result();

    // The red countdown: five steps, one a second, then the window hides itself.
    gauge.SetProgress(0);
    gauge.SetMaxValue(5);
    gauge.SetForeColor(GaugeColor::Red);
    host.ShowProgress();
    host.StartCountdownTimer();

    return session.Result();  // the countdown keeps the window up
}

ActionResult DownloadBinaryFile(ActionContext& context)
{
    ActionResult result;
    ImageSource image;
    if (!ChooseImage(context, {"*.* |*.*", true}, image, result))
        return result;

    Session session(context);
    session.CarriesFile(image.size());
    if (!session.Open(kOpenPortFailed))
        return session.Result();
    if (!context.host.ConfirmStart("ok")) {
        result = session.Result();
        result.outcome = Outcome::Cancelled;
        result.reason = FailureReason::Cancelled;
        context.host.ShowMessage("Send cancelled", "Nothing was sent.");
        return result;
    }

    context.host.ShowProgress();
    context.host.ProgressGauge().SetMaxValue(static_cast<std::int64_t>(image.size()));

    PackageLoop loop;
    loop.packageSize = 1024;
    loop.yieldAfterPackage = true;
    if (!SendPackages(session, image, loop))
        return session.Result();
    return session.Finish();
}

ActionResult DownloadFont(ActionContext& context, const FontToSend& font)
{
    ActionResult result;
    ImageSource image;
    if (!OpenImage(context, font.file, image, result))
        return result;

    Session session(context);
    session.CarriesFile(image.size());
    if (!session.Open(kOpenPortFailed))
        return session.Result();

    const auto size = static_cast<std::uint32_t>(image.size());
    const std::string command = TrueTypeFontCommand(font.letter, font.encodedName, size);
    session.Pause(kCommandPause);
    if (!session.WriteEachByte(command))
        return session.Result();

    context.host.ShowProgress();
    context.host.ProgressGauge().SetMaxValue(size);

    PackageLoop loop;
    loop.packageSize = 512;
    loop.yieldAfterPackage = true;
    loop.yieldAfterTailByte = true;
    if (!SendPackages(session, image, loop))
        return session.Result();
    context.host.ProgressGauge().SetMaxValue(128);
    return session.Finish();
}

ActionResult InitializePrinter(ActionContext& context)
{
    return SendCommandLine(context, InitializePrinterCommand(), kOpenPortFailed);
}

ActionResult ChangeMode(ActionContext& context)
{
    return SendCommandLine(context, ChangeModeCommand(), kCantOpenPort);
}

}  // namespace quav
