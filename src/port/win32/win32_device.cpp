#include "port/win32/win32_device.h"

#include <windows.h>

#include <algorithm>

#include "port/win32/device_names.h"
#include "port/win32/system_error_kind.h"
#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav {

struct Win32Device::Pending {
    OVERLAPPED overlapped{};
    std::vector<std::uint8_t> bytes;
};

namespace {

// EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_BREAK | EV_ERR
constexpr DWORD kEventMask = 0x00DE;

HANDLE AsHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

DWORD Milliseconds(std::chrono::milliseconds wait)
{
    if (wait.count() <= 0)
        return 0;
    return static_cast<DWORD>(std::min<long long>(wait.count(), 0x7FFFFFFF));
}

}  // namespace

Win32Device::Win32Device(std::map<std::string, std::string> ports) : ports_(std::move(ports)) {}

Win32Device::~Win32Device()
{
    Close();
    if (event_)
        CloseHandle(AsHandle(event_));
}

bool Win32Device::Fail(unsigned long error)
{
    lastError_ = error;
    lastDetail_ = Who() + ": " + SystemMessageInline(error);
    return false;
}

std::string Win32Device::Who() const
{
    if (name_.empty())
        return "port";
    // "COM3 (\\.\COM12)": the connection and the Windows device behind it.
    return device_.empty() || device_ == name_ ? name_ : name_ + " (" + device_ + ")";
}

bool Win32Device::Open(const std::string& name)
{
    Close();
    name_ = name;
    device_ = WindowsDeviceName(MappedDeviceName(ports_, name));
    offset_ = 0;
    if (device_.empty())
        return Fail(ERROR_FILE_NOT_FOUND);

    HANDLE handle =
        CreateFileW(WideFromUtf8(device_).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(GetLastError());
    // A connection mapped to a plain file gets this send's stream alone, as a
    // file: port does, not the new stream over the rest of the last one.
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        FILE_END_OF_FILE_INFO empty{};
        if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &empty, sizeof empty)) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            return Fail(error);
        }
    }
    if (!event_) {
        event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!event_) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            return Fail(error);
        }
    }
    handle_ = handle;
    lastError_ = 0;
    lastDetail_.clear();
    return true;
}

void Win32Device::AbandonPending()
{
    if (!pending_)
        return;
    // The system still reads the copy: it may go only once the write is over.
    CancelIoEx(AsHandle(handle_), &pending_->overlapped);
    DWORD done = 0;
    GetOverlappedResult(AsHandle(handle_), &pending_->overlapped, &done, TRUE);
    delete pending_;
    pending_ = nullptr;
}

void Win32Device::Close()
{
    if (!handle_)
        return;
    AbandonPending();
    CloseHandle(AsHandle(handle_));
    handle_ = nullptr;
}

void Win32Device::PrepareEventsAndTimeouts()
{
    // Without effect on parallel and USB handles; nothing depends on these.
    SetCommMask(AsHandle(handle_), kEventMask);
    COMMTIMEOUTS timeouts{};
    GetCommTimeouts(AsHandle(handle_), &timeouts);
    timeouts.ReadIntervalTimeout = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    SetCommTimeouts(AsHandle(handle_), &timeouts);
}

WriteOutcome Win32Device::FinishPending(std::size_t offered, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    const DWORD waited = WaitForSingleObject(AsHandle(event_), Milliseconds(wait));
    if (waited == WAIT_TIMEOUT)
        return outcome;  // still in flight; the same bytes are offered again
    DWORD written = 0;
    const BOOL ok = GetOverlappedResult(AsHandle(handle_), &pending_->overlapped, &written, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    delete pending_;
    pending_ = nullptr;
    offset_ += written;
    outcome.accepted = std::min<std::size_t>(written, offered);
    if (!ok) {
        Fail(error);
        outcome.failed = true;
    }
    return outcome;
}

WriteOutcome Win32Device::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (!handle_) {
        lastError_ = ERROR_INVALID_HANDLE;
        lastDetail_ = Who() + " is not open";
        outcome.failed = true;
        return outcome;
    }
    if (count == 0)
        return outcome;
    // The bytes offered again after a wait are the ones already in flight.
    if (pending_)
        return FinishPending(count, wait);

    pending_ = new Pending;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
    pending_->bytes.assign(data, data + chunk);
    // Devices ignore the offset; a file standing in for one needs it.
    pending_->overlapped.Offset = static_cast<DWORD>(offset_ & 0xFFFFFFFFu);
    pending_->overlapped.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
    pending_->overlapped.hEvent = AsHandle(event_);
    ResetEvent(AsHandle(event_));

    if (!WriteFile(AsHandle(handle_), pending_->bytes.data(), chunk, nullptr, &pending_->overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            delete pending_;
            pending_ = nullptr;
            Fail(error);
            outcome.failed = true;
            return outcome;
        }
    }
    return FinishPending(count, wait);
}

DrainResult Win32Device::WaitWritten(std::chrono::milliseconds wait)
{
    if (!handle_)
        return DrainResult::Done;
    if (pending_) {
        const WriteOutcome outcome = FinishPending(pending_->bytes.size(), wait);
        if (outcome.failed)
            return DrainResult::Failed;
        if (pending_)
            return DrainResult::Pending;
    }
    // A serial port may still hold bytes in its output queue; parallel and
    // USB printer writes complete only once the device has taken them.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(AsHandle(handle_), &errors, &status))
        return DrainResult::Done;
    if (status.cbOutQue == 0)
        return DrainResult::Done;
    Sleep(std::min<DWORD>(Milliseconds(wait), 10));
    return DrainResult::Pending;
}

bool Win32Device::GetLineSettings(LineSettings& settings)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(AsHandle(handle_), &dcb))
        return Fail(GetLastError());
    settings.baudRate = dcb.BaudRate;
    settings.parity = dcb.Parity;
    settings.byteSize = dcb.ByteSize;
    settings.stopBits = dcb.StopBits;
    return true;
}

bool Win32Device::SetLineSettings(const LineSettings& settings)
{
    // Only the four fields change; flow control, special characters and
    // buffer limits stay as the driver has them.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(AsHandle(handle_), &dcb);
    dcb.BaudRate = settings.baudRate;
    dcb.Parity = settings.parity;
    dcb.ByteSize = settings.byteSize;
    dcb.StopBits = settings.stopBits;
    if (!SetCommState(AsHandle(handle_), &dcb))
        return Fail(GetLastError());
    return true;
}

ModemStatus Win32Device::ReadModemStatus()
{
    DWORD lines = 0;
    if (GetCommModemStatus(AsHandle(handle_), &lines))
        return {ModemStatus::Result::Read, (lines & MS_CTS_ON) != 0};
    const DWORD error = GetLastError();
    Fail(error);
    const bool unsupported = error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
    return {unsupported ? ModemStatus::Result::Unsupported : ModemStatus::Result::Failed, false};
}

std::string Win32Device::SystemErrorText() const
{
    return lastError_ ? SystemMessage(lastError_) : std::string();
}

DeviceError Win32Device::LastErrorKind() const
{
    return DeviceErrorOfSystemError(lastError_, device_);
}

std::string Win32Device::LastErrorDetail() const
{
    return lastDetail_;
}

}  // namespace quav
