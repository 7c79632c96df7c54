/*
 * Drives one printer connection through an OsDevice and asks a PortClient whether to go on
 * whenever the device holds back. Open settles the device name, opens it and applies the line
 * rules. Write and WriteByte then wait for clear-to-send on a serial target and hand their bytes
 * to WriteAll, which offers them in short slices. Flush waits for the device to pass everything
 * on, after which Close ends the connection; Abandon does so for a send that went wrong. target_
 * carries the rules from Open into the later calls, and failure_ records why one of them gave up.
 */
#include "port/printer_port.h"

#include "port/notice_memory.h"

#include <cctype>
#include <thread>

namespace quav {
namespace {

constexpr std::uint32_t kSerialBaudRate = 115200;
// Longest wait asked of one WriteSome or WaitWritten call, so it bounds how long the client goes
// unasked while the device takes nothing.
constexpr std::chrono::milliseconds kWriteSlice{100};
constexpr std::chrono::milliseconds kClearToSendPoll{5};
constexpr std::chrono::milliseconds kNotReadyRetry{50};

}  // namespace

// The device and client are held by reference and must outlive the port: the destructor still
// calls the device.
PrinterPort::PrinterPort(OsDevice& device, PortClient& client, UsbFinder findUsbPrinter, PortTiming timing) :
    device_(device), client_(client), findUsbPrinter_(std::move(findUsbPrinter)), timing_(std::move(timing))
{}

PrinterPort::~PrinterPort()
{
    Close();
}

FoundUsbPrinter PrinterPort::FindUsbPrinter() const
{
    return findUsbPrinter_ ? findUsbPrinter_() : FoundUsbPrinter{};
}

// target_ is set before anything else because the line and clear-to-send checks read it, not the
// argument. On false the device is closed and failure_ says why; refused line settings leave as a
// LineSettingsError instead.
bool PrinterPort::Open(const PortTarget& target)
{
    failure_ = {};
    target_ = target;
    // A long USB path is passed on whole: cutting it could name another device.
    const bool findsUsbPrinter = target.type == ConnectionType::Usb && target.name.empty();
    if (findsUsbPrinter) {
        const FoundUsbPrinter found = FindUsbPrinter();
        target_.name = found.node;
        target_.usbPrinterNode = found.printerNode;
    }
    const std::string name = target_.name;

    if (name.empty()) {
        portName_.clear();
        Close();
        Fail(PortFailure::Kind::OpenFailed, findsUsbPrinter ? "no USB printer was found" : "no connection port is chosen");
        // Set after Fail, which rebuilds failure_ and would reset the cause to None.
        failure_.cause = DeviceError::Missing;
        return false;
    }
    if (!OpenNamed(name)) {
        Close();
        return false;
    }
    return true;
}

bool PrinterPort::OpenNamed(const std::string& name)
{
    // The same device object serves each connection, so an earlier one is closed before the new
    // name is opened.
    Close();
    portName_ = name;
    client_.PortOpening(name);
    // Nothing takes data there yet (a FIFO without its reader): wait for it
    // as for a printer that takes no data, visibly and until told to stop.
    while (!device_.OpenConnection(name, target_.type)) {
        if (device_.LastErrorKind() != DeviceError::NotReady) {
            FailFromDevice(PortFailure::Kind::OpenFailed);
            return false;
        }
        if (!client_.KeepWaiting(WaitCause::DeviceNotReady)) {
            Fail(PortFailure::Kind::Cancelled, device_.LastErrorDetail() + "; stopped waiting for a reader");
            return false;
        }
        Sleep(kNotReadyRetry);
    }
    device_.PrepareEventsAndTimeouts();

    // A USB printer's node is opened as it is; another node found for USB is
    // told as not ready.
    if (target_.type == ConnectionType::Usb && target_.usbPrinterNode)
        return true;
    // SetLineSettings checks target_ itself, so a parallel or network target with LineRules::None
    // passes through here with nothing changed.
    SetBaudRate(kSerialBaudRate);
    if (!target_.WaitsForClearToSend())
        return true;
    if (WaitClearToSend())
        return true;
    // WaitClearToSend gives false in two cases: a cancel, which has already set failure_, and a No
    // to the retry question, which has not. Open cleared failure_, so None here means the No.
    if (failure_.kind == PortFailure::Kind::None)
        Fail(PortFailure::Kind::ClearToSendRefused, portName_ + ": the printer did not raise clear-to-send");
    return false;
}

void PrinterPort::Close()
{
    if (device_.IsOpen())
        device_.Close();
}

std::optional<std::uint64_t> PrinterPort::QueuedBytes() const
{
    return device_.IsOpen() ? device_.QueuedBytes() : std::nullopt;
}

void PrinterPort::Abandon()
{
    if (!device_.IsOpen())
        return;
    // The drop is asked for while the device is still open; a plain Close makes no such request.
    device_.DiscardQueued();
    device_.Close();
}

void PrinterPort::PushOut()
{
    if (device_.IsOpen())
        device_.PushOut();
}

bool PrinterPort::StillTaking()
{
    // A closed port answers true and leaves failure_ alone; only an open device can say no.
    if (!device_.IsOpen() || device_.StillTaking())
        return true;
    FailFromDevice(PortFailure::Kind::WriteFailed);
    return false;
}

bool PrinterPort::Flush()
{
    // The last bytes leave now, not once a later write would have joined them.
    PushOut();
    for (;;) {
        switch (device_.WaitWritten(kWriteSlice)) {
        case DrainResult::Done:
            return true;
        case DrainResult::Failed:
            FailFromDevice(PortFailure::Kind::WriteFailed);
            return false;
        case DrainResult::Progressing:
            // Told before KeepWaiting, so the client already knows of the progress when it decides
            // whether to go on.
            client_.DeviceProgressing();
            break;
        case DrainResult::Pending:
            break;
        }
        if (!client_.KeepWaiting(WaitCause::Draining)) {
            Fail(PortFailure::Kind::Cancelled, "cancelled while " + portName_ + " was still taking data");
            return false;
        }
    }
}

bool PrinterPort::Write(const void* data, std::int32_t count)
{
    // Zero is tested before the null check, so an empty write succeeds even with a null pointer
    // and without waiting for clear-to-send.
    if (count == 0)
        return true;
    if (count < 0 || data == nullptr)
        return false;
    if (target_.WaitsForClearToSend() && !WaitUntilClearToSend())
        return false;
    if (!device_.IsOpen()) {
        Fail(PortFailure::Kind::WriteFailed, (portName_.empty() ? std::string("port") : portName_) + " is not open");
        return false;
    }
    return WriteAll(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count));
}

bool PrinterPort::WriteByte(std::int32_t value)
{
    // Keeps the low eight bits: 321 is sent as 65, and -1 as 255.
    const std::uint8_t byte = static_cast<std::uint8_t>(value & 0xFF);
    if (target_.WaitsForClearToSend() && !WaitUntilClearToSend())
        return false;
    if (!device_.IsOpen()) {
        Fail(PortFailure::Kind::WriteFailed, (portName_.empty() ? std::string("port") : portName_) + " is not open");
        return false;
    }
    return WriteAll(&byte, 1);
}

bool PrinterPort::WaitUntilClearToSend()
{
    // The answer to the "Time-out" question does not end a write: the wait
    // goes on until the line comes on or the user cancels the whole send.
    while (!WaitClearToSend()) {
        // Asking again after a cancel would put the question to a client that has already said
        // stop; a No to the retry question falls through and keeps the loop going.
        if (failure_.kind == PortFailure::Kind::Cancelled)
            return false;
        if (!client_.KeepWaiting(WaitCause::ClearToSend)) {
            Fail(PortFailure::Kind::Cancelled, "cancelled while " + portName_ + " held clear-to-send off");
            return false;
        }
    }
    return true;
}

bool PrinterPort::WriteAll(const std::uint8_t* data, std::size_t count)
{
    if (client_.StopRequested()) {
        Fail(PortFailure::Kind::Cancelled, "stopped before the next write to " + portName_);
        return false;
    }
    // The observer sees the whole buffer once, before the device is offered any of it, so later
    // partial takes do not show up as extra writes.
    if (observer_)
        observer_->OnWrite(data, count);
    std::size_t done = 0;
    for (;;) {
        // Each pass offers only what is left. For 300 bytes taken as 120, 0 and 180, done goes
        // 120, 120, 300, and KeepWaiting is asked after the first two passes.
        const WriteOutcome outcome = device_.WriteSome(data + done, count - done, kWriteSlice);
        done += outcome.accepted;
        bytesSent_ += outcome.accepted;
        if (outcome.accepted > 0)
            client_.BytesTaken(outcome.accepted);
        // Checked after the counting, so bytes taken just before an error stay in bytesSent_, and
        // before the completion test, so an error reported with the last bytes still fails the
        // write.
        if (outcome.failed) {
            FailFromDevice(PortFailure::Kind::WriteFailed);
            return false;
        }
        if (done >= count)
            return true;
        // The device took part of the write or nothing yet: stay responsive,
        // then offer the rest. What arrives is the same as one blocking write.
        if (!client_.KeepWaiting(WaitCause::DeviceTakesNothing)) {
            Fail(PortFailure::Kind::Cancelled, "cancelled while sending to " + portName_);
            return false;
        }
        // The printer may have dropped clear-to-send since the last slice, so a serial target is
        // checked again before the rest is offered.
        if (target_.WaitsForClearToSend() && !WaitUntilClearToSend())
            return false;
    }
}

void PrinterPort::SetLineSettings(std::uint32_t baudRate, char parity, std::uint8_t dataBits, std::int32_t stopBits)
{
    if (target_.type == ConnectionType::Usb) {
        if (!target_.usbPrinterNode)
            client_.ShowUsbNotReady();
        return;
    }
    if (target_.line != LineRules::Serial115200)
        return;

    LineSettings settings;
    device_.GetLineSettings(settings);
    settings.baudRate = baudRate;
    settings.parity = ParityCode(parity);
    settings.byteSize = dataBits;
    settings.stopBits = StopBitsCode(stopBits);
    if (device_.SetLineSettings(settings))
        return;

    // The message shows the converted codes, not the arguments: 115200, 'n', 8, 1 reads
    // Baudrate=115200;Parity=0;Data length=8;Stop bits=0.
    const std::string systemText = SystemErrorText();
    throw LineSettingsError(
        "Set port state fault because " + systemText + "\nBaudrate=" + std::to_string(settings.baudRate) +
        ";Parity=" + std::to_string(settings.parity) + ";Data length=" + std::to_string(settings.byteSize) +
        ";Stop bits=" + std::to_string(settings.stopBits));
}

void PrinterPort::SetBaudRate(std::uint32_t baudRate)
{
    SetLineSettings(baudRate, 'n', 8, 1);
}

std::uint8_t PrinterPort::ParityCode(char letter)
{
    switch (letter) {
    case 'E':
    case 'e':
        return 2;
    case 'O':
    case 'o':
        return 1;
    default:
        return 0;
    }
}

// One stop bit has code 0 and two have code 2; any other count falls back to the code for one.
std::uint8_t PrinterPort::StopBitsCode(std::int32_t count)
{
    return count == 2 ? 2 : 0;
}

std::string PrinterPort::SystemErrorText() const
{
    return device_.SystemErrorText();
}

// True means sending may go on, which includes a closed device, a target without the gate and a
// port whose status cannot be read. False means a cancel, with failure_ set, or a No to the retry
// question, with failure_ untouched.
bool PrinterPort::WaitClearToSend()
{
    if (!device_.IsOpen())
        return true;
    if (!target_.WaitsForClearToSend())
        return true;
    if (clearToSendUnreadable_)
        return true;

    auto start = timing_.now();
    for (;;) {
        const ModemStatus status = device_.ReadModemStatus();
        if (status.result != ModemStatus::Result::Read) {
            // Acting on a status that was never read would be a guess either
            // way; sending without the wait at least keeps the data moving.
            clearToSendUnreadable_ = true;
            std::string detail = device_.LastErrorDetail();
            // Trims closing dots and white space so the notice can continue after a semicolon. The
            // cast matters because isspace is undefined for negative char values.
            while (!detail.empty() && (std::isspace(static_cast<unsigned char>(detail.back())) || detail.back() == '.'))
                detail.pop_back();
            if (NoticeMemory::FirstTime("clear-to-send unreadable: " + portName_))
                client_.Notice(detail +
                             "; this port cannot report clear-to-send, so the data goes out without waiting for it");
            return true;
        }
        const auto elapsed = timing_.now() - start;
        // Uses the size of the difference, since the clock is supplied by the caller and may step
        // back. Seconds are truncated: 1.9 s counts as 1 and asks nothing, 2.0 s counts as 2 and
        // raises the question.
        const auto wholeSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(elapsed < elapsed.zero() ? -elapsed : elapsed);
        if (wholeSeconds.count() > 1) {
            if (!client_.AskRetryAfterTimeout())
                return false;
            // A Yes starts a fresh period; without this the question would return on the next
            // poll.
            start = timing_.now();
        }
        if (status.clearToSend)
            return true;
        if (!client_.KeepWaiting(WaitCause::ClearToSend)) {
            Fail(PortFailure::Kind::Cancelled, "cancelled while " + portName_ + " held clear-to-send off");
            return false;
        }
        Sleep(kClearToSendPoll);
    }
}

void PrinterPort::Fail(PortFailure::Kind kind, std::string detail)
{
    // Assigning the whole struct also clears the cause and network error of an earlier failure.
    failure_ = {kind, std::move(detail)};
}

// Copies the device's account at once, so a Close that follows cannot alter what LastFailure
// reports.
void PrinterPort::FailFromDevice(PortFailure::Kind kind)
{
    failure_ = {kind, device_.LastErrorDetail(), device_.LastErrorKind(), device_.LastNetworkError()};
}

void PrinterPort::Sleep(std::chrono::milliseconds ms) const
{
    if (timing_.sleep)
        timing_.sleep(ms);
    else
        std::this_thread::sleep_for(ms);
}

}  // namespace quav
