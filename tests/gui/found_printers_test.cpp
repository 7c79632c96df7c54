/*
 * Runs the main window through a network printer browse whose answer the tests control. The window
 * calls the faked system, and that call loops until a test sets release or the window tells it to
 * stop. The tests check how results join the port list, send to a found printer over a local TCP
 * server, and close the window while a browse is still waiting.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <thread>

#include "gui_fixture.h"

namespace {

// A system whose browse finds two printers on a loopback address, once the
// test lets it end (or the window stops it).
struct TwoPrintersOnLoopback {
    std::uint16_t port = 0;
    // The test and the running browse share both flags, hence atomic: the test sets release, the
    // browse sets stopped.
    std::atomic<bool> release{false};
    std::atomic<bool> stopped{false};

    quav::SystemDevices System()
    {
        quav::SystemDevices system;
        // The lambda keeps a pointer to this struct, so the struct must outlive the browse.
        system.browsePrinters = [this](std::chrono::milliseconds, const std::function<bool()>& keepGoing,
                                       const auto&) {
            quav::BrowseResult result;
            while (!release) {
                if (!keepGoing()) {
                    stopped = true;
                    return result;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // A dot, a space, a backslash and a two-byte UTF-8 letter: a step that escapes or
            // re-encodes names would break the comparisons below.
            for (const char* name : {"Office 2.OG", "Lab \\ M\xC3\xBCller"})
                result.printers.push_back({name, "printer.local", {"127.0.0.1"}, port, {}});
            return result;
        };
        return system;
    }
};

}  // namespace

class FoundPrintersTest : public QObject {
    Q_OBJECT
private slots:
    void areDrawnAtTheEndWhileTheFieldStaysAsTyped();
    void aFoundPrinterTakesTheSendOnTheNormalPath();
    void closingMidBrowseNeitherHangsNorDrawsIntoTheGoneWindow();
};

void FoundPrintersTest::areDrawnAtTheEndWhileTheFieldStaysAsTyped()
{
    MainWindowFixture f;
    TwoPrintersOnLoopback network;
    f.form->UseConnections(quav::ConnectionCatalog(MainWindowFixture::DefaultSettings(), network.System()));
    f.ChoosePort(QStringLiteral("COM3 115200"));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));

    f.form->BrowseNetworkPrinters();
    QVERIFY(f.form->browseNote->isVisible());
    QCOMPARE(f.form->browseNote->text(), QStringLiteral("Looking for network printers\u2026"));
    // The user is typing meanwhile: the field is theirs.
    f.form->portList->setEditText(QStringLiteral("COM"));
    network.release = true;
    QTRY_VERIFY(!f.form->Browsing());

    // Twelve rows with the found printers at 10 and 11 mean they were appended after ten others.
    QCOMPARE(f.form->portList->count(), 12);
    QCOMPARE(f.form->portList->itemText(10), QStringLiteral("Office 2.OG"));
    QCOMPARE(f.form->portList->itemText(11), QString::fromUtf8("Lab \\ M\xC3\xBCller"));
    QCOMPARE(f.form->portList->currentText(), QStringLiteral("COM"));
    // setEditText changes the text but not the current row, so the earlier row must still be
    // current after the list has grown.
    QCOMPARE(f.form->portList->currentIndex(), 4);
    QVERIFY(!f.form->browseNote->isVisible());
    // The note never covers the designed controls.
    QVERIFY(!f.form->browseNote->geometry().intersects(f.form->fontLetterList->geometry()));
    QVERIFY(!f.form->browseNote->geometry().intersects(f.form->changeModeButton->geometry()));
}

void FoundPrintersTest::aFoundPrinterTakesTheSendOnTheNormalPath()
{
    QTcpServer printer;
    QVERIFY(printer.listen(QHostAddress::LocalHost));
    MainWindowFixture f;
    TwoPrintersOnLoopback network;
    // Set before the browse, which copies it into each result.
    network.port = printer.serverPort();
    network.release = true;
    f.form->UseConnections(quav::ConnectionCatalog(MainWindowFixture::DefaultSettings(), network.System()));
    f.form->show();
    f.form->BrowseNetworkPrinters();
    QTRY_VERIFY(!f.form->Browsing());

    f.ChoosePort(QString::fromUtf8("Lab \\ M\xC3\xBCller"));
    QCOMPARE(f.form->Model().ChosenPort().name, std::string("dnssd:Lab \\ M\xC3\xBCller"));
    f.form->InitializePrinter();
    for (const FakeDialogs::Shown& shown : f.dialogs->messages)
        QFAIL((shown.text + " | " + shown.detail).c_str());

    // The send let events through, so the server may have taken the connection already.
    QVERIFY(printer.hasPendingConnections() || printer.waitForNewConnection(20000));
    QTcpSocket* took = printer.nextPendingConnection();
    QByteArray bytes = took->readAll();
    // TCP may deliver the bytes in pieces, so keep reading until the sender disconnects or 20
    // seconds pass without data.
    while (took->state() == QAbstractSocket::ConnectedState && took->waitForReadyRead(20000))
        bytes += took->readAll();
    QCOMPARE(bytes, QByteArray("^default\r\n"));
}

void FoundPrintersTest::closingMidBrowseNeitherHangsNorDrawsIntoTheGoneWindow()
{
    // Declared outside the block so that it outlives the window. release stays false, so the loop
    // can end only when keepGoing returns false.
    TwoPrintersOnLoopback network;
    {
        MainWindowFixture f;
        f.form->UseConnections(quav::ConnectionCatalog(MainWindowFixture::DefaultSettings(), network.System()));
        f.form->show();
        f.form->BrowseNetworkPrinters();
        f.form->close();
    }
    // There is no wait here: the browse must have noticed the stop by the time the window is
    // destroyed.
    QVERIFY(network.stopped);
    QTest::qWait(50);  // anything still posted finds no window
}

QTEST_MAIN(FoundPrintersTest)
#include "found_printers_test.moc"
