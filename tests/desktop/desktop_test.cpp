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

#include "font_dialog.h"
#include "gui_fixture.h"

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

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
