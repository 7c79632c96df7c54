#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "window/dialogs.h"
#include "port/file_device.h"
#include "settings/settings.h"
#include "main_window.h"

// Answers the window's dialogs at once and remembers what they were asked.
class FakeDialogs : public quav::window::Dialogs {
public:
    struct Shown {
        std::string text;
        std::string detail;
    };

    std::optional<std::filesystem::path> ChooseFile(const quav::FileRequest& request) override;
    void Message(const std::string& text, const std::string& detail) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;

    std::deque<std::optional<std::filesystem::path>> files;  // one per ChooseFile; empty: cancelled
    std::vector<quav::FileRequest> requests;
    std::vector<Shown> messages;
    std::vector<std::string> questions;
    bool answerYes = false;
    std::function<void(const Shown&)> onMessage;
};

// A file port that stops taking bytes once `limit` have gone out, as a
// printer out of paper would; `onStall` runs the first time it holds back.
class StallingDevice : public quav::FileDevice {
public:
    StallingDevice(std::filesystem::path path, std::size_t limit, std::function<void()> onStall);
    quav::WriteOutcome WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait) override;
    void Close() override;
    bool closed = false;

private:
    std::size_t limit_;
    std::size_t taken_ = 0;
    std::function<void()> onStall_;
};

// A main window on a file port, with its dialogs answered by FakeDialogs.
// The port list is set to LPT1, which opens the file without line settings,
// unless the list is to stay as the window starts.
struct MainWindowFixture {
    enum class PortList { Lpt1, AsStarted };
    explicit MainWindowFixture(quav::Settings settings = DefaultSettings(), PortList list = PortList::Lpt1);

    static quav::Settings DefaultSettings();

    // Writes a file of `bytes` in the temporary folder and returns its path.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes);
    // Everything the port received.
    std::string PortBytes() const;
    // Types on the focused "Download Firmware" button.
    void TypeOnFirmwareButton(const QString& text);
    void ChoosePort(const QString& item);

    QTemporaryDir dir;
    std::filesystem::path portFile;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

// A test image of `size` bytes in which neighbouring bytes differ.
std::string CountingBytes(std::size_t size);
