#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/network_errors.h"
#include "port/connection_type.h"
#include "port/device_error.h"

namespace quav {

// Serial line settings in the codes the port object works with:
// parity 0 none, 1 odd, 2 even; stop bits 0 one, 2 two.
struct LineSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t parity = 0;
    std::uint8_t byteSize = 8;
    std::uint8_t stopBits = 0;
};

// What reading the modem lines gave.
struct ModemStatus {
    enum class Result { Read, Unsupported, Failed };
    Result result = Result::Failed;
    bool clearToSend = false;
};

// Whether the device has passed on everything written so far. Progressing:
// not yet, but it passed some on since it was last asked.
enum class DrainResult { Done, Pending, Progressing, Failed };

// One attempt to hand bytes to the device.
struct WriteOutcome {
    std::size_t accepted = 0;  // bytes the system took, possibly fewer than offered
    bool failed = false;       // the device reported an error; see LastErrorText
};

// The operating system's side of one printer connection. Implementations are
// the only places that call the system's device functions; everything above
// them is shared by every platform.
class OsDevice {
public:
    virtual ~OsDevice() = default;

    // Opens the device by the name the port object chose ("COM3", "LPT1", a
    // USB printer path). The implementation maps the name to its own node.
    virtual bool Open(const std::string& name) = 0;
    // Opens a connection of this kind by its name. A device that reaches one
    // kind of connection only has no use for the kind.
    virtual bool OpenConnection(const std::string& name, ConnectionType) { return Open(name); }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Event mask and write time-outs that make a write wait until the device
    // has taken every byte; without effect where the device has no such notion.
    virtual void PrepareEventsAndTimeouts() = 0;

    // Offers the bytes once and waits at most `wait` for the device to take
    // any of them. Accepting fewer than offered is not a failure.
    virtual WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) = 0;

    // Waits at most `wait` for the device to pass on what it has taken. Some
    // drivers drop data still in flight when the device is closed.
    virtual DrainResult WaitWritten(std::chrono::milliseconds wait) = 0;

    // Hands on now what the system holds back to merge with later writes.
    // Asked before each pause of the protocol and after the last bytes, so
    // that what precedes them is on its way when they begin; nothing to do
    // where every write leaves as it is made.
    virtual void PushOut() {}
    // Whether the printer may still take data: false, with the failure told
    // as for a write, once it is known to take no more. Asked before a file's
    // last bytes, which must never count as handed over to a printer that
    // had already gone.
    virtual bool StillTaking() { return true; }

    virtual bool GetLineSettings(LineSettings& settings) = 0;
    virtual bool SetLineSettings(const LineSettings& settings) = 0;
    virtual ModemStatus ReadModemStatus() = 0;

    // The system's own text for the last failed operation, as it gives it.
    virtual std::string SystemErrorText() const = 0;

    // The last failure told for a person: the device or file, the system's
    // text and, where it helps, what to do about it.
    virtual std::string LastErrorDetail() const = 0;

    virtual DeviceError LastErrorKind() const { return DeviceError::Other; }
    // What the connection said of the last failure, for a network printer.
    virtual std::optional<NetworkError> LastNetworkError() const { return std::nullopt; }
    // The numeric address an open network connection reached, without a
    // scope; empty for any other device and while nothing is connected.
    virtual std::string ConnectedAddress() const { return {}; }

    // Whether the printer answers nothing the system sends it, not even that
    // it takes nothing: it went away (power, a cable, a firewall that drops).
    // True sets the failure told as for a write; false where nobody can tell.
    virtual bool StoppedAnswering() { return false; }

    // Bytes the system has taken but still holds, not yet passed on to the
    // printer; empty where it cannot tell.
    virtual std::optional<std::uint64_t> QueuedBytes() const { return std::nullopt; }
    // Drops whatever the system still holds for the device, so that a send
    // that failed or was stopped never reaches the printer later.
    virtual void DiscardQueued() {}
};

}  // namespace quav
