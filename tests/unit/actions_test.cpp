#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "checksum/crc16.h"
#include "checksum/sha256.h"
#include "commands/printer_commands.h"
#include "download/actions.h"
#include "text/private_copy.h"
#include "fake_device.h"

namespace quav {
namespace {

using testing::FakeDevice;
using testing::RecordingSend;

// Records the write boundaries the port object makes, in order.
struct WriteLog : WireObserver {
    std::vector<std::string> entries;
    void OnWrite(const unsigned char* data, std::size_t count) override
    {
        entries.emplace_back(reinterpret_cast<const char*>(data), count);
    }
    void OnPause(int ms) override { entries.push_back("pause " + std::to_string(ms)); }
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("quav-actions-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        setup_.makeDevice = [this] {
            auto device = std::make_unique<FakeDevice>();
            device->failAfterBytes = failAfterBytes;
            device->held = held;
            device->holdsEverything = holdsEverything;
            device->openResult = [this](const std::string&) { return portOpens; };
            device->takesMore = printerTakesMore;
            device->onPushOut = [this] {
                if (logPushes)
                    log.entries.push_back("push");
            };
            devices.push_back(device.get());
            owned_.push_back(std::move(device));
            return std::unique_ptr<OsDevice>(std::make_unique<testing::BorrowedDevice>(*devices.back()));
        };
        setup_.target = [] { return PortTargetOfIndex(kPortIndexLpt1); };
        setup_.observer = &log;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A file of `size` bytes whose content varies, chosen in the dialog.
    std::string ChooseFileOf(std::size_t size)
    {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        const auto path = dir_ / ("image-" + std::to_string(size) + ".bin");
        std::ofstream(path, std::ios::binary) << content;
        host.file = path;
        return content;
    }

    ActionContext Context() { return ActionContext{host, host, setup_}; }

    // The run of write lengths, as "n×len" groups: "20x1 37x1" style.
    std::string Shape() const
    {
        std::string shape;
        std::size_t i = 0;
        while (i < log.entries.size()) {
            const std::string& e = log.entries[i];
            std::size_t j = i;
            if (e.rfind("pause", 0) == 0) {
                shape += (shape.empty() ? "" : " ") + e;
                ++i;
                continue;
            }
            while (j < log.entries.size() && log.entries[j].rfind("pause", 0) != 0 && log.entries[j].size() == e.size())
                ++j;
            shape += (shape.empty() ? "" : " ") + std::to_string(j - i) + "x" + std::to_string(e.size());
            i = j;
        }
        return shape;
    }

    std::string Wire() const
    {
        std::string all;
        for (const auto& e : log.entries)
            if (e.rfind("pause", 0) != 0)
                all += e;
        return all;
    }

    RecordingSend host;
    WriteLog log;
    std::vector<FakeDevice*> devices;
    int failAfterBytes = -1;
    std::deque<std::uint64_t> held;  // what each device still holds, as FakeDevice::held
    bool portOpens = true;
    bool holdsEverything = false;
    bool logPushes = false;  // each push-out as a "push" entry of the log
    bool printerTakesMore = true;  // false: each device knows its printer has gone
    PortSetup& setup() { return setup_; }

private:
    std::filesystem::path dir_;
    std::vector<std::unique_ptr<FakeDevice>> owned_;
    PortSetup setup_;
};

std::string CrcBytes(const std::string& image)
{
    std::uint16_t crc = kCrcStart;
    for (unsigned char c : image)
        crc = Crc16Update(crc, c);
    return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
}

TEST_F(ActionTest, FirmwareStreamAndWriteBoundaries)
{
    // The first package goes out a byte per write, later packages whole,
    // the tail a byte per write; everything around the image a byte per write.
    for (std::size_t size : {0u, 1u, 100u, 511u, 512u, 1027u, 1536u}) {
        log.entries.clear();
        const std::string image = ChooseFileOf(size);
        auto context = Context();
        ASSERT_TRUE(DownloadFirmware(context).ok()) << size;

        const std::string command = FirmwareMarkCommand(static_cast<std::uint32_t>(size));
        EXPECT_EQ(Wire(), std::string(20, '\r') + command + "\r\r" + image + CrcBytes(image) + CountUpTrailer())
            << size;

        std::vector<std::size_t> expected(22 + command.size(), 1);
        const std::size_t whole = size - size % 512;
        for (std::size_t sent = 0; sent < whole; sent += 512)
            expected.insert(expected.end(), sent == 0 ? 512 : 1, sent == 0 ? 1 : 512);
        expected.insert(expected.end(), size % 512 + 130, 1);
        std::vector<std::size_t> lengths;
        for (const auto& e : log.entries)
            lengths.push_back(e.size());
        EXPECT_EQ(lengths, expected) << size;
    }
}

// The front end hears of every step of the file, the checksum after it and
// the end, in that order; the percent counts only what the printer took.
TEST_F(ActionTest, FirmwareTellsEveryStepThenTheChecksumThenTheEnd)
{
    ChooseFileOf(2 * 512 + 3);
    auto context = Context();
    ASSERT_TRUE(DownloadFirmware(context).ok());
    std::vector<std::uint64_t> steps;
    for (const SendProgress& p : host.shown) {
        if (p.bytes.fileBytes > 0 && !p.bytes.complete)
            steps.push_back(p.bytes.fileBytes);
        EXPECT_TRUE(p.carriesFile);
        EXPECT_EQ(p.figures.percent == 100, p.bytes.complete);
    }
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{512, 1024, 1025, 1026, 1027}));
    const std::vector<std::string> expected{"choose *.bin (binary file)|*.bin|*.* |*.*", "opening LPT1", "started",
                                            "checksum " + std::string(1, '?'), "ended"};
    ASSERT_EQ(host.events.size(), expected.size());
    EXPECT_EQ(host.events[2], "started");
    EXPECT_EQ(host.events[3].rfind("checksum ", 0), 0u);
    EXPECT_EQ(host.events.back(), "ended");
    ASSERT_TRUE(host.ended);
    EXPECT_TRUE(host.ended->ok());
    EXPECT_EQ(host.ended->fileBytes, 1027u);
}

TEST_F(ActionTest, FirmwareCrcTextHasNoLeadingZeros)
{
    std::ofstream(std::filesystem::temp_directory_path() / "quav-nine.bin") << "123456789";
    host.file = std::filesystem::temp_directory_path() / "quav-nine.bin";
    auto context = Context();
    ASSERT_TRUE(DownloadFirmware(context).ok());
    EXPECT_TRUE(host.Has("checksum 374B"));

    // An empty image sends FF FF.
    ChooseFileOf(0);
    host.events.clear();
    log.entries.clear();
    auto again = Context();
    ASSERT_TRUE(DownloadFirmware(again).ok());
    EXPECT_TRUE(host.Has("checksum FFFF"));
    std::filesystem::remove(std::filesystem::temp_directory_path() / "quav-nine.bin");
}

TEST_F(ActionTest, DlModeStreamPauseAndCountdown)
{
    const std::string image = ChooseFileOf(1000);
    auto context = Context();
    ASSERT_TRUE(DownloadDlFirmware(context).ok());
    const std::string command = DlModeUpdateCommand(1000);
    EXPECT_EQ(Shape(), "1x5 pause 50 1x20 1x" + std::to_string(command.size()) + " 1x512 488x1 1x2 1x128");
    EXPECT_EQ(Wire(), std::string(25, '\r') + command + image + CrcBytes(image) + CountUpTrailer());
    EXPECT_FALSE(host.Has("stopped"));
    EXPECT_EQ(host.events.back(), "ended");
    EXPECT_FALSE(devices.back()->IsOpen());
}

// A device may hold small writes back to merge them: whatever precedes a
// pause must be pushed out before it, and the last bytes after them, with
// no write between the push and the pause or the end.
TEST_F(ActionTest, WhatPrecedesEachPauseAndTheEndIsPushedOut)
{
    struct Case {
        const char* what;
        std::function<ActionResult(ActionContext&)> action;
        int pauses;
    };
    const Case cases[] = {
        {"firmware", [](ActionContext& c) { return DownloadFirmware(c); }, 0},
        {"dl-firmware", DownloadDlFirmware, 1},
        {"binary", DownloadBinaryFile, 0},
        {"font", [this](ActionContext& c) { return DownloadFont(c, FontToSend{"F", *host.file, 'A'}); }, 1},
        {"init", InitializePrinter, 0},
        {"change-mode", ChangeMode, 0},
    };
    logPushes = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseFileOf(1500);
        log.entries.clear();
        auto context = Context();
        ASSERT_TRUE(c.action(context).ok());
        ASSERT_FALSE(log.entries.empty());
        EXPECT_EQ(log.entries.back(), "push");
        int pauses = 0;
        for (std::size_t i = 0; i < log.entries.size(); ++i) {
            if (log.entries[i].rfind("pause", 0) != 0)
                continue;
            ++pauses;
            EXPECT_TRUE(i > 0 && log.entries[i - 1] == "push") << "pause " << pauses << " of " << c.what;
        }
        EXPECT_EQ(pauses, c.pauses);
    }
}

// A printer known to have gone part of the way is never handed a file's
// last piece, nor anything after it: the send fails with what was sent.
TEST_F(ActionTest, APrinterGoneBeforeTheLastPieceIsNotHandedIt)
{
    struct Case {
        const char* what;
        std::function<ActionResult(ActionContext&)> action;
        std::size_t lastPiece;  // bytes of the file's last write
        std::size_t after;      // bytes that follow the file
    };
    const Case cases[] = {
        {"firmware", [](ActionContext& c) { return DownloadFirmware(c); }, 1, 2 + 128},
        {"dl-firmware", DownloadDlFirmware, 1, 2 + 128},
        {"binary", DownloadBinaryFile, 1024, 0},
        {"font", [this](ActionContext& c) { return DownloadFont(c, FontToSend{"F", *host.file, 'A'}); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole packages and a tail a byte a write, but for the binary file.
        ChooseFileOf(std::string(c.what) == "binary" ? 2048 : 2049);
        printerTakesMore = true;
        log.entries.clear();
        ActionContext whole = Context();
        ASSERT_TRUE(c.action(whole).ok());
        const std::size_t wholeSize = Wire().size();

        printerTakesMore = false;
        log.entries.clear();
        ActionContext gone = Context();
        const ActionResult result = c.action(gone);
        EXPECT_EQ(result.outcome, ActionResult::Outcome::WriteFailed);
        EXPECT_EQ(Wire().size(), wholeSize - c.lastPiece - c.after);
    }
}

TEST_F(ActionTest, DlModeSizeLimit)
{
    ChooseFileOf(131072);
    auto context = Context();
    ASSERT_TRUE(DownloadDlFirmware(context).ok());
    EXPECT_EQ(Shape(), "1x5 pause 50 1x20 1x41 256x512 1x2 1x128");

    log.entries.clear();
    ChooseFileOf(131073);
    auto again = Context();
    EXPECT_EQ(DownloadDlFirmware(again).outcome, ActionResult::Outcome::Refused);
    EXPECT_TRUE(host.Has("message DL MODE SHOW LESS THEN 128KByte"));
    EXPECT_EQ(devices.size(), 1u);  // no port for the refused file
}

TEST_F(ActionTest, BinaryFileIsSentUnchangedAfterOk)
{
    const std::string image = ChooseFileOf(2500);
    auto context = Context();
    ASSERT_TRUE(DownloadBinaryFile(context).ok());
    EXPECT_EQ(Shape(), "2x1024 452x1");
    EXPECT_EQ(Wire(), image);
    EXPECT_TRUE(host.Has("confirm ok"));
    EXPECT_EQ(host.events.front(), "choose *.* |*.*");
}

TEST_F(ActionTest, AnEmptyBinaryFileSendsNothing)
{
    ChooseFileOf(0);
    auto context = Context();
    ASSERT_TRUE(DownloadBinaryFile(context).ok());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ActionTest, FontCommandThenPackagesOf512)
{
    const std::string image = ChooseFileOf(1300);
    auto context = Context();
    const FontToSend font{"DejaVu Sans (TrueType)", *host.file, 'E'};
    ASSERT_TRUE(DownloadFont(context, font).ok());
    const std::string command = "\r\n~H,TTF,EDejaVu Sans (TrueType),1300\r";
    EXPECT_EQ(Wire(), command + image);
    EXPECT_EQ(Shape(), "pause 50 " + std::to_string(command.size()) + "x1 2x512 276x1");
    EXPECT_TRUE(host.ended && host.ended->ok());
}

TEST_F(ActionTest, SetUpCommandsAreOneWriteEach)
{
    auto context = Context();
    ASSERT_TRUE(InitializePrinter(context).ok());
    ASSERT_TRUE(ChangeMode(context).ok());
    const std::vector<std::string> expected{"^default\r\n", "~~INTERNALCOMMANDCA\r\n"};
    EXPECT_EQ(log.entries, expected);
    EXPECT_FALSE(host.Has("started"));
    EXPECT_EQ(devices.size(), 2u);  // a port per click
}

TEST_F(ActionTest, PortThatDoesNotOpenGetsEachActionsMessage)
{
    portOpens = false;
    ChooseFileOf(10);
    struct Case {
        ActionResult (*action)(ActionContext&);
        const char* message;
    };
    const Case cases[] = {
        {[](ActionContext& c) { return DownloadFirmware(c); }, "message Open port failed"},
        {DownloadDlFirmware, "message Can't open port"},
        {DownloadBinaryFile, "message Open port failed"},
        {InitializePrinter, "message Open port failed"},
        {ChangeMode, "message Can't open port"},
    };
    for (const auto& c : cases) {
        host.events.clear();
        auto context = Context();
        EXPECT_EQ(c.action(context).outcome, ActionResult::Outcome::OpenFailed) << c.message;
        EXPECT_TRUE(host.Has(c.message)) << c.message;
        EXPECT_FALSE(host.Has("started")) << c.message;
        EXPECT_EQ(host.events.back(), "ended") << c.message;
    }
    EXPECT_TRUE(log.entries.empty());
}

// A printer that is not the one meant is refused once connected, before
// its first byte; the one meant gets the usual stream.
TEST_F(ActionTest, APrinterRefusedOnceOpenIsSentNothing)
{
    std::vector<std::string> asked;
    std::string refusal = "Lab reached 10.77.0.12, but the printer with UUID 1111 announces 10.77.0.42";
    setup().checkOpened = [&](const OsDevice& opened) {
        asked.push_back(opened.IsOpen() ? "open" : "closed");
        return refusal;
    };
    auto context = Context();
    const ActionResult refused = InitializePrinter(context);
    EXPECT_EQ(refused.outcome, ActionResult::Outcome::OpenFailed);
    EXPECT_EQ(refused.reason, FailureReason::PrinterMismatch);
    EXPECT_EQ(refused.bytesSent, 0u);
    EXPECT_NE(refused.detail.find(refusal), std::string::npos) << refused.detail;
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(devices.back()->received.empty());
    EXPECT_EQ(devices.back()->calls.back(), "close");
    EXPECT_FALSE(host.Has("started"));

    refusal.clear();
    auto again = Context();
    EXPECT_TRUE(InitializePrinter(again).ok());
    EXPECT_FALSE(devices.back()->received.empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"open", "open"}));
}

TEST_F(ActionTest, UnreadableFilesAreRefusedBeforeThePortOpens)
{
    host.file = std::filesystem::temp_directory_path();  // a folder
    auto context = Context();
    EXPECT_EQ(DownloadFirmware(context).outcome, ActionResult::Outcome::Refused);
    host.file = "/nonexistent/quav/firmware.bin";
    EXPECT_EQ(DownloadBinaryFile(context).outcome, ActionResult::Outcome::Refused);
    EXPECT_TRUE(host.Has("message Can't read /nonexistent/quav/firmware.bin: No such file or directory"));
    EXPECT_TRUE(devices.empty());

    host.file.reset();  // the dialog was cancelled
    EXPECT_EQ(DownloadFirmware(context).outcome, ActionResult::Outcome::NothingChosen);
    EXPECT_TRUE(devices.empty());
}

TEST_F(ActionTest, FailedWriteStopsTheSendAndSaysHowFar)
{
    failAfterBytes = 700;
    ChooseFileOf(4096);
    auto context = Context();
    const ActionResult result = DownloadFirmware(context);
    EXPECT_EQ(result.outcome, ActionResult::Outcome::WriteFailed);
    EXPECT_EQ(result.bytesSent, 700u);
    // 58 bytes of preamble and command went before the file's first byte.
    EXPECT_EQ(result.fileBytes, 642u);
    EXPECT_TRUE(
        host.Has("message Send failed | fake-port: Input/output error.\n642 of the file's 4096 bytes were handed "
                 "to the system, as the status bar shows; at most 700 bytes reached the printer, the printer "
                 "command included."));
    EXPECT_TRUE(host.Has("stopped"));
    EXPECT_EQ(result.message, "Send failed");
    EXPECT_FALSE(devices.back()->IsOpen());
    // 58 bytes of preamble and command and the first package went a byte per
    // write; the second package failed part-way, and nothing followed it.
    EXPECT_EQ(devices.back()->CountCalls("write"), 58 + 512 + 1);
}

// The front end hears how much the system still holds while the printer
// takes the last bytes, and that the send got through only once it has; a
// send stopped meanwhile never says so.
TEST_F(ActionTest, TheLastBytesAreWaitedForInTheOpen)
{
    ChooseFileOf(1000);
    held = {900, 300, 300, 0};
    auto context = Context();
    ASSERT_TRUE(DownloadFirmware(context).ok());
    std::vector<std::uint64_t> waiting;
    for (const SendProgress& shown : host.shown) {
        const BytesSent& sent = shown.bytes;
        if (sent.waitingForDevice) {
            waiting.push_back(sent.queued.value_or(12345));
        } else if (!sent.complete) {
            EXPECT_EQ(sent.queued, std::optional<std::uint64_t>(900));
        }
    }
    EXPECT_EQ(waiting, (std::vector<std::uint64_t>{300, 300, 0}));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_TRUE(host.shown.back().bytes.complete);
    EXPECT_EQ(host.shown.back().bytes.fileBytes, 1000u);
    EXPECT_EQ(std::count_if(host.shown.begin(), host.shown.end(), [](const SendProgress& s) { return s.bytes.complete; }),
              1);
    // Until then no figure says the printer took everything.
    for (const SendProgress& s : host.shown)
        EXPECT_TRUE(s.bytes.complete || s.figures.percent < 100);

    host.shown.clear();
    held = {900, 300, 300, 300, 300};
    host.onKeepWaiting = [this] { host.stepsBeforeCancel = 0; };
    auto stopped = Context();
    EXPECT_EQ(DownloadFirmware(stopped).outcome, ActionResult::Outcome::Cancelled);
    EXPECT_TRUE(
        std::none_of(host.shown.begin(), host.shown.end(), [](const SendProgress& s) { return s.bytes.complete; }));
}

// Every package is handed over at once to a printer that takes none of it:
// no step tells a percent the printer did not take, however soon after the
// last question to the system it comes.
TEST_F(ActionTest, APrinterThatTakesNothingIsNeverSaidToHaveTakenSome)
{
    holdsEverything = true;
    ChooseFileOf(1024 * 40);
    auto context = Context();
    DownloadBinaryFile(context);
    ASSERT_GT(host.shown.size(), 40u);
    // The fake device passes everything on at the end.
    for (const SendProgress& p : host.shown)
        EXPECT_TRUE(p.bytes.complete || p.figures.percent == 0) << p.bytes.fileBytes << ": " << p.figures.percent;
}

TEST_F(ActionTest, CancelStopsWithinOnePackage)
{
    ChooseFileOf(512 * 20);
    host.stepsBeforeCancel = 3;
    auto context = Context();
    const ActionResult result = DownloadFirmware(context);
    EXPECT_EQ(result.outcome, ActionResult::Outcome::Cancelled);
    EXPECT_TRUE(host.Has("message Send cancelled"));
    EXPECT_FALSE(devices.back()->IsOpen());
    EXPECT_LT(result.bytesSent, 512u * 6);
}

}  // namespace
}  // namespace quav

namespace quav {
namespace {

std::unique_ptr<PrivateCopy> CopyOf(const std::string& content)
{
    std::string error;
    auto copy = PrivateCopy::Create(error);
    EXPECT_TRUE(copy) << error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (copy && !copy->Append(bytes, error))
        ADD_FAILURE() << error;
    return copy;
}

// A send from a job's copy: the same stream, write for write, as a send of
// the file it was made of, and still that stream once the file has been
// rewritten, shortened or removed since. A copy too large for the action is
// refused before the port opens.
TEST_F(ActionTest, ASendFromTheCheckedCopyIsTheCheckedContentWhateverTheFileBecomes)
{
    struct Case {
        const char* what;
        std::function<ActionResult(ActionContext&)> action;
    };
    const Case cases[] = {
        {"firmware", [](ActionContext& c) { return DownloadFirmware(c); }},
        {"dl-firmware", DownloadDlFirmware},
        {"binary", DownloadBinaryFile},
        {"font", [this](ActionContext& c) { return DownloadFont(c, FontToSend{"F", *host.file, 'A'}); }},
    };
    // Past the copy's read buffer, so that reads at later positions are in it.
    const std::size_t size = 40 * 1024 + 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = ChooseFileOf(size);
        const auto copy = CopyOf(image);
        ASSERT_TRUE(copy);

        log.entries.clear();
        ActionContext plain = Context();
        ASSERT_TRUE(c.action(plain).ok());
        const std::vector<std::string> fromTheFile = log.entries;

        const std::function<void()> changes[] = {
            [&] {},
            [&] {
                std::string changed = image;
                changed[100] ^= 0x55;
                std::ofstream(*host.file, std::ios::binary) << changed;
            },
            [&] { std::ofstream(*host.file, std::ios::binary) << image.substr(0, 1000); },
            [&] { std::filesystem::remove(*host.file); },
        };
        for (const auto& change : changes) {
            change();
            log.entries.clear();
            ActionContext fromCopy = Context();
            fromCopy.checked = copy.get();
            const ActionResult result = c.action(fromCopy);
            ASSERT_TRUE(result.ok()) << result.message << " " << result.detail;
            EXPECT_EQ(result.fileBytes, size);
            EXPECT_TRUE(log.entries == fromTheFile);
        }
    }

    const auto large = CopyOf(std::string(kDlModeSizeLimit + 1, 'x'));
    const std::size_t opened = devices.size();
    ActionContext context = Context();
    context.checked = large.get();
    EXPECT_EQ(DownloadDlFirmware(context).reason, FailureReason::FileTooLarge);
    EXPECT_EQ(devices.size(), opened);
}

}  // namespace
}  // namespace quav
