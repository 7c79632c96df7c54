#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "download/download_host.h"
#include "port/os_device.h"
#include "port/printer_port.h"

namespace quav::testing {

// An OsDevice that records every call in order and lets a test script what the
// device does: how much it takes per write, when it fails, its modem lines.
class FakeDevice : public OsDevice {
public:
    std::vector<std::string> calls;   // "open COM5", "close", "prepare", "get", "set", "modem", "write N"
    std::vector<std::string> writes;  // the bytes of each accepted write attempt
    std::string received;             // every byte the device took
    std::function<bool(const std::string&)> openResult = [](const std::string&) { return true; };
    std::size_t acceptPerWrite = SIZE_MAX;  // the most one attempt takes
    // What the device still holds of the bytes written: the first figure
    // until it is first asked to pass them on, the next after each time.
    std::deque<std::uint64_t> held;
    int failAfterBytes = -1;                // writes fail once this many bytes went in
    bool setLineResult = true;
    std::function<ModemStatus()> modem = [] { return ModemStatus{ModemStatus::Result::Read, true}; };
    LineSettings line{9600, 1, 7, 2};
    std::string errorText = "Input/output error";
    std::function<bool(const std::string&)> usbPath = [](const std::string& name) {
        return name.size() >= 7 && name.substr(4, 3) == "USB";
    };

    bool Open(const std::string& name) override
    {
        calls.push_back("open " + name);
        open_ = openResult(name);
        return open_;
    }
    void Close() override
    {
        calls.push_back("close");
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    void PrepareEventsAndTimeouts() override { calls.push_back("prepare"); }
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds) override
    {
        calls.push_back("write " + std::to_string(count));
        WriteOutcome outcome;
        std::size_t take = std::min(count, acceptPerWrite);
        if (failAfterBytes >= 0 && received.size() + take > static_cast<std::size_t>(failAfterBytes)) {
            take = static_cast<std::size_t>(failAfterBytes) - received.size();
            outcome.failed = true;
        }
        received.append(reinterpret_cast<const char*>(data), take);
        writes.emplace_back(reinterpret_cast<const char*>(data), take);
        outcome.accepted = take;
        return outcome;
    }
    DrainResult WaitWritten(std::chrono::milliseconds) override
    {
        calls.push_back("drain");
        if (!held.empty())
            held.pop_front();
        return held.empty() ? DrainResult::Done : DrainResult::Pending;
    }
    std::optional<std::uint64_t> QueuedBytes() const override
    {
        return held.empty() ? 0 : held.front();
    }
    bool GetLineSettings(LineSettings& settings) override
    {
        calls.push_back("get");
        settings = line;
        return true;
    }
    bool SetLineSettings(const LineSettings& settings) override
    {
        calls.push_back("set");
        if (setLineResult)
            line = settings;
        return setLineResult;
    }
    ModemStatus ReadModemStatus() override
    {
        calls.push_back("modem");
        return modem();
    }
    bool IsUsbDevicePath(const std::string& name) const override { return usbPath(name); }
    std::string SystemErrorText() const override { return errorText; }
    std::string LastErrorDetail() const override { return "fake-port: " + errorText; }

    int CountCalls(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

private:
    bool open_ = false;
};

// Hands a FakeDevice that the test owns to code that wants to own its device,
// so the test can look at it after the action has let go.
class BorrowedDevice : public OsDevice {
public:
    explicit BorrowedDevice(OsDevice& device) : device_(device) {}
    bool Open(const std::string& name) override { return device_.Open(name); }
    void Close() override { device_.Close(); }
    bool IsOpen() const override { return device_.IsOpen(); }
    void PrepareEventsAndTimeouts() override { device_.PrepareEventsAndTimeouts(); }
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override
    {
        return device_.WriteSome(data, count, wait);
    }
    DrainResult WaitWritten(std::chrono::milliseconds wait) override { return device_.WaitWritten(wait); }
    std::optional<std::uint64_t> QueuedBytes() const override { return device_.QueuedBytes(); }
    bool GetLineSettings(LineSettings& settings) override { return device_.GetLineSettings(settings); }
    bool SetLineSettings(const LineSettings& settings) override { return device_.SetLineSettings(settings); }
    ModemStatus ReadModemStatus() override { return device_.ReadModemStatus(); }
    bool IsUsbDevicePath(const std::string& name) const override { return device_.IsUsbDevicePath(name); }
    std::string SystemErrorText() const override { return device_.SystemErrorText(); }
    std::string LastErrorDetail() const override { return device_.LastErrorDetail(); }
    std::optional<NetworkError> LastNetworkError() const override { return device_.LastNetworkError(); }

private:
    OsDevice& device_;
};

// A front end that logs what the user would see and answers as scripted.
class RecordingHost : public DownloadHost {
public:
    std::vector<std::string> events;  // messages, questions, progress, status texts
    std::vector<std::string> statusTexts;
    std::optional<std::filesystem::path> file;
    std::deque<bool> retryAnswers;  // answers to "Time-out"; No once they run out
    bool confirm = true;
    int yieldsBeforeCancel = -1;  // Yield and KeepWaiting return false after this many
    std::function<void()> onKeepWaiting;
    Gauge gauge;
    bool progressVisible = false;
    int countdownStarts = 0;

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override
    {
        events.push_back("choose " + request.filter);
        return file;
    }
    void ShowMessage(const std::string& text, const std::string& detail) override
    {
        events.push_back("message " + text + (detail.empty() ? "" : " | " + detail));
    }
    bool ConfirmStart(const std::string& text) override
    {
        events.push_back("confirm " + text);
        return confirm;
    }
    Gauge& ProgressGauge() override { return gauge; }
    void ShowProgress() override
    {
        progressVisible = true;
        events.push_back("show progress");
    }
    void HideProgress() override
    {
        progressVisible = false;
        events.push_back("hide progress");
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    bool Yield() override { return Tick(); }
    void Pause(std::chrono::milliseconds duration) override
    {
        events.push_back("pause " + std::to_string(duration.count()));
    }
    void StartCountdownTimer() override { ++countdownStarts; }
    bool AskRetryAfterTimeout() override
    {
        events.push_back("Time-out");
        if (retryAnswers.empty())
            return false;
        const bool answer = retryAnswers.front();
        retryAnswers.pop_front();
        return answer;
    }
    void ShowUsbNotReady() override { events.push_back("USB not ready"); }
    bool KeepWaiting() override
    {
        if (onKeepWaiting)
            onKeepWaiting();
        return Tick();
    }
    void Notice(const std::string& text) override { events.push_back("notice " + text); }
    void ShowBytesSent(const BytesSent& sent) override { shown.push_back(sent); }
    std::vector<BytesSent> shown;

    bool Has(const std::string& prefix) const
    {
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

private:
    bool Tick()
    {
        if (yieldsBeforeCancel < 0)
            return true;
        if (yieldsBeforeCancel == 0)
            return false;
        --yieldsBeforeCancel;
        return true;
    }
};

// A clock a test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    PortTiming Timing()
    {
        PortTiming timing;
        timing.now = [this] { return now; };
        timing.sleep = [this](std::chrono::milliseconds ms) { now += ms; };
        return timing;
    }
};

}  // namespace quav::testing
