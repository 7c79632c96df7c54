/*
 * Drives the main window's actions by mouse click or direct call and compares the bytes that reach
 * the port with streams worked out here. A test builds its own MainWindowFixture, queues in its
 * fake dialogs the file the action will be given, runs the action, and then looks at the port
 * file, the status text, the gauge and the recorded messages. The file has to be queued first,
 * since an action that finds none takes the choice as cancelled. The DL firmware action leaves a
 * countdown running, which the tests advance by calling CountdownTick themselves.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui_fixture.h"
#include "port/printer_port.h"

// Every button's action end to end on a file port: what the port received,
// what the status bar and the gauge show, and the messages.
class ActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a private slot as a test. It first calls the slot of the same name ending in
    // _data, which fills a table, and then runs the test once for each row.
    void firmwareDownload_data();
    void firmwareDownload();
    void firmwareDialogAndCancel();
    void dlFirmwareDownloadEndsWithTheRedCountdown();
    void dlFirmwareRefusesLargeFiles();
    void binaryFileDownload_data();
    void binaryFileDownload();
    void binaryFileAfterTheCountdownIsBlue();
    void downloadDuringTheCountdownEndsItFirst();
    void setUpCommands_data();
    void setUpCommands();
    void setUpCommandsLeaveTheCountdownAsItIs_data();
    void setUpCommandsLeaveTheCountdownAsItIs();
    void openFailureMessages_data();
    void openFailureMessages();
    void unreadableFileIsNamed();
    void usbOpenFailureNamesTheSettingAndThePrintersPresent();
    void extraConnectionsFollowTheDesignedOnesAndOpenTheirTarget();
    void lineSettingsErrorIsShownAndTheProgramGoesOn();
};

namespace {

// Computes the Modbus CRC-16 bit by bit and gives it in two forms: the two bytes as they go out on
// the port, low byte first, and through registerOut the number the status text shows. For
// "123456789" the CRC is 0x4B37, so the bytes are 37 4B and the register is 0x374B. With no bytes
// it stays at FFFF, as the empty file row expects.
std::string Crc16Modbus(const std::string& bytes, std::uint16_t* registerOut)
{
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The lowest bit goes first, so the register shifts right and the polynomial is in its
        // reflected form, A001.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    // The register the tool keeps is this value with its bytes exchanged.
    *registerOut = static_cast<std::uint16_t>((crc << 8) | (crc >> 8));
    return std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
}

// The 128 bytes 00 to 7F in rising order, which both firmware streams carry after their CRC.
std::string Trailer()
{
    std::string trailer;
    for (int i = 0; i < 128; ++i)
        trailer += static_cast<char>(i);
    return trailer;
}

std::string FirmwareStream(const std::string& image)
{
    std::uint16_t reg = 0;
    const std::string crc = Crc16Modbus(image, &reg);
    // The length counts the image alone, without CRC and trailer: nine bytes give "D0,9".
    return std::string(20, '\r') + "~O\r\nKORVA_FW_MARK_STRING,\r\nD0," + std::to_string(image.size()) + "\r\n" +
           std::string(2, '\r') + image + crc + Trailer();
}

}  // namespace

void ActionsTest::firmwareDownload_data()
{
    QTest::addColumn<QByteArray>("image");
    // An empty status tells the test to work the text out from the image; rows with a known CRC
    // spell it.
    QTest::addColumn<QString>("status");
    // Every status text after the "0 Bytes" the data starts from, the last one aside.
    QTest::addColumn<QStringList>("counts");
    // The counts follow min(sent + 1, size): nine single bytes show 2, 3 and so on up to 9, and
    // the last shows 9 again because of the cap.
    QTest::newRow("check string") << QByteArray("123456789") << "9 Bytes  CRC=374B"
                                  << QStringList{"2 Bytes", "3 Bytes", "4 Bytes", "5 Bytes", "6 Bytes",
                                                 "7 Bytes", "8 Bytes", "9 Bytes", "9 Bytes"};
    QTest::newRow("one package") << QByteArray::fromStdString(CountingBytes(512)) << QString()
                                 << QStringList{"512 Bytes"};
    // Packages of 512 show 513 and 1025, one ahead of the bytes sent; the three bytes left over
    // count singly as 1026, 1027 and a capped 1027.
    QTest::newRow("two packages and three")
        << QByteArray::fromStdString(CountingBytes(2 * 512 + 3)) << QString()
        << QStringList{"513 Bytes", "1025 Bytes", "1026 Bytes", "1027 Bytes", "1027 Bytes"};
    // Its own count, not the last download's.
    QTest::newRow("empty file") << QByteArray() << "0 Bytes  CRC=FFFF" << QStringList{};
}

void ActionsTest::firmwareDownload()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, status);
    QFETCH(QStringList, counts);
    MainWindowFixture f;
    const std::string bytes = image.toStdString();
    f.dialogs->files.push_back(f.WriteFile("fw.bin", bytes));
    QStringList shown;
    // Connected after the fixture is built, so that texts set while the window starts up stay out
    // of the list.
    QObject::connect(f.form.get(), &MainWindow::statusTextChanged, [&shown](const QString& text) { shown << text; });

    QTest::mouseClick(f.form->firmwareButton, Qt::LeftButton);

    QCOMPARE(f.PortBytes(), FirmwareStream(bytes));
    std::uint16_t reg = 0;
    Crc16Modbus(bytes, &reg);
    if (status.isEmpty())
        status = QStringLiteral("%1 Bytes  CRC=%2").arg(bytes.size()).arg(QString::number(reg, 16).toUpper());
    QCOMPARE(f.form->StatusText(), status);
    // The whole sequence is compared, so one text too many or out of order fails. The empty file
    // gives "0 Bytes" and then "0 Bytes  CRC=FFFF".
    QCOMPARE(shown, QStringList{"0 Bytes"} + counts + QStringList{status});
    QVERIFY(f.dialogs->messages.empty());
    QVERIFY(!f.form->progressWindow->isVisible());
    const quav::Gauge& gauge = f.form->progressWindow->gaugeWidget->gauge();
    QCOMPARE(gauge.ForeColor(), quav::GaugeColor::Blue);
    if (!bytes.empty()) {
        QCOMPARE(gauge.MaxValue(), int(bytes.size()));
        QCOMPARE(gauge.Progress(), int(bytes.size()));
        QCOMPARE(f.form->State().byteCountText, std::to_string(bytes.size()) + " Bytes");
    }
    QVERIFY(f.form->firmwareButton->isEnabled() && !f.form->IsBusy());
}

void ActionsTest::firmwareDialogAndCancel()
{
    MainWindowFixture f;
    QTest::mouseClick(f.form->firmwareButton, Qt::LeftButton);  // the dialog is cancelled
    QCOMPARE(f.dialogs->requests.size(), size_t(1));
    QCOMPARE(f.dialogs->requests[0].filter, std::string("*.bin (binary file)|*.bin|*.* |*.*"));
    QVERIFY(f.dialogs->requests[0].startInProgramFolder);
    // Cancelling ends the action before the port is touched, so not even an empty port file is
    // left.
    QVERIFY(!std::filesystem::exists(f.portFile));
    QVERIFY(f.dialogs->messages.empty());
    QVERIFY(!f.form->progressWindow->isVisible());
}

void ActionsTest::dlFirmwareDownloadEndsWithTheRedCountdown()
{
    MainWindowFixture f;
    const std::string image = CountingBytes(1000);
    f.dialogs->files.push_back(f.WriteFile("dl.bin", image));

    f.form->DownloadDlFirmware();

    std::uint16_t reg = 0;
    const std::string crc = Crc16Modbus(image, &reg);
    // Unlike the firmware stream, this one opens with 25 carriage returns, names the size inside
    // the command and has a single carriage return before the image. CRC and trailer are built the
    // same way.
    QCOMPARE(f.PortBytes(),
             std::string(25, '\r') + "\r\n~~INTERNALCOMMANDU,UPDATADLMODE,1000\r" + image + crc + Trailer());
    QCOMPARE(f.form->StatusText(), QStringLiteral("1000 Bytes"));
    QCOMPARE(f.dialogs->requests.back().filter, std::string("*.* |*.*|"));
    QVERIFY(f.dialogs->requests.back().startInProgramFolder);

    // The countdown: red, 0 of 5, one step a tick, hidden at the fifth.
    ProgressWindow& progress = *f.form->progressWindow;
    const quav::Gauge& gauge = progress.gaugeWidget->gauge();
    QVERIFY(f.form->countdownTimer->isActive());
    QCOMPARE(f.form->countdownTimer->interval(), 1000);
    QVERIFY(progress.isVisible());
    QCOMPARE(gauge.ForeColor(), quav::GaugeColor::Red);
    QCOMPARE(gauge.MaxValue(), 5);
    QCOMPARE(gauge.Progress(), 0);
    // The download is done: the button only closes the countdown.
    QCOMPARE(progress.cancelButton->text(), QStringLiteral("Close"));
    // Calling the tick directly saves the seconds the timer would take. A step is a fifth of the
    // gauge, so the third tick reads 60 percent.
    for (int tick = 1; tick <= 4; ++tick) {
        f.form->CountdownTick();
        QCOMPARE(gauge.Percent(), tick * 20);
        QVERIFY(progress.isVisible());
        QVERIFY(f.form->countdownTimer->isActive());
    }
    // The fifth tick fills the gauge, hides the window and stops the timer, all in the same call.
    f.form->CountdownTick();
    QCOMPARE(gauge.Progress(), 5);
    QVERIFY(!progress.isVisible());
    QVERIFY(!f.form->countdownTimer->isActive());
}

void ActionsTest::dlFirmwareRefusesLargeFiles()
{
    MainWindowFixture f;
    // 131073 is 128 * 1024 + 1, one byte over the size named in the message.
    f.dialogs->files.push_back(f.WriteFile("big.bin", std::string(131073, 'x')));
    f.form->DownloadDlFirmware();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(f.dialogs->messages[0].text, std::string("DL MODE SHOW LESS THEN 128KByte"));
    QVERIFY(!std::filesystem::exists(f.portFile));
    QVERIFY(!f.form->countdownTimer->isActive());
}

void ActionsTest::binaryFileDownload_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("firstCounts");
    // Packages here are 1024 bytes: the texts show 1025 and 2049, one ahead of the bytes sent, and
    // then the first of the 452 bytes left over as 2050.
    QTest::newRow("2500 bytes") << 2500 << QStringList{"1025 Bytes", "2049 Bytes", "2050 Bytes"};
    QTest::newRow("exactly one package") << 1024 << QStringList{"1024 Bytes"};
    QTest::newRow("under one package") << 100 << QStringList{"2 Bytes", "3 Bytes"};
}

void ActionsTest::binaryFileDownload()
{
    QFETCH(int, size);
    QFETCH(QStringList, firstCounts);
    MainWindowFixture f;
    const std::string image = CountingBytes(size);
    f.dialogs->files.push_back(f.WriteFile("any.dat", image));
    QStringList counts;
    QObject::connect(f.form.get(), &MainWindow::statusTextChanged, [&counts](const QString& text) { counts << text; });
    // Runs while the box is up, in the middle of the download, so it sees the port as it is at
    // that moment. A QCOMPARE that fails in here returns from the lambda alone, but the test is
    // still marked as failed.
    f.dialogs->onMessage = [&f](const FakeDialogs::Shown& shown) {
        // The "ok" box comes after the port opened and before any byte.
        QCOMPARE(shown.text, std::string("ok"));
        QCOMPARE(f.PortBytes(), std::string());
    };

    f.form->DownloadBinaryFile();

    // The file goes out as it is, with no header, CRC or trailer.
    QCOMPARE(f.PortBytes(), image);
    QVERIFY(f.dialogs->requests.back().startInProgramFolder);
    // One more than firstCounts takes in the leading "0 Bytes"; for 2500 bytes that is the first
    // four texts. Of the rest, the last one is checked.
    QCOMPARE(counts.mid(0, firstCounts.size() + 1), QStringList{"0 Bytes"} + firstCounts);
    QCOMPARE(counts.last(), QStringLiteral("%1 Bytes").arg(size));
    QCOMPARE(f.form->StatusText(), counts.last());
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QVERIFY(!f.form->progressWindow->isVisible());
}

void ActionsTest::binaryFileAfterTheCountdownIsBlue()
{
    MainWindowFixture f;
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(10)));
    f.form->DownloadDlFirmware();
    for (int tick = 0; tick < 5; ++tick)
        f.form->CountdownTick();
    QVERIFY(!f.form->countdownTimer->isActive());

    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(300)));
    f.form->DownloadBinaryFile();
    // Its own colour, not the countdown's.
    const quav::Gauge& gauge = f.form->progressWindow->gaugeWidget->gauge();
    QCOMPARE(gauge.ForeColor(), quav::GaugeColor::Blue);
    QCOMPARE(f.form->StatusText(), QStringLiteral("300 Bytes"));
}

void ActionsTest::downloadDuringTheCountdownEndsItFirst()
{
    MainWindowFixture f;
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(10)));
    f.form->DownloadDlFirmware();
    f.form->CountdownTick();
    QVERIFY(f.form->countdownTimer->isActive());

    // Ticks may not move this send's gauge nor hide its window.
    const std::string image = CountingBytes(3000);
    f.dialogs->files.push_back(f.WriteFile("any.dat", image));
    bool windowUpDuringSend = true;
    // The countdown must already be stopped when the box comes up. The zero timer does not run
    // here but when events are next handled, so it looks at the window at a later point than this
    // check.
    f.dialogs->onMessage = [&f, &windowUpDuringSend](const FakeDialogs::Shown&) {
        QVERIFY(!f.form->countdownTimer->isActive());
        QTimer::singleShot(0, [&] { windowUpDuringSend = windowUpDuringSend && f.form->progressWindow->isVisible(); });
    };
    f.form->DownloadBinaryFile();

    QVERIFY(!f.form->countdownTimer->isActive());
    QVERIFY(windowUpDuringSend);
    // Equal to the new image alone: opening the port again replaced what the DL download had
    // written.
    QCOMPARE(f.PortBytes(), image);
    QCOMPARE(f.form->StatusText(), QStringLiteral("3000 Bytes"));
    QVERIFY(!f.form->progressWindow->isVisible());
}

void ActionsTest::setUpCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Initializing the Printer") << "initializeButton" << QByteArray("^default\r\n");
    QTest::newRow("Change Mode") << "changeModeButton" << QByteArray("~~INTERNALCOMMANDCA\r\n");
}

void ActionsTest::setUpCommands()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, bytes);
    MainWindowFixture f;
    f.form->SetStatusText(QStringLiteral("before"));
    auto* target = f.form->findChild<QPushButton*>(button);
    f.form->Model().TypeOnFirmwareButton("fentowlarby");
    // The second click must find the port file holding one command and not two, which shows that
    // the port is opened afresh for it.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(f.PortBytes(), bytes.toStdString());
    }
    QCOMPARE(f.form->StatusText(), QStringLiteral("before"));
    QVERIFY(f.dialogs->messages.empty());
    QVERIFY(!f.form->progressWindow->isVisible());
}

void ActionsTest::setUpCommandsLeaveTheCountdownAsItIs_data()
{
    setUpCommands_data();
}

void ActionsTest::setUpCommandsLeaveTheCountdownAsItIs()
{
    QFETCH(QString, button);
    MainWindowFixture f;
    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(10)));
    f.form->DownloadDlFirmware();
    f.form->CountdownTick();
    auto* target = f.form->findChild<QPushButton*>(button);
    f.form->Model().TypeOnFirmwareButton("fentowlarby");
    QTest::mouseClick(target, Qt::LeftButton);

    QVERIFY(f.form->progressWindow->isVisible());
    QVERIFY(f.form->countdownTimer->isActive());
    // Still the one step made before the click: the command neither advanced nor reset the
    // countdown. The four ticks left then end it as usual.
    QCOMPARE(f.form->progressWindow->gaugeWidget->gauge().Progress(), 1);
    for (int tick = 2; tick <= 5; ++tick)
        f.form->CountdownTick();
    QVERIFY(!f.form->progressWindow->isVisible());
    QVERIFY(!f.form->countdownTimer->isActive());
}

void ActionsTest::openFailureMessages_data()
{
    // Unlike the set-up rows, which name button objects, this column holds method names.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("Initializing the Printer") << "InitializePrinter"
                                              << "Open port failed";
    QTest::newRow("Change Mode") << "ChangeMode"
                                 << "Can't open port";
    QTest::newRow("Download Firmware") << "DownloadFirmware"
                                       << "Open port failed";
    QTest::newRow("Download DL Firmware") << "DownloadDlFirmware"
                                          << "Can't open port";
    QTest::newRow("Download Binary File") << "DownloadBinaryFile"
                                          << "Open port failed";
}

void ActionsTest::openFailureMessages()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    MainWindowFixture f;
    f.form->portList->setCurrentIndex(-1);  // no port chosen
    // The three downloads need a file to get as far as opening the port; the two set-up commands
    // have no use for it.
    f.dialogs->files.push_back(f.WriteFile("f.bin", "abc"));
    // In the same thread a call by name is direct, so the message is already recorded on the next
    // line. An unknown name would leave no message and fail there.
    QMetaObject::invokeMethod(f.form.get(), button.toLatin1().constData());
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(QString::fromStdString(f.dialogs->messages[0].text), message);
    QVERIFY(!f.dialogs->messages[0].detail.empty());
    QVERIFY(!std::filesystem::exists(f.portFile));
    QVERIFY(!f.form->progressWindow->isVisible());
}

void ActionsTest::usbOpenFailureNamesTheSettingAndThePrintersPresent()
{
    MainWindowFixture f;
    // Finds nothing, whatever is plugged into the machine that runs the test.
    f.form->SetUsbFinder([] { return quav::FoundUsbPrinter{}; });
    f.ChoosePort(QStringLiteral("USB"));
    f.form->InitializePrinter();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QCOMPARE(QString::fromStdString(f.dialogs->messages[0].text), QStringLiteral("Open port failed"));
    const std::string& detail = f.dialogs->messages[0].detail;
    for (const char* part : {"no USB printer was found", "placeholder", "usb_vendor_id", "QUAV_USB_VENDOR_ID=XXXX"})
        QVERIFY2(detail.find(part) != std::string::npos, detail.c_str());
    QVERIFY2(detail.find("--usb-vendor") == std::string::npos, detail.c_str());
}

void ActionsTest::extraConnectionsFollowTheDesignedOnesAndOpenTheirTarget()
{
    // A serial adapter, as a terminal whose other end the test reads.
    const int adapter = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The other end cannot be opened until grantpt and unlockpt have both succeeded.
    QVERIFY(adapter >= 0 && ::grantpt(adapter) == 0 && ::unlockpt(adapter) == 0);
    const std::string node = ::ptsname(adapter);

    MainWindowFixture f;
    f.form->OfferConnections({{"ttyUSB7 115200", node}, {"ttyACM0 115200", "/nonexistent/ttyACM0"}});
    QCOMPARE(f.form->portList->count(), 12);
    // Index 9 is the last designed entry, so the two offered ones take 10 and 11 and make twelve.
    QCOMPARE(f.form->portList->itemText(9), QStringLiteral("COM8 115200"));
    QCOMPARE(f.form->portList->currentText(), QStringLiteral("LPT1"));  // the choice stays

    f.ChoosePort(QStringLiteral("ttyUSB7 115200"));
    QCOMPARE(f.form->GetPortIndex(), 10);
    f.form->InitializePrinter();
    char received[64] = {};
    // The adapter is non-blocking, so with nothing sent this fails on an empty string instead of
    // hanging. The exact \r\n also shows that the terminal did not expand the newline, which would
    // give \r\r\n.
    const ssize_t count = ::read(adapter, received, sizeof received);
    QCOMPARE(std::string(received, count > 0 ? static_cast<std::size_t>(count) : 0), std::string("^default\r\n"));
    ::close(adapter);

    f.dialogs->messages.clear();
    f.ChoosePort(QStringLiteral("ttyACM0 115200"));
    QCOMPARE(f.form->GetPortIndex(), 11);
    f.form->InitializePrinter();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    // Named as listed and by its node, never by a port index's name.
    const std::string& detail = f.dialogs->messages[0].detail;
    QVERIFY2(detail.find("/nonexistent/ttyACM0") != std::string::npos, detail.c_str());
    QVERIFY2(detail.find("COM11") == std::string::npos, detail.c_str());
}

void ActionsTest::unreadableFileIsNamed()
{
    MainWindowFixture f;
    const auto missing = std::filesystem::path(f.dir.path().toStdString()) / "missing.bin";
    f.dialogs->files.push_back(missing);
    f.form->DownloadFirmware();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QVERIFY(f.dialogs->messages[0].text.find("missing.bin") != std::string::npos);
    QCOMPARE(f.PortBytes(), std::string());
}

void ActionsTest::lineSettingsErrorIsShownAndTheProgramGoesOn()
{
    // A serial device that refuses its line settings: a file has none.
    MainWindowFixture f;
    f.ChoosePort(QStringLiteral("COM2 115200"));
    f.dialogs->files.push_back(f.WriteFile("fw.bin", "abc"));
    f.form->DownloadFirmware();
    QCOMPARE(f.dialogs->messages.size(), size_t(1));
    QVERIFY(f.dialogs->messages[0].text.find("Set port state fault") != std::string::npos);
    // An error part way through must still give up the busy state and enable the button again.
    QVERIFY(!f.form->IsBusy());
    QVERIFY(f.form->firmwareButton->isEnabled());

    f.ChoosePort(QStringLiteral("LPT1"));
    f.form->InitializePrinter();
    QCOMPARE(f.PortBytes(), std::string("^default\r\n"));
}

// Supplies a main with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ActionsTest)
#include "actions_test.moc"
