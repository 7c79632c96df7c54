#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

#include "font_dialog.h"
#include "gui_fixture.h"
#include "qt_dialogs.h"
#include "window/app_title.h"

// The windows on a real X display, run by run-on-display.sh alone and under
// openbox: what the window manager makes of their sizes, and a printer that
// takes nothing.
class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowTakesItsOuterSize();
    void fontDialogTakesItsOuterSize();
    void stalledPrinterIsShownAndCancelled_data();
    void stalledPrinterIsShownAndCancelled();
    void windowIsDrawnBeforeTheSendStarts();
    void keyboardStaysWithTheMainWindow();
    void codeWordsCountRightAfterASend_data();
    void codeWordsCountRightAfterASend();
    void dialogsShowTheirWholeText();
};

namespace {

// The frame the window manager put around `window`, as it told it on the
// window (left, right, top, bottom); none without a window manager.
QMargins FrameExtents(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(text);
    if (!match.hasMatch())
        return {};
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

bool UnderAWindowManager()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput().contains("window id");
}

// The outer size as the X server has it: the client area and the frame the
// window manager says it drew.
QSize OuterSize(const QWidget& window)
{
    const QMargins frame = FrameExtents(window);
    return window.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// A printer that takes nothing: a pipe whose reader (this process) never
// reads, its buffer filled first.
class StalledPipe {
public:
    explicit StalledPipe(const std::filesystem::path& path) : path_(path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            return;
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const std::string block(4096, 'x');
        while (fd_ >= 0 && ::write(fd_, block.data(), block.size()) > 0) {
        }
    }
    ~StalledPipe()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// What the X server shows of `widget` now, as a user sees it.
QImage OnScreen(const QWidget& widget)
{
    const QPoint corner = widget.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x(), corner.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Saves a picture of the whole screen, frames and all, when the run asks for
// pictures (QUAV_DESKTOP_PICTURES names the folder).
void TakePicture(const QString& name)
{
    const QString folder = qEnvironmentVariable("QUAV_DESKTOP_PICTURES");
    if (folder.isEmpty())
        return;
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 folder + QLatin1Char('/') + name + QStringLiteral(".png")});
}

// Types into whatever has the X keyboard focus, as a user at the keyboard.
void TypeOnTheKeyboard(const QString& text)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

}  // namespace

void DesktopTest::mainWindowTakesItsOuterSize()
{
    MainWindowFixture f;
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const bool managed = UnderAWindowManager();
    QTRY_COMPARE(OuterSize(form), QSize(400, 260));
    QCOMPARE(form.frameGeometry().size(), QSize(400, 260));
    QCOMPARE(FrameExtents(form).isNull(), !managed);
    if (managed)
        QVERIFY(form.height() < 260);

    // A code word sets the client height, frame or none.
    const int before = form.height();
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    f.TypeOnFirmwareButton(QStringLiteral("pivrus"));
    QTRY_COMPARE(form.height(), 240);
    QCOMPARE(form.height() > before, managed);
    QTest::qWait(300);  // a late frame notice does not undo it
    QCOMPARE(form.height(), 240);
}

void DesktopTest::fontDialogTakesItsOuterSize()
{
    MainWindowFixture f;
    FontDialog& dialog = *f.form->fontDialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(OuterSize(dialog), QSize(659, 414));
    QCOMPARE(dialog.frameGeometry().size(), QSize(659, 414));
}

void DesktopTest::stalledPrinterIsShownAndCancelled_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("statusAfter");
    // A download stopped before its file began counts no file bytes; a
    // set-up command leaves the status bar alone.
    QTest::newRow("Download Firmware") << "DownloadFirmware"
                                       << "0 Bytes";
    QTest::newRow("Initializing the Printer") << "InitializePrinter"
                                              << "700 Bytes  CRC=1234";
}

void DesktopTest::stalledPrinterIsShownAndCancelled()
{
    QFETCH(QString, action);
    QFETCH(QString, statusAfter);
    QTemporaryDir dir;
    const auto pipePath = std::filesystem::path(dir.path().toStdString()) / "printer";
    StalledPipe pipe(pipePath);
    QVERIFY(pipe.ok());
    quav::Settings settings = MainWindowFixture::DefaultSettings();
    settings.ports["LPT1"] = pipePath.string();
    auto owned = std::make_unique<FakeDialogs>();
    FakeDialogs& dialogs = *owned;
    const auto image = std::filesystem::path(dir.path().toStdString()) / "fw.bin";
    std::ofstream(image, std::ios::binary) << CountingBytes(5000);
    dialogs.files.push_back(image);
    MainWindow form(settings, std::move(owned));
    form.portList->setCurrentIndex(form.portList->findText(QStringLiteral("LPT1")));
    form.SetStatusText(QStringLiteral("700 Bytes  CRC=1234"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Looks at the windows as the user would, and presses Cancel once the
    // waiting words are up.
    ProgressWindow& progress = *form.progressWindow;
    QElapsedTimer clock;
    qint64 seenAt = -1;
    QString statusWhileWaiting;
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, this, [&] {
        if (seenAt >= 0 || !progress.isVisible() || !progress.cancelButton->isVisible())
            return;
        if (!progress.waitingLabel->text().contains(QStringLiteral("LPT1")))
            return;
        seenAt = clock.elapsed();
        statusWhileWaiting = form.StatusText();
        QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
    });
    look.start();
    clock.start();
    QMetaObject::invokeMethod(&form, action.toLatin1().constData());
    const qint64 endedAt = clock.elapsed();

    QVERIFY2(seenAt >= 0, "the waiting words never showed");
    QVERIFY(progress.waitingLabel->text().isEmpty());
    QVERIFY(statusWhileWaiting.startsWith(QStringLiteral("Waiting for the printer to take data")));
    QVERIFY(statusWhileWaiting.contains(QString::fromStdString(pipePath.string())));
    // About a second, with room for a busy machine.
    QVERIFY2(seenAt < 4000, qPrintable(QString::number(seenAt)));
    QVERIFY2(endedAt - seenAt < 2000, qPrintable(QString::number(endedAt - seenAt)));
    QCOMPARE(dialogs.messages.back().text, std::string("Send cancelled"));
    QVERIFY(!progress.isVisible());
    QCOMPARE(form.StatusText(), statusAfter);
}

// Right after a file is chosen the main window shows itself, not a blank
// area or what the Open dialog left there, before the port is opened.
void DesktopTest::windowIsDrawnBeforeTheSendStarts()
{
    QTemporaryDir dir;
    const auto image = std::filesystem::path(dir.path().toStdString()) / "fw.bin";
    std::ofstream(image, std::ios::binary) << CountingBytes(100);
    auto owned = std::make_unique<QtDialogs>(dir.path());
    QtDialogs& dialogs = *owned;
    MainWindow form(MainWindowFixture::DefaultSettings(), std::move(owned));
    dialogs.SetOwner(&form);
    form.portList->setCurrentIndex(form.portList->findText(QStringLiteral("LPT1")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);

    QImage seen;
    QImage drawn;
    const auto port = std::filesystem::path(dir.path().toStdString()) / "port.bin";
    form.SetDeviceFactory([&] {
        seen = OnScreen(form);
        drawn = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return std::make_unique<quav::FileDevice>(port);
    });
    // The Open dialog, answered once it is up.
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!open || !open->isVisible())
            return;
        answer.stop();
        QTimer::singleShot(300, open, [open, image] {
            TakePicture(QStringLiteral("open-dialog"));
            // As typed into the name field, then Open.
            auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QString::fromStdString(image.filename().string()));
            QMetaObject::invokeMethod(open, "accept");
        });
    });
    answer.start();
    form.DownloadFirmware();

    QVERIFY(!seen.isNull());
    QCOMPARE(seen.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            differing += seen.pixel(x, y) != drawn.pixel(x, y);
    QVERIFY2(differing < seen.width() * seen.height() / 100, qPrintable(QString::number(differing)));
}

// The keyboard stays with the main window while the red countdown runs, and
// comes back to the control that had it once a send or the countdown ends.
void DesktopTest::keyboardStaysWithTheMainWindow()
{
    MainWindowFixture f;
    MainWindow& form = *f.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), form.firmwareButton);
    f.TypeOnFirmwareButton(QStringLiteral("pivrus"));

    f.dialogs->files.push_back(f.WriteFile("dl.bin", CountingBytes(3000)));
    form.DownloadDlFirmware();
    ProgressWindow& progress = *form.progressWindow;
    QVERIFY(progress.isVisible() && form.countdownTimer->isActive());
    QTest::qWait(300);
    TakePicture(QStringLiteral("countdown"));
    // Code words typed meanwhile reach "Download Firmware".
    QTRY_VERIFY(form.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), form.firmwareButton);
    TypeOnTheKeyboard(QStringLiteral("tusk"));
    QTRY_VERIFY(form.binaryButton->isVisible());

    for (int tick = 0; tick < 5; ++tick)
        form.CountdownTick();
    QVERIFY(!progress.isVisible());
    QTest::qWait(300);
    QTRY_VERIFY(form.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), form.firmwareButton);

    // After a binary download (its "ok" box) and after initialising, the
    // keyboard is back on the control the user left it on.
    form.portList->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), form.portList);
    f.dialogs->files.push_back(f.WriteFile("any.dat", CountingBytes(5000)));
    form.DownloadBinaryFile();
    QTest::qWait(300);
    QTRY_VERIFY(form.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), form.portList);
    form.initializeButton->setFocus(Qt::TabFocusReason);
    form.InitializePrinter();
    QTest::qWait(300);
    QTRY_VERIFY(form.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), form.initializeButton);
}

void DesktopTest::codeWordsCountRightAfterASend_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("countdown");
    QTest::newRow("Download Firmware") << "DownloadFirmware" << false;
    QTest::newRow("Download DL Firmware") << "DownloadDlFirmware" << true;
}

// The file named in the Open dialog as a user types it, its completions
// still open when Enter is pressed; code words typed the moment the send is
// done reach "Download Firmware", and the red countdown is in front of the
// main window, where its percentage can be read.
void DesktopTest::codeWordsCountRightAfterASend()
{
    QFETCH(QString, action);
    QFETCH(bool, countdown);
    QTemporaryDir dir;
    const auto image = std::filesystem::path(dir.path().toStdString()) / "fw.bin";
    std::ofstream(image, std::ios::binary) << CountingBytes(3000);
    auto owned = std::make_unique<QtDialogs>(dir.path());
    QtDialogs& dialogs = *owned;
    MainWindow form(MainWindowFixture::DefaultSettings(), std::move(owned));
    dialogs.SetOwner(&form);
    const auto port = std::filesystem::path(dir.path().toStdString()) / "port.bin";
    form.SetDeviceFactory([&] { return std::make_unique<quav::FileDevice>(port); });
    form.portList->setCurrentIndex(form.portList->findText(QStringLiteral("LPT1")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    TypeOnTheKeyboard(QStringLiteral("pivrus"));
    QTRY_VERIFY(form.dlFirmwareButton->isVisible());

    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!open || !open->isVisible())
            return;
        answer.stop();
        QTimer::singleShot(300, open, [image] {
            TypeOnTheKeyboard(QString::fromStdString(image.string()));
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        });
    });
    answer.start();
    QMetaObject::invokeMethod(&form, action.toLatin1().constData());
    QVERIFY(std::filesystem::file_size(port) > 3000);

    ProgressWindow& progress = *form.progressWindow;
    QCOMPARE(progress.isVisible(), countdown);
    if (countdown) {
        QVERIFY(form.countdownTimer->isActive());
        // Red from its first second on.
        QTRY_VERIFY(form.Model().Progress().gauge().Progress() >= 1);
        QTest::qWait(200);
        const QImage seen = OnScreen(progress);
        const QImage drawn = progress.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(seen.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                differing += seen.pixel(x, y) != drawn.pixel(x, y);
        TakePicture(QStringLiteral("countdown-above"));
        QVERIFY2(differing < seen.width() * seen.height() / 100, qPrintable(QString::number(differing)));
    }
    TypeOnTheKeyboard(QStringLiteral("fentowlarby"));
    QTRY_VERIFY(form.changeModeButton->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.firmwareButton);
    QCOMPARE(progress.isVisible(), countdown);
    QTest::qWait(300);
    TakePicture(QStringLiteral("after-") + action);
}

// The font dialog's names stay on one line, the Open dialog's columns hold
// their sizes and dates, and a message box keeps its whole title.
void DesktopTest::dialogsShowTheirWholeText()
{
    MainWindowFixture f;
    FontDialog& fonts = *f.form->fontDialog;
    fonts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fonts));
    QVERIFY(fonts.FillFontList());
    QTest::qWait(300);
    TakePicture(QStringLiteral("font-dialog"));
    fonts.hide();

    QTemporaryDir dir;
    QFile small(dir.filePath(QStringLiteral("a.bin")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(1024, 'x'));
    small.close();
    QFile large(dir.filePath(QStringLiteral("firmware-with-a-longer-name.bin")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    QVERIFY(large.resize(300LL * 1024 * 1024));  // sparse: no disk used
    large.close();
    QFileDialog open;
    ConfigureOpenDialog(open, {"*.* |*.*", true}, dir.path());
    open.show();
    QVERIFY(QTest::qWaitForWindowExposed(&open));
    auto* model = open.findChild<QFileSystemModel*>();
    auto* view = open.findChild<QTreeView*>();
    QVERIFY(model && view);
    QTRY_COMPARE(model->rowCount(model->index(dir.path())), 2);
    QTest::qWait(300);  // sizes and dates come in after the names
    for (int column = 1; column < 4; ++column) {
        const int needed = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
        QVERIFY2(view->header()->sectionSize(column) >= needed,
                 qPrintable(QStringLiteral("column %1: %2 < %3")
                                .arg(column)
                                .arg(view->header()->sectionSize(column))
                                .arg(needed)));
    }
    TakePicture(QStringLiteral("open-dialog-columns"));
    open.reject();

    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(quav::window::kAppTitle), QStringLiteral("ok"),
                    QMessageBox::Ok);
    FitTitle(box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::qWait(300);
    TakePicture(QStringLiteral("message-box"));
    QFont title = box.font();
    title.setBold(true);
    QVERIFY(box.width() > QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 100);
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
