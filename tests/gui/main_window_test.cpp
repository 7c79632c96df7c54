/*
 * Checks the main window from outside: its starting state, control positions, tab order, port
 * choice, typed code words and keyboard focus. Each test builds a fresh MainWindowFixture, so
 * windows, temporary files and recorded dialogs are not shared between tests. Tests that depend on
 * visibility or focus first show the window and wait until it is active, because the application
 * has no focus widget before that. Keys and clicks are sent as events to the real buttons, and the
 * results are read from the widgets and from FakeDialogs.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "window/app_title.h"
#include "gui_fixture.h"

// Qt Test finds the tests as private slots, and a slot with a _data partner runs once for each of
// that partner's rows.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsAsDesigned();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void tabOrderStartsAtDownloadFirmware();
    void portIndexFollowsTheList_data();
    void portIndexFollowsTheList();
    void codeWordsRevealButtons_data();
    void codeWordsRevealButtons();
    void codeWordsComeFromSettings();
    void focusReturnsToDownloadFirmwareAfterASend();
    void focusIsShownFromTheStart();
};

void MainWindowTest::startsAsDesigned()
{
    // AsStarted matters here: by default the fixture selects LPT1, and the check for "USB" below
    // would fail.
    MainWindowFixture f(MainWindowFixture::DefaultSettings(), MainWindowFixture::PortList::AsStarted);
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.windowTitle(), QString::fromUtf8(quav::window::kAppTitle));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString::fromUtf8(quav::window::kAppTitle));
    // frameGeometry() includes the title bar and borders, unlike the height() compared in
    // codeWordsRevealButtons.
    QCOMPARE(form.frameGeometry().size(), QSize(400, 260));

    QVERIFY(form.firmwareButton->isVisible() && form.fontButton->isVisible() && form.initializeButton->isVisible());
    // These three stay hidden until a code word is typed; see codeWordsRevealButtons.
    QVERIFY(!form.dlFirmwareButton->isVisible() && !form.binaryButton->isVisible() &&
            !form.changeModeButton->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.firmwareButton);

    QCOMPARE(form.portList->count(), 10);
    QVERIFY(form.portList->isEditable());
    QCOMPARE(form.portList->currentText(), QStringLiteral("USB"));
    // Ten entries: USB at 0, LPT1 at 1, then COM1 to COM8 at 2 to 9.
    QCOMPARE(form.portList->itemText(9), QStringLiteral("COM8 115200"));
    QCOMPARE(form.fontLetterList->count(), 26);
    QCOMPARE(form.fontLetterList->currentText(), QStringLiteral("TA"));
    QCOMPARE(form.fontLetterList->itemText(25), QStringLiteral("TZ"));
    QVERIFY(!form.packageSizeList->isVisible());
    // The list is filled and has a selection even though it is not shown.
    QCOMPARE(form.packageSizeList->count(), 9);
    QCOMPARE(form.packageSizeList->currentText(), QStringLiteral("512"));

    QVERIFY(!form.countdownTimer->isActive());
    QCOMPARE(form.countdownTimer->interval(), 2000);
    QCOMPARE(form.StatusText(), QString());
    QCOMPARE(form.statusBarWidget->height(), 20);

    // The progress window exists from the start and is merely hidden, so its gauge can be examined
    // before a send.
    QVERIFY(form.progressWindow);
    QVERIFY(!form.progressWindow->isVisible());
    QVERIFY(form.progressWindow->windowFlags() & Qt::FramelessWindowHint);
    const quav::Gauge& gauge = form.progressWindow->gaugeWidget->gauge();
    QCOMPARE(gauge.MinValue(), 0);
    QCOMPARE(gauge.MaxValue(), 100);
    QCOMPARE(gauge.Progress(), 0);
    QCOMPARE(gauge.ForeColor(), quav::GaugeColor::Blue);
    QCOMPARE(form.progressWindow->panel->size(), QSize(670, 75));
    // The same size that drawsTheBarAndItsPercentage in gauge_test.cpp draws at; its pixel
    // positions assume it.
    QCOMPARE(form.progressWindow->gaugeWidget->size(), QSize(662, 67));
}

void MainWindowTest::controlsSitWhereDesigned_data()
{
    // The name is looked up with findChild, so it must equal the control's objectName, not just
    // the member's name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("bold");
    QTest::newRow("firmwareButton") << "firmwareButton" << QRect(0, 11, 177, 33) << true;
    QTest::newRow("fontButton") << "fontButton" << QRect(0, 54, 177, 33) << true;
    QTest::newRow("initializeButton") << "initializeButton" << QRect(0, 96, 177, 33) << true;
    QTest::newRow("dlFirmwareButton") << "dlFirmwareButton" << QRect(0, 136, 176, 32) << true;
    QTest::newRow("binaryButton") << "binaryButton" << QRect(0, 170, 176, 33) << true;
    QTest::newRow("changeModeButton") << "changeModeButton" << QRect(182, 143, 118, 33) << true;
    QTest::newRow("portList") << "portList" << QRect(181, 24, 119, 21) << false;
    QTest::newRow("fontLetterList") << "fontLetterList" << QRect(182, 67, 118, 21) << false;
}

void MainWindowTest::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, bold);
    MainWindowFixture f;
    auto* control = f.form->findChild<QWidget*>(name);
    QVERIFY(control);
    // geometry() is relative to the control's parent, so a shifted container would pass here and
    // be caught only by the mapTo() check below.
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().bold(), bold);
    // The window's client area starts at the controls' origin.
    QCOMPARE(control->mapTo(f.form.get(), QPoint(0, 0)), geometry.topLeft());
}

void MainWindowTest::tabOrderStartsAtDownloadFirmware()
{
    MainWindowFixture f;
    MainWindow& form = *f.form;
    for (QWidget* hidden : {static_cast<QWidget*>(form.dlFirmwareButton), static_cast<QWidget*>(form.changeModeButton),
                            static_cast<QWidget*>(form.binaryButton)})
        hidden->show();
    // The order is not simply top to bottom: the hidden firmware button comes second, and
    // "Initialize" comes last although it sits above two of the others.
    const QList<QWidget*> expected{form.firmwareButton, form.dlFirmwareButton, form.fontButton,
                                   form.portList,       form.fontLetterList,   form.changeModeButton,
                                   form.binaryButton,   form.initializeButton};
    // Seven neighbouring pairs are compared. The focus chain is a ring, and where it leads after
    // the last control is left open.
    for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        // An editable list's line edit follows the list itself.
        while (next->parentWidget() == expected[i])
            next = next->nextInFocusChain();
        QCOMPARE(next, expected[i + 1]);
    }
}

void MainWindowTest::portIndexFollowsTheList_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("portIndex");
    // The port index is not the list row: USB is 300, and from LPT1 on it is the row less one, so
    // COM3 in row 4 gives 3. A choice that matches no entry gives -1.
    QTest::newRow("USB") << 0 << QString() << 300;
    QTest::newRow("LPT1") << 1 << QString() << 0;
    QTest::newRow("COM1") << 2 << QString() << 1;
    QTest::newRow("COM3") << 4 << QString() << 3;
    QTest::newRow("COM8") << 9 << QString() << 8;
    QTest::newRow("none selected") << -1 << QString() << -1;
    // Row 0 is selected first, so a result of 300 would mean that the typed text had been ignored.
    QTest::newRow("typed text naming no entry") << 0 << "COM9 115200" << -1;
    QTest::newRow("typed text naming an entry") << 0 << "COM2 115200" << 2;
}

void MainWindowTest::portIndexFollowsTheList()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(int, portIndex);
    MainWindowFixture f;
    // Replaces the LPT1 that the fixture selected; -1 leaves nothing selected.
    f.form->portList->setCurrentIndex(item);
    // setEditText() changes the text but not the current row, so "COM2 115200" typed over USB
    // gives 2 only if the text decides.
    if (!typed.isEmpty())
        f.form->portList->setEditText(typed);
    QCOMPARE(f.form->GetPortIndex(), portIndex);
}

void MainWindowTest::codeWordsRevealButtons_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focusElsewhere");
    QTest::addColumn<bool>("dlShown");
    QTest::addColumn<bool>("binaryShown");
    QTest::addColumn<bool>("changeModeShown");
    QTest::newRow("nothing") << "" << false << false << false << false;
    QTest::newRow("pivrus") << "pivrus" << false << true << false << false;
    QTest::newRow("tusk") << "tusk" << false << false << true << false;
    QTest::newRow("fentowlarby") << "fentowlarby" << false << false << false << true;
    // The second word works with nothing between the two, so a recognised word must not stay in
    // the buffer. Showing one of these two buttons hides the other.
    QTest::newRow("pivrus then tusk swaps") << "pivrustusk" << false << false << true << false;
    QTest::newRow("tusk then pivrus swaps") << "tuskpivrus" << false << true << false << false;
    // The third button is independent of that swap: it stays while "pivrus" replaces the button
    // that "tusk" revealed.
    QTest::newRow("all three") << "fentowlarbytuskpivrus" << false << true << false << true;
    // The whole buffer has to equal the word; ending with it is not enough.
    QTest::newRow("one character before") << "xpivrus" << false << false << false << false;
    // If backspace deleted the "x", the buffer would read "pivrus" and match. It is stored as a
    // character instead.
    QTest::newRow("backspace is a character") << "pivrux\bs" << false << false << false << false;
    QTest::newRow("wrong case") << "Pivrus" << false << false << false << false;
    // The 21st character empties the buffer, so the word after it works.
    QTest::newRow("21st character resets")
        << QString(21, QLatin1Char('x')) + "pivrus" << false << true << false << false;
    // Here the "p" is the 21st character and is lost with the reset, which leaves "ivrus".
    QTest::newRow("20 characters do not")
        << QString(20, QLatin1Char('x')) + "pivrus" << false << false << false << false;
    QTest::newRow("another control focused") << "pivrus" << true << false << false << false;
}

void MainWindowTest::codeWordsRevealButtons()
{
    QFETCH(QString, typed);
    QFETCH(bool, focusElsewhere);
    QFETCH(bool, dlShown);
    QFETCH(bool, binaryShown);
    QFETCH(bool, changeModeShown);
    MainWindowFixture f;
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Taken once the window is active, as the height to expect when no button is revealed.
    const int heightBefore = form.height();

    if (focusElsewhere) {
        form.fontLetterList->setFocus();
        // The keys are sent straight to the button although the list has the focus, so this shows
        // that the focus itself is checked, not just where the key arrives.
        QTest::keyClicks(form.firmwareButton, typed);
    } else {
        f.TypeOnFirmwareButton(typed);
    }

    QCOMPARE(form.dlFirmwareButton->isVisible(), dlShown);
    QCOMPARE(form.binaryButton->isVisible(), binaryShown);
    QCOMPARE(form.changeModeButton->isVisible(), changeModeShown);
    const bool revealed = dlShown || binaryShown || changeModeShown;
    // The height becomes 240 whichever button is revealed, and a second word does not add to it.
    QCOMPARE(form.height(), revealed ? 240 : heightBefore);
    // The key still reaches the button: nothing here opened a dialog.
    QVERIFY(f.dialogs->requests.empty());
}

void MainWindowTest::codeWordsComeFromSettings()
{
    quav::Settings settings = MainWindowFixture::DefaultSettings();
    // Mixed case and a space show that the configured word is compared exactly as written.
    settings.codeWords.binaryFile = "Open Sesame";
    MainWindowFixture f(settings);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    // The default word no longer matches, so its 4 characters stay in the buffer. The 17 dashes
    // typed later bring the count to 21 and empty it, and the new word then starts clean.
    f.TypeOnFirmwareButton(QStringLiteral("tusk"));
    QVERIFY(!f.form->binaryButton->isVisible());
    // A space clicks the button as well; its file dialog is answered "cancel".
    f.TypeOnFirmwareButton(QString(21 - 4, QLatin1Char('-')) + QStringLiteral("Open Sesame"));
    QVERIFY(f.form->binaryButton->isVisible());
}

void MainWindowTest::focusReturnsToDownloadFirmwareAfterASend()
{
    MainWindowFixture f;
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Queued before the click, since an empty queue answers the file dialog with "cancel".
    f.dialogs->files.push_back(f.WriteFile("fw.bin", CountingBytes(700)));
    QTest::mouseClick(form.firmwareButton, Qt::LeftButton);
    // The status is read without waiting, so the send has to finish within the click. Only the
    // first 10 characters, "700 Bytes ", are compared; what follows them is left open.
    QCOMPARE(form.StatusText().left(10), QStringLiteral("700 Bytes "));

    // The buttons were disabled during the send; the code words still work.
    QTRY_COMPARE(QApplication::focusWidget(), form.firmwareButton);
    QTest::keyClicks(form.firmwareButton, QStringLiteral("tusk"));
    QVERIFY(form.binaryButton->isVisible());
}

// Typing goes to "Download Firmware" from the start, and its focus ring
// says so before the keyboard has moved anything.
void MainWindowTest::focusIsShownFromTheStart()
{
    MainWindowFixture f(MainWindowFixture::DefaultSettings(), MainWindowFixture::PortList::AsStarted);
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The first picture must be taken with the focus on the button, or both pictures would show it
    // unfocused.
    QTRY_COMPARE(QApplication::focusWidget(), form.firmwareButton);
    const QImage focused = form.firmwareButton->grab().toImage();
    // Moves the focus without a key press; the same button is then drawn again, so that the focus
    // is what differs between the two pictures.
    form.initializeButton->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = form.firmwareButton->grab().toImage();
    QVERIFY2(focused != unfocused, "nothing shows where the keyboard is");
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
