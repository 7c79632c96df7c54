#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/actions.h"
#include "download/progress_rule.h"

namespace quav {

// One action's use of the port: opens it, sends every byte through it,
// tells the front end what happens as facts, asks it only the questions a
// send may ask, and turns the first failed or cancelled write into the
// result and the message the user sees.
class SendSession : private PortClient {
public:
    explicit SendSession(ActionContext& context);
    ~SendSession() override;
    SendSession(const SendSession&) = delete;
    SendSession& operator=(const SendSession&) = delete;

    // The send carries a file of `size` bytes, whose first byte is the next
    // to go out once ImageStarts is called.
    void CarriesFile(std::uint64_t size) { fileSize_ = size; }

    // Opens the port; false, with the message told, when it did not open.
    bool Open(const char* failureMessage);

    bool Write(std::string_view bytes);
    bool Write(const std::uint8_t* data, std::size_t count);
    bool WriteByte(std::uint8_t byte);
    bool WriteEachByte(std::string_view bytes);
    // What was written goes out before the pause begins.
    void Pause(std::chrono::milliseconds duration);
    // The file's last bytes come next: false, with the send stopped, when the
    // printer is already known to take no more.
    bool LastBytesNext();

    // The file's bytes begin: the progress window shows.
    void Started();
    // Tells where the send stands.
    void Told();
    // Tells where the send stands after a step of the package loop; false
    // once it is to stop.
    bool Stepped();
    // True while the send is to go on; a stop is turned into the result.
    bool GoOn();
    // The firmware's CRC went out.
    void ChecksumSent(std::uint16_t crc);

    // Waits for the device to pass on the last bytes; a printer driver may
    // drop what is still in flight when its node is closed.
    bool Flush();
    // Flushes and closes: the send got through, or the result says why not.
    ActionResult Finish();
    // Closes the port as the send stands.
    ActionResult Result();
    // Stops a send that was refused before anything went out.
    ActionResult Refuse(ActionResult::Outcome outcome, FailureReason reason, const std::string& text,
                        const std::string& detail);

    // The file could not give the bytes the printer was promised.
    bool FileFailed(const std::string& detail) { return Stop(ActionResult::Outcome::ReadFailed, detail); }

    void ImageStarts() { imageStart_ = com_.BytesSent(); }
    ActionContext& context() { return context_; }

private:
    using Outcome = ActionResult::Outcome;

    // PortClient: the port's questions and activity, passed on.
    bool AskRetryAfterTimeout() override;
    void ShowUsbNotReady() override;
    bool KeepWaiting(WaitCause cause) override;
    void Notice(const std::string& text) override;
    bool StopRequested() const override;
    void PortOpening(const std::string& name) override;
    void BytesTaken(std::size_t count) override;
    void DeviceProgressing() override;

    std::chrono::steady_clock::time_point Now() const;
    BytesSent Sent() const;
    // Where the send stands, by the one progress rule; `askQueued` asks the
    // system what it still holds now rather than at its usual pace.
    SendProgress Progress(bool askQueued, bool waiting);
    void Tell(SendEvent event);
    void Message(const std::string& text, const std::string& detail);
    bool Check(bool written);
    Outcome StopOutcome(Outcome outcome) const;
    bool Stop(Outcome outcome, const std::string& detail);
    ActionResult Counted();
    std::string SentCounts();

    ActionContext& context_;
    std::unique_ptr<OsDevice> device_;
    PrinterPort com_;
    ActionResult result_;
    std::optional<std::uint64_t> fileSize_;
    std::optional<std::uint64_t> imageStart_;
    std::optional<std::uint64_t> queued_;
    bool draining_ = false;
    bool ended_ = false;
    std::optional<std::chrono::steady_clock::time_point> started_;
    std::optional<std::chrono::steady_clock::time_point> queuedAsked_;
    std::optional<std::uint64_t> lastQueued_;
    int toldPercent_ = -1;
    StallClock stall_;
    // The device said, at the last wait, that the printer answers nothing.
    bool silent_ = false;
    // When the device last said it is still passing on what it holds.
    std::optional<std::chrono::steady_clock::time_point> progressing_;
};

}  // namespace quav
