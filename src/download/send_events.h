#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/progress_rule.h"
#include "port/port_client.h"

namespace quav {

struct ActionResult;

// Where a send stands, and what the progress rule makes of it: every front
// end draws these figures and computes none of its own.
struct SendProgress {
    BytesSent bytes;
    ProgressFigures figures;
    // The send carries a file (or font), whose bytes `bytes` counts.
    bool carriesFile = false;

    // A step of the package loop, not the wait for the last bytes after it.
    bool IsStep() const
    {
        return carriesFile && bytes.fileBytes > 0 && !bytes.waitingForDevice && !bytes.complete;
    }
};

// One fact about a send, as it happens. A front end draws what it likes of
// them; none is a question and none waits for an answer.
struct SendEvent {
    enum class Kind {
        Opening,   // the port is about to open the device `text` names
        Started,   // the file's bytes begin to go out: a progress window shows
        Progress,  // more of the file was handed over, or the printer took some
        Waiting,   // the device holds back; `cause` says why
        Checksum,  // the firmware's CRC-16 went out: `checksum`
        Notice,    // something to know once, which does not stop the send: `text`
        Message,   // what a person is told of a failure or a stop: `text`, `detail`
        Stopped,   // the send stopped part of the way; what the system held is dropped
        Ended,     // the action is over: `result`
    };
    Kind kind = Kind::Progress;
    std::string text;
    std::string detail;
    WaitCause cause = WaitCause::DeviceTakesNothing;
    SendProgress progress;
    std::uint16_t checksum = 0;
    const ActionResult* result = nullptr;
};

// The one sink of facts of a send.
class SendEvents {
public:
    virtual ~SendEvents() = default;
    virtual void On(const SendEvent& event) = 0;
};

}  // namespace quav
