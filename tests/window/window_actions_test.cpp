#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "fake_device.h"
#include "port/file_device.h"
#include "temp_dir.h"
#include "window/window_actions.h"

namespace quav::window {
namespace {

// Answers the dialogs at once and notes the message boxes.
struct AnsweredDialogs : Dialogs {
    // Files are handed out from the front, one for each request. An empty queue acts as a
    // cancelled dialog, so a test that sets none gets NothingChosen.
    std::deque<std::filesystem::path> files;
    std::vector<std::string> messages;  // "text | detail"
    std::optional<std::filesystem::path> ChooseFile(const FileRequest&) override
    {
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.pop_front();
        return file;
    }
    void Message(const std::string& text, const std::string& detail) override
    {
        messages.push_back(text + " | " + detail);
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

struct NoEvents : EventLoop {
    void ProcessEvents() override {}
    void WaitProcessingEvents(std::chrono::milliseconds) override {}
    void Post(std::function<void()>) override {}  // nothing here browses
};

// Notes what the actions asked of the toolkit's window.
struct NotedShell : MainWindowShell {
    int closes = 0;
    int keyboardReturns = 0;
    void CloseLater() override { ++closes; }
    void ReturnKeyboard() override { ++keyboardReturns; }
};

// The shared actions on LPT1, which is a file of the test's.
struct WindowActionsTest : ::testing::Test {
    // Members are built from top to bottom: the model needs the settings' code words, actions
    // needs the five objects above it, and port needs the temporary directory.
    testing::TempDir temp;
    Settings settings = [] {
        Settings s;
        s.ports = DefaultPortMap();
        s.fontNameEncoding = "ISO-8859-1";
        return s;
    }();
    MainWindowModel model{settings.codeWords};
    AnsweredDialogs dialogs;
    NoEvents events;
    NotedShell shell;
    WindowActions actions{settings, model, dialogs, events, shell};
    std::filesystem::path port = temp.path() / "port.bin";

    void SetUp() override
    {
        model.SetPortChoice({1, "LPT1"});
        actions.Connections().SetDeviceFactory([this] { return std::make_unique<FileDevice>(port); });
    }
    std::filesystem::path File(const std::string& name, const std::string& bytes) const
    {
        const auto path = temp.path() / name;
        // The stream is a temporary, so the file is written and closed before the path is
        // returned. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(WindowActionsTest, EveryActionEndsByHandingTheKeyboardBack)
{
    EXPECT_EQ(actions.InitializePrinter().outcome, ActionResult::Outcome::Done);
    EXPECT_EQ(testing::ReadWholeFile(port), "^default\r\n");
    EXPECT_EQ(actions.DownloadFirmware().outcome, ActionResult::Outcome::NothingChosen);
    // The second action chose no file and sent nothing, but it hands the keyboard back too.
    EXPECT_EQ(shell.keyboardReturns, 2);
    EXPECT_EQ(shell.closes, 0);
    EXPECT_FALSE(model.IsBusy());
}

TEST_F(WindowActionsTest, ClosingDuringAnActionClosesOnceItHasEnded)
{
    actions.RunAction(Action::Initialize, [this](ActionContext& context) {
        EXPECT_EQ(model.RequestClose(), MainWindowModel::CloseDecision::AfterTheSend);
        EXPECT_EQ(shell.closes, 0);
        // This is the free function, which works within the action already begun. The member of
        // the same name would begin another one and be refused.
        return InitializePrinter(context);
    });
    EXPECT_EQ(shell.closes, 1);
    // A window about to close does not get the keyboard back.
    EXPECT_EQ(shell.keyboardReturns, 0);
}

TEST_F(WindowActionsTest, AnEmptyFirmwareAfterAnotherCountsItsOwnBytes)
{
    dialogs.files = {File("nine.bin", "123456789"), File("empty.bin", "")};
    actions.DownloadFirmware();
    EXPECT_EQ(model.StatusText(), "9 Bytes  CRC=374B");
    actions.DownloadFirmware();
    // No byte of the empty file arrives to replace the earlier count, so the action itself has to
    // set the status anew.
    EXPECT_EQ(model.StatusText(), "0 Bytes  CRC=FFFF");
    EXPECT_TRUE(dialogs.messages.empty());
}

// While the printer has yet to take what its system holds, the window reads
// as a send still going: the gauge short of full, no CRC in the status bar.
// Once it has everything, both show the finished send.
TEST_F(WindowActionsTest, NothingReadsAsFinishedBeforeThePrinterHasEveryByte)
{
    struct Seen : EventLoop {
        MainWindowModel* model = nullptr;
        std::vector<std::pair<int, std::string>> states;  // gauge percent, status text
        void ProcessEvents() override { Note(); }
        void WaitProcessingEvents(std::chrono::milliseconds) override { Note(); }
        void Post(std::function<void()>) override {}
        void Note() { states.emplace_back(model->Progress().gauge().Percent(), model->StatusText()); }
    } seen;
    seen.model = &model;
    testing::FakeDevice device;
    device.held = {64, 64, 64};  // more than the whole stream: the printer took nothing yet
    WindowActions held{settings, model, dialogs, seen, shell};
    held.Connections().SetDeviceFactory([&device] { return std::make_unique<testing::BorrowedDevice>(device); });
    dialogs.files = {File("nine.bin", "123456789")};
    ASSERT_EQ(held.DownloadFirmware().outcome, ActionResult::Outcome::Done);
    ASSERT_FALSE(seen.states.empty());
    for (const auto& [percent, status] : seen.states) {
        EXPECT_LT(percent, 100) << status;
        EXPECT_EQ(status.find("CRC="), std::string::npos) << status;
    }
    EXPECT_EQ(model.StatusText(), "9 Bytes  CRC=374B");
}

// One busy rule for every button: the font dialog is not even shown while
// a send runs.
TEST_F(WindowActionsTest, NoFontIsAskedForWhileAnActionRuns)
{
    int asked = 0;
    const auto chooseFont = [&asked] {
        ++asked;
        return ChosenFont{};
    };
    actions.RunAction(Action::Initialize, [&](ActionContext& context) {
        EXPECT_EQ(actions.DownloadFont(chooseFont).outcome, ActionResult::Outcome::Refused);
        return InitializePrinter(context);
    });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(actions.DownloadFont(chooseFont).outcome, ActionResult::Outcome::NothingChosen);
    EXPECT_EQ(asked, 1);
}

TEST_F(WindowActionsTest, AFontNameTheCodePageCannotHoldIsRefusedBeforeThePortOpens)
{
    // The length is given because the bytes start with a zero, at which a plain literal would end.
    const auto font = File("font.ttf", std::string("\x00\x01\x00\x00", 4) + "glyphs");
    // The first character takes three bytes in UTF-8, so it lies beyond the 256 characters of the
    // ISO-8859-1 set in the fixture.
    const ChosenFont chosen{"\xE5\xAD\x97 (TrueType)", "font.ttf", font};
    const auto result = actions.DownloadFont([&] { return chosen; });
    EXPECT_EQ(result.outcome, ActionResult::Outcome::Refused);
    EXPECT_EQ(result.reason, FailureReason::FontNameUnencodable);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the title
    // and leaves the detail open.
    EXPECT_EQ(dialogs.messages[0].rfind("Can't send font | ", 0), 0u) << dialogs.messages[0];
    EXPECT_FALSE(std::filesystem::exists(port));
}

}  // namespace
}  // namespace quav::window

namespace quav::window {
namespace {

// A printer whose system takes every byte and that never reads them or
// closes: it says only that it is still busy with what it holds.
class BusyForeverDevice : public FileDevice {
public:
    using FileDevice::FileDevice;
    DrainResult WaitWritten(std::chrono::milliseconds) override { return DrainResult::Progressing; }
    std::optional<std::uint64_t> QueuedBytes() const override { return 0; }
};

// Moves the window's clock on while the send rests in the event loop, notes
// the waiting words, and presses Cancel once they have stood a while.
struct ClockedEvents : EventLoop {
    std::chrono::steady_clock::time_point now{};
    MainWindowModel* model = nullptr;
    std::string words;
    void ProcessEvents() override {}
    void Post(std::function<void()>) override {}
    void WaitProcessingEvents(std::chrono::milliseconds duration) override
    {
        now += std::max(duration, std::chrono::milliseconds(5));
        if (words.empty())
            words = model->Progress().WaitingText();
        if (now >= std::chrono::steady_clock::time_point{} + std::chrono::seconds(3))
            model->Cancel();
    }
};

// Every action, the set-up commands included, says after a while that it
// waits for a printer that took its bytes and never finishes, with Cancel;
// the Cancel is "Send cancelled".
TEST(WindowWaitingTest, APrinterThatNeverFinishesGetsTheWaitingWordsForEveryAction)
{
    testing::TempDir temp;
    Settings settings;
    settings.ports = DefaultPortMap();
    const auto port = temp.path() / "port.bin";
    const auto nine = temp.path() / "nine.bin";
    std::ofstream(nine, std::ios::binary) << "123456789";
    const std::pair<Action, const char*> cases[] = {{Action::Initialize, "init"}, {Action::Firmware, "firmware"}};
    for (const auto& [action, name] : cases) {
        SCOPED_TRACE(name);
        ClockedEvents events;
        MainWindowModel model{settings.codeWords, [&events] { return events.now; }};
        events.model = &model;
        AnsweredDialogs dialogs;
        dialogs.files.push_back(nine);
        NotedShell shell;
        WindowActions actions{settings, model, dialogs, events, shell};
        model.SetPortChoice({1, "LPT1"});
        actions.Connections().SetDeviceFactory([&port] { return std::make_unique<BusyForeverDevice>(port); });
        const ActionResult result =
            action == Action::Initialize ? actions.InitializePrinter() : actions.DownloadFirmware();
        EXPECT_EQ(result.outcome, ActionResult::Outcome::Cancelled);
        EXPECT_EQ(events.words.rfind(std::string(kWaitingForPrinter), 0), 0u) << events.words;
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.back().rfind("Send cancelled | ", 0), 0u) << dialogs.messages.back();
    }
}

}  // namespace
}  // namespace quav::window
