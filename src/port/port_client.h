#pragma once

#include <cstddef>
#include <string>

namespace quav {

// What the port waits for while it keeps asking whether to go on.
enum class WaitCause {
    DeviceNotReady,      // nothing takes data there yet (a FIFO without its reader)
    ClearToSend,         // a serial printer holds clear-to-send off
    DeviceTakesNothing,  // a write is not taken
    Draining,            // everything is handed over; the device has yet to pass it on
};

// What the port object asks of the send that drives it, and what it tells:
// the questions a person may have to answer, and the device's activity.
class PortClient {
public:
    virtual ~PortClient() = default;

    // "Retry again?" under the caption "Time-out", Yes and No. True for Yes.
    virtual bool AskRetryAfterTimeout() = 0;

    // "USB not ready".
    virtual void ShowUsbNotReady() = 0;

    // Called again and again while the device holds back. False once the
    // send is to stop.
    virtual bool KeepWaiting(WaitCause cause) = 0;

    // Something the user should know once, which does not stop the send.
    virtual void Notice(const std::string& text) = 0;

    // True once the send is to stop, asked before every write: a stop that
    // comes from outside the event loop (a signal) must keep the next byte
    // from going out.
    virtual bool StopRequested() const { return false; }

    // The port is about to open the device it calls `name`.
    virtual void PortOpening(const std::string& /*name*/) {}
    // The device took `count` more bytes.
    virtual void BytesTaken(std::size_t /*count*/) {}
    // The device passed on some of what it had taken, while nothing new was
    // offered: a printer still reading the last data is slow, not stalled.
    virtual void DeviceProgressing() {}
};

}  // namespace quav
