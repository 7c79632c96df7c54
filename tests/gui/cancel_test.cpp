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

std::string SentCountLine(std::uintmax_t bytes)
{
    return std::to_string(bytes) + " bytes were sent before it stopped.";
}

// A serial port whose printer never raises clear-to-send.
class ClearToSendOffDevice : public quav::FileDevice {
public:
    using FileDevice::FileDevice;
    bool GetLineSettings(quav::LineSettings&) override { return true; }
    bool SetLineSettings(const quav::LineSettings&) override { return true; }
    quav::ModemStatus ReadModemStatus() override
    {
        if (onPoll)
            std::exchange(onPoll, {})();
        return {quav::ModemStatus::Result::Read, false};
    }
    std::function<void()> onPoll;
};

}  // namespace

void CancelTest::cancelButtonStopsTheSendBetweenPackages()
{
    FormFixture f;
    f.dialogs->files.push_back(f.WriteFile("fw.bin", CountingBytes(20000)));
    // Pressed as soon as the send first lets events through.
    QTimer::singleShot(0, f.form->frmProgress->CancelButton, &QPushButton::click);

    f.form->Button1Click();

    const auto sent = std::filesystem::file_size(f.portFile);
    QVERIFY(sent > 0 && sent < 20000);
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages[0].detail, SentCountLine(sent));
    QVERIFY(!f.form->frmProgress->isVisible());
    QVERIFY(!f.form->IsBusy() && f.form->Button1->isEnabled());

    // The next send is not cancelled by the last one's Cancel.
    f.dialogs->files.push_back(f.WriteFile("small.bin", "abc"));
    f.form->Button1Click();
    QCOMPARE(f.form->StatusText(), QStringLiteral("3 Bytes  CRC=%1").arg(f.form->StatusText().section('=', 1)));
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
}

void CancelTest::escapeStopsAStalledSend()
{
    FormFixture f;
    StallingDevice* device = nullptr;
    const auto path = f.portFile;
    TfrmProgress* progress = f.form->frmProgress;
    f.form->SetDeviceFactory([&device, path, progress] {
        auto made = std::make_unique<StallingDevice>(path, 600, [progress] {
            QTimer::singleShot(0, progress, [progress] { QTest::keyClick(progress, Qt::Key_Escape); });
        });
        device = made.get();
        return made;
    });
    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(5000)));

    f.form->Button9Click();

    QCOMPARE(std::filesystem::file_size(f.portFile), std::uintmax_t(600));
    QCOMPARE(f.dialogs->messages.back().text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages.back().detail, SentCountLine(600));
    QVERIFY(!f.form->frmProgress->isVisible());
}

void CancelTest::otherActionsWaitWhileASendRuns()
{
    FormFixture f;
    TForm1* form = f.form.get();
    const auto path = f.portFile;
    bool checked = false;
    f.form->SetDeviceFactory([form, path, &checked] {
        return std::make_unique<StallingDevice>(path, 100, [form, &checked] {
            for (QPushButton* button : {form->Button1, form->Button2, form->Button3, form->Button8, form->Button9,
                                        form->Button14})
                QVERIFY(!button->isEnabled());
            QVERIFY(form->IsBusy());
            // Even called directly, a second action does not start.
            QCOMPARE(form->RunAction(quav::InitializePrinter, TForm1::ProgressUse::NoProgress).outcome,
                     quav::ActionResult::Outcome::Refused);
            checked = true;
            QTimer::singleShot(0, form->frmProgress->CancelButton, &QPushButton::click);
        });
    });
    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(3000)));
    f.form->Button9Click();
    QVERIFY(checked);
    QVERIFY(f.form->Button9->isEnabled() && f.form->Button14->isEnabled());
}

void CancelTest::escapeOnTheMainWindowStopsAClearToSendWait()
{
    FormFixture f;
    TForm1* form = f.form.get();
    const auto path = f.portFile;
    f.form->SetDeviceFactory([form, path] {
        auto device = std::make_unique<ClearToSendOffDevice>(path);
        device->onPoll = [form] {
            QTimer::singleShot(0, form, [form] { QTest::keyClick(form, Qt::Key_Escape); });
        };
        return device;
    });
    f.ChoosePort(QStringLiteral("COM1 115200"));
    f.form->Button14Click();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Open port failed"));
    QVERIFY(f.dialogs->messages[0].detail.find("cancelled") != std::string::npos);
    QCOMPARE(f.PortBytes(), std::string());
    QVERIFY(f.dialogs->questions.empty());
}

void CancelTest::timeOutQuestionAnsweredNoEndsTheAction()
{
    FormFixture f;
    const auto path = f.portFile;
    f.form->SetDeviceFactory([path] { return std::make_unique<ClearToSendOffDevice>(path); });
    // Each look at the clock finds a second gone.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    f.form->SetPortClock([now] { return *now += std::chrono::seconds(1); });
    f.dialogs->answerYes = false;
    f.ChoosePort(QStringLiteral("COM3 115200"));

    f.form->Button8Click();

    QCOMPARE(f.dialogs->questions, std::vector<std::string>{"Time-out: Retry again?"});
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("Can't open port"));
    QCOMPARE(f.PortBytes(), std::string());
    QVERIFY(!f.form->IsBusy());
}

void CancelTest::closingDuringASendCancelsItThenCloses()
{
    FormFixture f;
    TForm1* form = f.form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const auto path = f.portFile;
    form->SetDeviceFactory([form, path] {
        return std::make_unique<StallingDevice>(path, 700, [form] { QTimer::singleShot(0, form, &QWidget::close); });
    });
    f.dialogs->files.push_back(f.WriteFile("fw.bin", CountingBytes(4000)));
    const QPointer<TfrmProgress> progress = form->frmProgress;

    form->Button1Click();

    // The window waited for the send to unwind; it closes on the next turn.
    QCOMPARE(f.dialogs->messages.back().text, std::string("Send cancelled"));
    QCOMPARE(f.dialogs->messages.back().detail, SentCountLine(700));
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(!progress);
    QVERIFY(!form->Timer1->isActive());
}

void CancelTest::closingDuringTheCountdownStopsIt()
{
    FormFixture f;
    TForm1* form = f.form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(100)));
    form->Button2Click();
    QVERIFY(form->Timer1->isActive());

    QVERIFY(form->close());
    QVERIFY(!form->Timer1->isActive());
    QVERIFY(!form->frmProgress);
    form->Timer1Timer();  // a tick already queued finds nothing to touch
}

void CancelTest::cancelWithoutASendEndsTheCountdown()
{
    FormFixture f;
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(100)));
    f.form->Button2Click();
    QVERIFY(f.form->frmProgress->isVisible());
    f.form->frmProgress->CancelButton->click();
    QVERIFY(!f.form->Timer1->isActive());
    QVERIFY(!f.form->frmProgress->isVisible());
}

QTEST_MAIN(CancelTest)
#include "cancel_test.moc"
