/*
 * Drives the main window through real sends and port waits, stops them by Cancel, Escape or
 * closing the window, and then checks the port file, the message boxes, the status text and the
 * widgets. A send or wait runs inside the call that starts it, so a test that interrupts one
 * queues its click, key press or close on a zero timer, directly or from a device callback, and
 * the event loop delivers it while that call is still running. Device factories put in ports that
 * stall or never give clear-to-send. The fixture's dialogs record messages and questions instead
 * of showing them.
 */
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui_fixture.h"

// A send can always be stopped, and closing the window never leaves
// anything touching a freed progress window.
class CancelTest : public QObject {
    Q_OBJECT
private slots:
    void cancelButtonStopsTheSendBetweenPackages();
    void escapeStopsAStalledSend();
    void otherActionsWaitWhileASendRuns();
    void escapeOnTheMainWindowStopsAClearToSendWait();
    void timeOutQuestionAnsweredNoEndsTheAction();
    void closingDuringASendCancelsItThenCloses();
    void closingDuringTheCountdownStopsIt();
    void cancelWithoutASendEndsTheCountdown();
};

namespace {

// The cancel message's counts: the file's bytes handed to the system, as the
// status bar shows them, and at most everything handed over reached the
// printer (a file port holds nothing back).
std::string SentCounts(std::uintmax_t fileBytes, std::uintmax_t fileSize, std::uintmax_t wire)
{
    const std::string file = std::to_string(fileBytes) + " of the file's " + std::to_string(fileSize) +
                             " bytes were handed to the system, as the status bar shows; at most " +
                             std::to_string(wire) + " bytes reached the printer";
    // A firmware image has a command in front of it, so the two counts differ: 700 bytes on the
    // wire for a 4000-byte image are 642 of the file's. A plain binary file has none: 600 and 600,
    // and the sentence ends at the full stop.
    return file + (fileBytes == wire ? "." : ", the printer command included.");
}

// What a firmware download sends before the image's first byte.
std::uintmax_t FirmwareCommandBytes(std::size_t imageSize)
{
    // The quoted text is 32 bytes and the image size is written in decimal, so its digits change
    // the total: 20000 gives 20 + 32 + 5 + 2 = 59, and 4000 gives 58. This has to stay in step
    // with what the send writes, or the file counts worked out from it are wrong.
    return 20 + std::string("~O\r\nKORVA_FW_MARK_STRING,\r\nD0,\r\n").size() + std::to_string(imageSize).size() + 2;
}

// A serial port whose printer never raises clear-to-send.
class ClearToSendOffDevice : public quav::FileDevice {
public:
    using FileDevice::FileDevice;
    bool GetLineSettings(quav::LineSettings&) override { return true; }
    bool SetLineSettings(const quav::LineSettings&) override { return true; }
    quav::ModemStatus ReadModemStatus() override
    {
        // The callback is moved out before it runs, so it fires on the first poll alone, and a
        // poll reached from inside it finds onPoll empty. A device without a callback skips this.
        if (onPoll)
            std::exchange(onPoll, {})();
        return {quav::ModemStatus::Result::Read, false};
    }
    std::function<void()> onPoll;
};

}  // namespace

void CancelTest::cancelButtonStopsTheSendBetweenPackages()
{
    MainWindowFixture f;
    f.dialogs->files.push_back(f.WriteFile("fw.bin", CountingBytes(20000)));
    // Pressed as soon as the send first lets events through.
    QTimer::singleShot(0, f.form->progressWindow->cancelButton, &QPushButton::click);

    f.form->DownloadFirmware();

    const auto sent = std::filesystem::file_size(f.portFile);
    // Both bounds matter: more than 59 bytes means the image had begun, and fewer than 20000 means
    // it was cut short. The first also keeps the unsigned subtraction below from wrapping round.
    QVERIFY(sent > FirmwareCommandBytes(20000) && sent < 20000);
    const auto fileBytes = sent - FirmwareCommandBytes(20000);
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages[0].detail, SentCounts(fileBytes, 20000, sent));
    QCOMPARE(f.form->StatusText(), QStringLiteral("%1 Bytes").arg(fileBytes));
    QVERIFY(!f.form->progressWindow->isVisible());
    QVERIFY(!f.form->IsBusy() && f.form->firmwareButton->isEnabled());

    // The next send is not cancelled by the last one's Cancel.
    f.dialogs->files.push_back(f.WriteFile("small.bin", "abc"));
    f.form->DownloadFirmware();
    QCOMPARE(f.form->StatusText(), QStringLiteral("3 Bytes  CRC=%1").arg(f.form->StatusText().section('=', 1)));
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
}

void CancelTest::escapeStopsAStalledSend()
{
    MainWindowFixture f;
    StallingDevice* device = nullptr;
    const auto path = f.portFile;
    ProgressWindow* progress = f.form->progressWindow;
    f.form->SetDeviceFactory([&device, path, progress] {
        auto made = std::make_unique<StallingDevice>(path, 600, [progress] {
            // The key is queued instead of pressed here, so it arrives through the event loop as a
            // user's would, not from inside the device's own call.
            QTimer::singleShot(0, progress, [progress] { QTest::keyClick(progress, Qt::Key_Escape); });
        });
        device = made.get();
        return made;
    });
    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(5000)));

    f.form->DownloadBinaryFile();

    QCOMPARE(std::filesystem::file_size(f.portFile), std::uintmax_t(600));
    QCOMPARE(f.dialogs->messages.back().text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages.back().detail, SentCounts(600, 5000, 600));
    QCOMPARE(f.form->StatusText(), QStringLiteral("600 Bytes"));
    QVERIFY(!f.form->progressWindow->isVisible());
}

void CancelTest::otherActionsWaitWhileASendRuns()
{
    MainWindowFixture f;
    MainWindow* form = f.form.get();
    const auto path = f.portFile;
    bool checked = false;
    f.form->SetDeviceFactory([form, path, &checked] {
        return std::make_unique<StallingDevice>(path, 100, [form, &checked] {
            // A failed check in this callback returns from the callback only, before `checked` is
            // set. Testing `checked` after the send shows that the callback ran to its end.
            for (QPushButton* button : {form->firmwareButton, form->dlFirmwareButton, form->fontButton,
                                        form->changeModeButton, form->binaryButton, form->initializeButton})
                QVERIFY(!button->isEnabled());
            QVERIFY(form->IsBusy());
            // Even called directly, a second action does not start.
            QCOMPARE(form->RunAction(quav::window::Action::Initialize, quav::InitializePrinter).outcome,
                     quav::ActionResult::Outcome::Refused);
            checked = true;
            QTimer::singleShot(0, form->progressWindow->cancelButton, &QPushButton::click);
        });
    });
    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(3000)));
    f.form->DownloadBinaryFile();
    QVERIFY(checked);
    QVERIFY(f.form->binaryButton->isEnabled() && f.form->initializeButton->isEnabled());
}

void CancelTest::escapeOnTheMainWindowStopsAClearToSendWait()
{
    MainWindowFixture f;
    MainWindow* form = f.form.get();
    const auto path = f.portFile;
    f.form->SetDeviceFactory([form, path] {
        auto device = std::make_unique<ClearToSendOffDevice>(path);
        // The first poll queues Escape for the main window, so the key lands once the wait has
        // begun. Pressed before InitializePrinter, it would find no wait to stop.
        device->onPoll = [form] { QTimer::singleShot(0, form, [form] { QTest::keyClick(form, Qt::Key_Escape); }); };
        return device;
    });
    f.ChoosePort(QStringLiteral("COM1 115200"));
    f.form->InitializePrinter();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Open port failed"));
    QVERIFY(f.dialogs->messages[0].detail.find("cancelled") != std::string::npos);
    QCOMPARE(f.PortBytes(), std::string());
    QVERIFY(f.dialogs->questions.empty());
}

void CancelTest::timeOutQuestionAnsweredNoEndsTheAction()
{
    MainWindowFixture f;
    const auto path = f.portFile;
    f.form->SetDeviceFactory([path] { return std::make_unique<ClearToSendOffDevice>(path); });
    // Each look at the clock finds a second gone.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // The time is held by a shared pointer, so copies of this clock all advance the same value. A
    // limit of a few seconds is used up in about as many looks, with no real waiting.
    f.form->SetPortClock([now] { return *now += std::chrono::seconds(1); });
    f.dialogs->answerYes = false;
    f.ChoosePort(QStringLiteral("COM3 115200"));

    f.form->ChangeMode();

    QCOMPARE(f.dialogs->questions, std::vector<std::string>{"Time-out: Retry again?"});
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Can't open port"));
    QCOMPARE(f.PortBytes(), std::string());
    QVERIFY(!f.form->IsBusy());
}

void CancelTest::closingDuringASendCancelsItThenCloses()
{
    MainWindowFixture f;
    MainWindow* form = f.form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const auto path = f.portFile;
    form->SetDeviceFactory([form, path] {
        return std::make_unique<StallingDevice>(path, 700, [form] { QTimer::singleShot(0, form, &QWidget::close); });
    });
    f.dialogs->files.push_back(f.WriteFile("fw.bin", CountingBytes(4000)));
    // QPointer turns null when the window is destroyed, so the check after the send proves the
    // deletion, which a raw pointer could not show.
    const QPointer<ProgressWindow> progress = form->progressWindow;

    form->DownloadFirmware();

    // The window waited for the send to unwind; it closes on the next turn.
    QCOMPARE(f.dialogs->messages.back().text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages.back().detail, SentCounts(700 - FirmwareCommandBytes(4000), 4000, 700));
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(!progress);
    QVERIFY(!form->countdownTimer->isActive());
}

void CancelTest::closingDuringTheCountdownStopsIt()
{
    MainWindowFixture f;
    MainWindow* form = f.form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(100)));
    form->DownloadDlFirmware();
    QVERIFY(form->countdownTimer->isActive());

    // With no send to unwind, the close is accepted at once, and the checks can follow without
    // another turn of the event loop.
    QVERIFY(form->close());
    QVERIFY(!form->countdownTimer->isActive());
    QVERIFY(!form->progressWindow);
    form->CountdownTick();  // a tick already queued finds nothing to touch
}

void CancelTest::cancelWithoutASendEndsTheCountdown()
{
    MainWindowFixture f;
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(100)));
    f.form->DownloadDlFirmware();
    QVERIFY(f.form->progressWindow->isVisible());
    // The click has its effect before it returns, so the timer and the window are checked straight
    // away.
    f.form->progressWindow->cancelButton->click();
    QVERIFY(!f.form->countdownTimer->isActive());
    QVERIFY(!f.form->progressWindow->isVisible());
}

QTEST_MAIN(CancelTest)
#include "cancel_test.moc"
