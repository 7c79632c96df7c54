#pragma once

#include <cstddef>
#include <string>

namespace quav {

// Why a front end ended a send through KeepWaiting or AskRetryAfterTimeout.
enum class StopCause {
    User,                // the user stopped it
    ClearToSendTimeout,  // the printer held clear-to-send off too long
    Stalled              // the printer took no data for too long
};

// What the port object asks of whoever drives it: the questions and notices a
// user must see, and a chance to stay responsive while the device holds back.
class PortUser {
public:
    virtual ~PortUser() = default;

    // "Retry again?" under the caption "Time-out", Yes and No. True for Yes.
    virtual bool AskRetryAfterTimeout() = 0;

    // "USB not ready".
    virtual void ShowUsbNotReady() = 0;

    // Called again and again while the device is not taking data. Lets the
    // front end process its events; false once the user has cancelled.
    virtual bool KeepWaiting() = 0;

    // Something the user should know once, which does not stop the send.
    virtual void Notice(const std::string& text) = 0;

    // True once the user has asked to stop, asked before every write: a stop
    // that comes from outside the event loop (a signal) must keep the next
    // byte from going out.
    virtual bool StopRequested() const { return false; }

    // Why KeepWaiting or AskRetryAfterTimeout last said no.
    virtual StopCause WhyStopped() const { return StopCause::User; }
    // The port is about to open the device it calls `name`. Together with
    // the two calls below, this lets a front end tell a printer that takes
    // nothing from one that is merely slow, and name the device.
    virtual void PortOpening(const std::string& /*name*/) {}
    // The device took `count` more bytes.
    virtual void BytesTaken(std::size_t /*count*/) {}
    // The device passed on some of what it had taken, while nothing new was
    // offered: a printer still reading the last data is slow, not stalled.
    virtual void DeviceProgressing() {}
};

// Sees every write the port object makes, as one call per write.
class WireObserver {
public:
    virtual ~WireObserver() = default;
    virtual void OnWrite(const unsigned char* data, std::size_t count) = 0;
    virtual void OnPause(int milliseconds) = 0;
};

}  // namespace quav
