#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "download/actions.h"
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
    bool holdsEverything = false;           // a printer that takes nothing: the system holds every byte
    int failAfterBytes = -1;                // writes fail once this many bytes went in
    bool setLineResult = true;
    std::function<ModemStatus()> modem = [] { return ModemStatus{ModemStatus::Result::Read, true}; };
    std::function<void()> onPushOut;  // told each time what is held is to go out now
    bool takesMore = true;            // what StillTaking answers: false, a printer known to have gone
    LineSettings line{9600, 1, 7, 2};
    std::string errorText = "Input/output error";
    std::string connectedAddress;  // what ConnectedAddress answers while open
    bool answersNothing = false;   // what StoppedAnswering says: a printer that went away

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
    std::string ConnectedAddress() const override { return open_ ? connectedAddress : std::string(); }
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
    void PushOut() override
    {
        if (onPushOut)
            onPushOut();
    }
    bool StillTaking() override { return takesMore; }
    bool StoppedAnswering() override { return answersNothing; }
    std::optional<std::uint64_t> QueuedBytes() const override
    {
        if (holdsEverything)
            return received.size();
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
    bool OpenConnection(const std::string& name, ConnectionType type) override
    {
        return device_.OpenConnection(name, type);
    }
    void Close() override { device_.Close(); }
    bool IsOpen() const override { return device_.IsOpen(); }
    void PrepareEventsAndTimeouts() override { device_.PrepareEventsAndTimeouts(); }
    WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override
    {
        return device_.WriteSome(data, count, wait);
    }
    DrainResult WaitWritten(std::chrono::milliseconds wait) override { return device_.WaitWritten(wait); }
    void PushOut() override { device_.PushOut(); }
    bool StillTaking() override { return device_.StillTaking(); }
    std::optional<std::uint64_t> QueuedBytes() const override { return device_.QueuedBytes(); }
    bool StoppedAnswering() override { return device_.StoppedAnswering(); }
    bool GetLineSettings(LineSettings& settings) override { return device_.GetLineSettings(settings); }
    bool SetLineSettings(const LineSettings& settings) override { return device_.SetLineSettings(settings); }
    ModemStatus ReadModemStatus() override { return device_.ReadModemStatus(); }
    std::string SystemErrorText() const override { return device_.SystemErrorText(); }
    std::string LastErrorDetail() const override { return device_.LastErrorDetail(); }
    std::optional<NetworkError> LastNetworkError() const override { return device_.LastNetworkError(); }
    std::string ConnectedAddress() const override { return device_.ConnectedAddress(); }

private:
    OsDevice& device_;
};

// The "Time-out" question, logged and answered as scripted: No once the
// answers run out.
inline bool AnswerTimeOut(std::vector<std::string>& events, std::deque<bool>& answers)
{
    events.push_back("Time-out");
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// What the port asks and tells, logged; questions answered as scripted.
class RecordingHost : public PortClient {
public:
    std::vector<std::string> events;  // questions and notices
    std::deque<bool> retryAnswers;    // answers to "Time-out"; No once they run out
    int yieldsBeforeCancel = -1;      // KeepWaiting returns false after this many
    std::function<void()> onKeepWaiting;

    bool AskRetryAfterTimeout() override { return AnswerTimeOut(events, retryAnswers); }
    void ShowUsbNotReady() override { events.push_back("USB not ready"); }
    bool KeepWaiting(WaitCause) override
    {
        if (onKeepWaiting)
            onKeepWaiting();
        if (yieldsBeforeCancel < 0)
            return true;
        if (yieldsBeforeCancel == 0)
            return false;
        --yieldsBeforeCancel;
        return true;
    }
    void Notice(const std::string& text) override { events.push_back("notice " + text); }
};

// A front end of a send that logs the facts it is told and answers the
// questions as scripted.
class RecordingSend : public SendQuestions, public SendEvents {
public:
    std::vector<std::string> events;  // messages, questions, the send's milestones
    std::optional<std::filesystem::path> file;
    std::deque<bool> retryAnswers;  // answers to "Time-out"; No once they run out
    bool confirm = true;
    // The send is to stop once this many package steps (or waits) went by.
    int stepsBeforeCancel = -1;
    std::function<void()> onKeepWaiting;
    std::vector<SendProgress> shown;  // every progress the send told
    std::optional<ActionResult> ended;

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override
    {
        events.push_back("choose " + request.filter);
        return file;
    }
    bool ConfirmStart(const std::string& text) override
    {
        events.push_back("confirm " + text);
        return confirm;
    }
    bool RetryAfterTimeout() override { return AnswerTimeOut(events, retryAnswers); }
    bool KeepReading(const std::filesystem::path&) override { return !StopRequested(); }
    bool KeepWaiting(const SendWait&) override
    {
        if (onKeepWaiting)
            onKeepWaiting();
        Count();
        return !StopRequested();
    }
    void Pause(std::chrono::milliseconds duration) override
    {
        events.push_back("pause " + std::to_string(duration.count()));
    }
    bool StopRequested() const override { return stepsBeforeCancel == 0; }

    void On(const SendEvent& event) override
    {
        using Kind = SendEvent::Kind;
        switch (event.kind) {
        case Kind::Opening:
            events.push_back("opening " + event.text);
            break;
        case Kind::Started:
            events.push_back("started");
            shown.push_back(event.progress);
            break;
        case Kind::Progress:
            shown.push_back(event.progress);
            if (event.progress.bytes.fileBytes > 0 && !event.progress.bytes.complete)
                Count();
            break;
        case Kind::Waiting:
            shown.push_back(event.progress);
            break;
        case Kind::Checksum: {
            char text[8];
            std::snprintf(text, sizeof text, "%X", event.checksum);
            events.push_back(std::string("checksum ") + text);
            break;
        }
        case Kind::Notice:
            events.push_back("notice " + event.text);
            break;
        case Kind::Message:
            events.push_back("message " + event.text + (event.detail.empty() ? "" : " | " + event.detail));
            break;
        case Kind::Stopped:
            events.push_back("stopped");
            break;
        case Kind::Ended:
            events.push_back("ended");
            ended = *event.result;
            break;
        }
    }

    bool Has(const std::string& prefix) const
    {
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

private:
    void Count()
    {
        if (stepsBeforeCancel > 0)
            --stepsBeforeCancel;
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
