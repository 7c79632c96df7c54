/*
 * Checks QtDialogs and its helpers against real Qt widgets: how filter strings turn into name
 * filters, how the open dialog is set up, and what the message and question boxes show and return.
 * The boxes are modal and block their caller, so a callback queued through WhenBoxOpens examines
 * the box and presses a button from inside the box's own event loop.
 */
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "window/app_title.h"
#include "file_filter.h"
#include "qt_dialogs.h"

// The real dialogs behind the seam the other tests answer.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there.
    void filtersConvert_data();
    void filtersConvert();
    void openDialogIsSetUpForTheRequest();
    void openDialogListsAPipeWithoutReadingIt();
    void messageBoxCarriesTitleTextAndDetail();
    void timeOutQuestionIsAWarningWithYesAndNo_data();
    void timeOutQuestionIsAWarningWithYesAndNo();
};

namespace {

// Runs `inspect` on the next modal box as soon as it is up, then closes it.
void WhenBoxOpens(std::function<void(QMessageBox&)> inspect)
{
    // This has to be queued before the box is opened, since that call does not return until the
    // box ends. `inspect` must press a button itself, as nothing else here does. It is copied into
    // the timer because the timer outlives this function.
    QTimer::singleShot(0, [inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        inspect(*box);
    });
}

}  // namespace

void DialogsTest::filtersConvert_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Labels and patterns alternate between the bars. The blank after a label is dropped, patterns
    // split at semicolons are joined by blanks, and *.* becomes *, which also matches names
    // without a dot.
    QTest::newRow("firmware") << "*.bin (binary file)|*.bin|*.* |*.*"
                              << QStringList{"*.bin (binary file) (*.bin)", "*.* (*)"};
    QTest::newRow("trailing bar") << "*.* |*.*|" << QStringList{"*.* (*)"};
    QTest::newRow("binary file") << "*.* |*.*" << QStringList{"*.* (*)"};
    QTest::newRow("several patterns") << "Images|*.bin;*.hex" << QStringList{"Images (*.bin *.hex)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void DialogsTest::filtersConvert()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter.toStdString()), expected);
}

void DialogsTest::openDialogIsSetUpForTheRequest()
{
    QFileDialog dialog;
    const QString folder = QCoreApplication::applicationDirPath();
    ConfigureOpenDialog(dialog, {"*.bin (binary file)|*.bin|*.* |*.*", true}, folder);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // A typed name of a missing file gets through; reading it reports it.
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("*.bin (binary file) (*.bin)"));
    QCOMPARE(dialog.directory().absolutePath(), folder);
}

void DialogsTest::openDialogListsAPipeWithoutReadingIt()
{
    // Opening a pipe nobody writes to blocks until someone does: a dialog
    // that looked inside its files would never list it.
    QTemporaryDir dir;
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("printer"))).constData(), 0600) == 0);
    QFile(dir.filePath(QStringLiteral("firmware.bin"))).open(QIODevice::WriteOnly);
    QFileDialog dialog;
    ConfigureOpenDialog(dialog, {"*.* |*.*", true}, dir.path());
    dialog.show();
    // Qt's own dialog keeps its listing in this model, which is why the test needs the non-native
    // dialog.
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const auto typeOf = [&](const QString& name) {
        const QModelIndex index = model->index(dir.filePath(name));
        // Column 2 of QFileSystemModel holds the file type.
        return model->data(index.siblingAtColumn(2)).toString();
    };
    // The model reads the folder in the background, so the types are waited for. firmware.bin is
    // empty, so its type can come from the name alone.
    QTRY_COMPARE(typeOf(QStringLiteral("printer")), QStringLiteral("Special file"));
    QTRY_COMPARE(typeOf(QStringLiteral("firmware.bin")), QStringLiteral("BIN File"));
    dialog.reject();
}

void DialogsTest::messageBoxCarriesTitleTextAndDetail()
{
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(quav::window::kAppTitle));
    QtDialogs dialogs(QCoreApplication::applicationDirPath());
    bool seen = false;
    WhenBoxOpens([&seen](QMessageBox& box) {
        QCOMPARE(box.windowTitle(), QString::fromUtf8(quav::window::kAppTitle));
        QCOMPARE(box.text(), QStringLiteral("Open port failed"));
        QCOMPARE(box.informativeText(), QStringLiteral("/dev/lp0: Permission denied"));
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QCOMPARE(box.buttons().size(), 1);
        // Wide enough that a window manager need not shorten the title.
        QFont title = box.font();
        title.setBold(true);
        // Measured in bold and with 100 pixels to spare, since the window manager's title font is
        // not known here.
        QVERIFY(box.width() > QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 100);
        seen = true;
        box.button(QMessageBox::Ok)->click();
    });
    dialogs.Message("Open port failed", "/dev/lp0: Permission denied");
    QVERIFY(seen);
}

void DialogsTest::timeOutQuestionIsAWarningWithYesAndNo_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void DialogsTest::timeOutQuestionIsAWarningWithYesAndNo()
{
    QFETCH(bool, yes);
    QtDialogs dialogs(QString{});
    WhenBoxOpens([yes](QMessageBox& box) {
        QCOMPARE(box.windowTitle(), QStringLiteral("Time-out"));
        QCOMPARE(box.text(), QStringLiteral("Retry again?"));
        QCOMPARE(box.icon(), QMessageBox::Warning);
        QCOMPARE(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // The press ends the box, and AskYesNo's answer is compared with the row's value, so both
        // answers are covered.
        box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QCOMPARE(dialogs.AskYesNo("Time-out", "Retry again?"), yes);
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
