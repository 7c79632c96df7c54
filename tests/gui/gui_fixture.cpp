/*
 * Runs a main window without a user or a printer: dialog answers come from a queue and sent bytes
 * land in a file that tests read back. The fixture hands the window its dialogs and a factory for
 * file devices, and keeps a plain pointer to the dialogs for scripting and inspection. The
 * temporary folder is declared before the window, so it is removed after the window is gone.
 */
#include "gui_fixture.h"

#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

std::optional<std::filesystem::path> FakeDialogs::ChooseFile(const quav::FileRequest& request)
{
    requests.push_back(request);
    if (files.empty())
        return std::nullopt;
    // A queued nullopt is a cancel as well, which lets a script cancel between two files.
    auto file = files.front();
    files.pop_front();
    return file;
}

void FakeDialogs::Message(const std::string& text, const std::string& detail)
{
    messages.push_back({text, detail});
    if (onMessage)
        onMessage(messages.back());
}

bool FakeDialogs::AskYesNo(const std::string& caption, const std::string& text)
{
    questions.push_back(caption + ": " + text);
    return answerYes;
}

StallingDevice::StallingDevice(std::filesystem::path path, std::size_t limit, std::function<void()> onStall) :
    FileDevice(std::move(path)), limit_(limit), onStall_(std::move(onStall))
{}

quav::WriteOutcome StallingDevice::WriteSome(const std::uint8_t* data, std::size_t count,
                                             std::chrono::milliseconds wait)
{
    // The min() keeps the unsigned subtraction from wrapping. With a limit of 1000 and 600 taken,
    // a write of 512 is cut to 400.
    const std::size_t room = limit_ - std::min(limit_, taken_);
    if (room == 0) {
        // The member is emptied before the callback runs, so a write made from inside it cannot
        // start it again.
        if (onStall_)
            std::exchange(onStall_, {})();
        return {};
    }
    quav::WriteOutcome outcome = FileDevice::WriteSome(data, std::min(count, room), wait);
    taken_ += outcome.accepted;
    return outcome;
}

void StallingDevice::Close()
{
    if (IsOpen())
        closed = true;
    FileDevice::Close();
}

quav::Settings MainWindowFixture::DefaultSettings()
{
    quav::Settings settings;
    settings.ports = quav::DefaultPortMap();
    return settings;
}

MainWindowFixture::MainWindowFixture(quav::Settings settings, PortList list)
{
    portFile = std::filesystem::path(dir.path().toStdString()) / "port.bin";
    auto fake = std::make_unique<FakeDialogs>();
    // Taken before the move below, which leaves `fake` empty.
    dialogs = fake.get();
    form = std::make_unique<MainWindow>(settings, std::move(fake));
    const auto path = portFile;
    form->SetDeviceFactory([path] { return std::make_unique<quav::FileDevice>(path); });
    if (list == PortList::Lpt1)
        ChoosePort(QStringLiteral("LPT1"));
}

std::filesystem::path MainWindowFixture::WriteFile(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::path(dir.path().toStdString()) / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string MainWindowFixture::PortBytes() const
{
    std::ifstream in(portFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void MainWindowFixture::TypeOnFirmwareButton(const QString& text)
{
    form->firmwareButton->setFocus();
    QTest::keyClicks(form->firmwareButton, text);
}

void MainWindowFixture::ChoosePort(const QString& item)
{
    // A name not in the list gives -1, which clears the selection instead of failing.
    form->portList->setCurrentIndex(form->portList->findText(item));
}

std::string CountingBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}
