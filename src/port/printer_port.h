#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "discovery/usb_printer_choice.h"
#include "port/designed_ports.h"
#include "port/os_device.h"
#include "port/port_client.h"
#include "port/port_target.h"
#include "port/wire_observer.h"

namespace quav {

// Raised when a serial port refuses its line settings. Its text is the one
// the user sees.
class LineSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the last open or write did not succeed.
struct PortFailure {
    enum class Kind { None, OpenFailed, WriteFailed, Cancelled, ClearToSendRefused };
    Kind kind = Kind::None;
    std::string detail;                     // device and the system's reason, when there is one
    DeviceError cause = DeviceError::None;  // what the device said of it, for open and write failures
    // What a network printer's connection said of it, for open and write failures.
    std::optional<NetworkError> network = std::nullopt;
};

struct PortTiming {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: the real sleep
};

// One connection to the printer, opened per action and closed on every way
// out. Writes never skip data: on a serial port nothing goes out while the
// printer holds clear-to-send off.
class PrinterPort {
public:
    using UsbFinder = std::function<FoundUsbPrinter()>;

    PrinterPort(OsDevice& device, PortClient& client, UsbFinder findUsbPrinter = {}, PortTiming timing = {});
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    // Opens a connection by its name, with the steps of its kind: line
    // settings and the clear-to-send gate for a serial line, the printer
    // found afresh for USB, neither for the others. Every device gets the
    // event mask and time-outs that make a write wait for all of its bytes.
    bool Open(const PortTarget& target);
    void Close();
    // Closes after a send that failed or was stopped: what the system still
    // holds for the device is dropped, never delivered later.
    void Abandon();
    // What the system still holds of the bytes sent; empty where it cannot tell.
    std::optional<std::uint64_t> QueuedBytes() const;
    // Waits, staying responsive, until the device has passed on everything
    // written; false when it failed or the user cancelled.
    bool Flush();
    // Sends now what the device may hold back to merge with later writes:
    // before a pause, what came before it must already be on its way.
    void PushOut();
    // False, with the failure set as for a write, once the printer is known
    // to take no more data.
    bool StillTaking();

    bool Write(const void* data, std::int32_t count);
    bool WriteByte(std::int32_t value);

    void SetLineSettings(std::uint32_t baudRate, char parity, std::uint8_t dataBits, std::int32_t stopBits);
    void SetBaudRate(std::uint32_t baudRate);
    static std::uint8_t ParityCode(char letter);
    static std::uint8_t StopBitsCode(std::int32_t count);
    std::string SystemErrorText() const;
    bool WaitClearToSend();
    FoundUsbPrinter FindUsbPrinter() const;

    bool IsOpen() const { return device_.IsOpen(); }
    const std::string& PortName() const { return portName_; }

    // Bytes the device has taken since construction, partial writes included.
    std::uint64_t BytesSent() const { return bytesSent_; }
    const PortFailure& LastFailure() const { return failure_; }
    bool Cancelled() const { return failure_.kind == PortFailure::Kind::Cancelled; }

    void SetObserver(WireObserver* observer) { observer_ = observer; }

private:
    bool OpenNamed(const std::string& name);
    bool WaitUntilClearToSend();
    bool WriteAll(const std::uint8_t* data, std::size_t count);
    void Fail(PortFailure::Kind kind, std::string detail);
    void FailFromDevice(PortFailure::Kind kind);
    void Sleep(std::chrono::milliseconds ms) const;

    OsDevice& device_;
    PortClient& client_;
    UsbFinder findUsbPrinter_;
    PortTiming timing_;
    WireObserver* observer_ = nullptr;

    std::string portName_;
    PortTarget target_;  // the connection being opened or open; its rules apply

    std::uint64_t bytesSent_ = 0;
    PortFailure failure_;
    bool clearToSendUnreadable_ = false;
};

}  // namespace quav
