/*
 * Checks the font dialog by itself and then as the main window uses it to send a font to the port.
 * The dialog is filled from an in-memory registry over a folder of small files, or from the fonts
 * installed for this process, which main narrows to a private set before Qt starts. Choosing a
 * font blocks until the choice has ended, so tests that go through ChooseFont or the font button
 * queue a zero timer first and act on the dialog from inside that wait. The queued step has to end
 * the wait even when it fails, or the test would hang.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "temp_dir.h"
#include "fonts/registry_font_source.h"
#include "gui_fixture.h"
#include "in_memory_registry.h"
#include "font_dialog.h"

namespace {

const std::string kFontKey = quav::RegistryFontSource::kFontKeyPaths[0];
// main copies this file into the private set, so its size and bytes are what the list and the port
// must show.
const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// fontconfig reads its configuration once per process, before QApplication.
QTemporaryDir* fontSet = nullptr;

// A font key held in memory over a folder of test files.
struct RegistryFonts {
    QTemporaryDir dir;
    quav::InMemoryRegistry registry;

    std::filesystem::path folder() const { return dir.path().toStdString(); }
    // Puts the registry value and the file it names in place together. The stream is a temporary,
    // so the file is closed and complete when this returns.
    void Add(const std::string& name, const std::string& file, const std::string& bytes)
    {
        registry.SetString(kFontKey, name, file);
        std::ofstream(folder() / file, std::ios::binary) << bytes;
    }
    // The lambda holds this, so the RegistryFonts has to outlive the fills made through it. A call
    // makes a new source over the registry as it stands then.
    FontDialog::SourceFactory Factory()
    {
        return [this] { return std::make_unique<quav::RegistryFontSource>(registry, folder()); };
    }
};

// Notes the message boxes the dialog shows.
struct Messages : quav::window::Dialogs {
    std::vector<std::string> shown;
    quav::window::Dialogs& Seam() { return *this; }

    std::optional<std::filesystem::path> ChooseFile(const quav::FileRequest&) override { return std::nullopt; }
    void Message(const std::string& text, const std::string&) override { shown.push_back(text); }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

// Searches the name column and returns the first match, or -1. A cell without an item gives a null
// pointer, which is passed over.
int RowNamed(const FontDialog& dialog, const QString& name)
{
    for (int row = 0; row < dialog.fontGrid->rowCount(); ++row)
        if (const auto* item = dialog.fontGrid->item(row, 0); item && item->text() == name)
            return row;
    return -1;
}

QString Cell(const FontDialog& dialog, int row, int column)
{
    const auto* item = dialog.fontGrid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// The slots build their own dialog or main window, so no row or choice passes from one test to the
// next; what they share is the font set laid down by main.
class FontDialogTest : public QObject {
    Q_OBJECT
private slots:
    void dialogIsAsDesigned();
    void fillListsTheInstalledTrueTypeFonts();
    void exampleFollowsTheSelectedRow();
    void exampleIsDrawnInTheFacesStyle();
    void failedFillKeepsTheRows();
    void okCancelAndCloseSetTheChoice();
    void everyOpeningHasTheKeyboardOnTheList();
    void downloadSendsTheChosenFontUnderItsLetter_data();
    void downloadSendsTheChosenFontUnderItsLetter();
    void downloadOfAnInstalledFontReachesThePrinter();
    void nothingIsSentWithoutAChoice();
    void activatingAnotherWindowEndsTheWait();
    void aNameTheCodePageCannotHoldIsRefused();
};

void FontDialogTest::dialogIsAsDesigned()
{
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam());
    QVERIFY(!dialog.isVisible());
    dialog.show();
    // Focus belongs to the active window, so the check of the focus widget below has to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Font"));
    QCOMPARE(dialog.frameGeometry().size(), QSize(659, 414));
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.fontGrid->columnCount(), 3);
    QVERIFY(dialog.fontGrid->horizontalHeader()->isHidden());
    QVERIFY(dialog.fontGrid->verticalHeader()->isHidden());
    QVERIFY(dialog.fontGrid->showGrid());
    QCOMPARE(dialog.fontGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(dialog.fontGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Sideways only when names are wider than the grid: no text is cut.
    QCOMPARE(dialog.fontGrid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(dialog.exampleBox->title(), QStringLiteral("Example"));
    QCOMPARE(dialog.exampleLabel->font().pixelSize(), 23);
    QCOMPARE(dialog.exampleLabel->text(), QString());  // nothing listed before the first fill
    QCOMPARE(QApplication::focusWidget(), dialog.fontGrid);

    const struct {
        QWidget* widget;
        QRect geometry;
    } activated[] = {
        {dialog.fontGrid, {9, 9, 633, 300}},       {dialog.exampleBox, {8, 312, 449, 49}},
        {dialog.exampleLabel, {32, 16, 409, 29}},  {dialog.okButton, {472, 320, 80, 40}},
        {dialog.cancelButton, {560, 320, 80, 40}},
    };
    for (const auto& control : activated)
        QCOMPARE(control.widget->geometry(), control.geometry);

    const std::pair<QPushButton*, QString> buttons[] = {{dialog.okButton, "OK"}, {dialog.cancelButton, "Cancel"}};
    for (const auto& [button, caption] : buttons) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->font().pixelSize(), 17);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the grid would
        // then press one.
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    // Enter and Escape press neither button.
    QTest::keyClick(dialog.fontGrid, Qt::Key_Escape);
    QTest::keyClick(dialog.fontGrid, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
}

void FontDialogTest::fillListsTheInstalledTrueTypeFonts()
{
    Messages messages;
    // No factory is passed, so the dialog uses its own source, which sees main's font set.
    FontDialog dialog(nullptr, messages.Seam());
    dialog.show();
    QVERIFY(dialog.FillFontList());
    QVERIFY(messages.shown.empty());

    // main copies four fonts; the .ttc collection among them is not listed, which leaves three.
    QCOMPARE(dialog.fontGrid->rowCount(), 3);
    // The first row's size is compared exactly. The two empty sizes are not read; those cells just
    // have to end in " Bytes".
    const QString expected[][3] = {
        {"DejaVu Sans (TrueType)", "DejaVuSans.ttf",
         QString::number(std::filesystem::file_size(kDejaVuSans)) + " Bytes"},
        {"DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf", ""},
        {"Liberation Serif (TrueType)", "LiberationSerif-Regular.ttf", ""},
    };
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(Cell(dialog, row, 0), expected[row][0]);
        QCOMPARE(Cell(dialog, row, 1), expected[row][1]);
        QVERIFY(Cell(dialog, row, 2).endsWith(" Bytes"));
    }
    QCOMPARE(Cell(dialog, 0, 2), expected[0][2]);
    // Each name on one line: the file column widens past its designed 150
    // for the longest file name, and the three still fit the grid.
    QVERIFY(!dialog.fontGrid->wordWrap());
    QCOMPARE(dialog.fontGrid->columnWidth(0), 280);
    const QFontMetrics metrics(dialog.fontGrid->font());
    // The third row has the longest file name of the three, so a column wide enough for it cuts
    // none.
    QVERIFY(dialog.fontGrid->columnWidth(1) > metrics.horizontalAdvance(expected[2][1]));
    QVERIFY(dialog.fontGrid->columnWidth(1) > 150);
    QCOMPARE(dialog.fontGrid->columnWidth(2), 150);
    QVERIFY(dialog.fontGrid->columnWidth(0) + dialog.fontGrid->columnWidth(1) + dialog.fontGrid->columnWidth(2) <=
            dialog.fontGrid->viewport()->width());
    // The example waits for the user's selection.
    QCOMPARE(dialog.exampleLabel->text(), QString());
}

void FontDialogTest::exampleFollowsTheSelectedRow()
{
    RegistryFonts fonts;
    fonts.Add("Arial (TrueType)", "arial.ttf", "a");
    fonts.Add("Lucida TrueType Sans", "lucida.ttf", "l");
    fonts.Add(" (TrueType)", "blank.ttf", "b");
    fonts.Add("X (TrueType)", "x.ttf", "x");
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam(), fonts.Factory());
    dialog.show();
    QVERIFY(dialog.FillFontList());

    // The caption is the name up to "(TrueType)", with the blank before it, and the face is the
    // caption without that blank. The steps depend on their order, since a row that yields no face
    // keeps the one before: Lucida stays in Arial, and the blank name stays in X.
    const struct {
        const char* row;
        const char* caption;
        const char* face;
    } steps[] = {
        {"Arial (TrueType)", "Arial ", "Arial"},
        {"Lucida TrueType Sans", "", "Arial"},  // no "(TrueType)": the face stays
        {"X (TrueType)", "X ", "X"},
        {" (TrueType)", " ", "X"},  // a caption of one blank leaves no face
    };
    for (const auto& step : steps) {
        const int row = RowNamed(dialog, step.row);
        QVERIFY2(row >= 0, step.row);
        dialog.fontGrid->setCurrentCell(row, 1);
        QCOMPARE(dialog.exampleLabel->text(), QString::fromUtf8(step.caption));
        QCOMPARE(dialog.exampleLabel->font().family(), QString::fromUtf8(step.face));
        QCOMPARE(dialog.exampleLabel->font().pixelSize(), 23);
    }

    // Shown again, the example comes from the current row.
    dialog.fontGrid->setCurrentCell(RowNamed(dialog, "Arial (TrueType)"), 0);
    dialog.hide();
    // Cleared by hand while hidden, so that the text has to come back through the showing itself.
    dialog.exampleLabel->clear();
    dialog.show();
    QCOMPARE(dialog.exampleLabel->text(), QStringLiteral("Arial "));
}

void FontDialogTest::exampleIsDrawnInTheFacesStyle()
{
    RegistryFonts fonts;
    // The files hold one letter and are no fonts: the face drawn comes from main's font set, found
    // by name.
    fonts.Add("DejaVu Sans (TrueType)", "DejaVuSans.ttf", "a");
    fonts.Add("DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf", "b");
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam(), fonts.Factory());
    dialog.show();
    QVERIFY(dialog.FillFontList());

    // Bold first and then regular, to show that the style does not stick to the label.
    for (const bool bold : {true, false}) {
        const QString name = bold ? QStringLiteral("DejaVu Sans Bold (TrueType)") : QStringLiteral("DejaVu Sans (TrueType)");
        dialog.fontGrid->setCurrentCell(RowNamed(dialog, name), 0);
        // QFontInfo tells which font was really matched, where QFont would repeat what was asked
        // for. Both rows match the family DejaVu Sans, so "Bold" has to be taken as a style and
        // not as part of the family name.
        const QFontInfo drawn(dialog.exampleLabel->font());
        QCOMPARE(drawn.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(drawn.bold(), bold);
        QCOMPARE(drawn.italic(), false);
        QCOMPARE(drawn.pixelSize(), 23);
    }
}

void FontDialogTest::failedFillKeepsTheRows()
{
    RegistryFonts fonts;
    fonts.Add("Arial (TrueType)", "arial.ttf", "a");
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam(), fonts.Factory());
    dialog.show();
    QVERIFY(dialog.FillFontList());
    QCOMPARE(dialog.fontGrid->rowCount(), 1);

    // Neither font key opens.
    quav::InMemoryRegistry empty;
    dialog.SetSourceFactory([&] { return std::make_unique<quav::RegistryFontSource>(empty, fonts.folder()); });
    // Keys that do not open are reported in a box, yet the fill still returns true; a value of the
    // wrong type, further down, returns false. In both cases the old rows stay.
    QVERIFY(dialog.FillFontList());
    QCOMPARE(messages.shown, std::vector<std::string>{"Can't open font"});
    QCOMPARE(Cell(dialog, 0, 0), QStringLiteral("Arial (TrueType)"));

    // A value that is not text: the fill stops and says which value.
    fonts.registry.SetInteger(kFontKey, "Broken (TrueType)", 1);
    dialog.SetSourceFactory(fonts.Factory());
    QVERIFY(!dialog.FillFontList());
    QCOMPARE(messages.shown.size(), 2u);
    QVERIFY(messages.shown[1].find("Broken (TrueType)") != std::string::npos);
    QCOMPARE(Cell(dialog, 0, 0), QStringLiteral("Arial (TrueType)"));

    // A key that opens with nothing to list leaves one empty row, which is no choice.
    quav::InMemoryRegistry noTrueType;
    noTrueType.SetString(kFontKey, "Modern", "modern.fon");
    dialog.SetSourceFactory([&] { return std::make_unique<quav::RegistryFontSource>(noTrueType, fonts.folder()); });
    QVERIFY(dialog.FillFontList());
    QCOMPARE(dialog.fontGrid->rowCount(), 1);
    QCOMPARE(Cell(dialog, 0, 0), QString());
    // The empty row can be selected, but OK on it must leave the choice empty.
    dialog.fontGrid->setCurrentCell(0, 0);
    dialog.okButton->click();
    QVERIFY(dialog.Chosen().empty());
}

void FontDialogTest::okCancelAndCloseSetTheChoice()
{
    RegistryFonts fonts;
    fonts.Add("Arial (TrueType)", "arial.ttf", "a");
    fonts.Add("Calibri (TrueType)", "calibri.ttf", "c");
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam(), fonts.Factory());
    // Counts choiceEnded, which is sent once per ending whichever button it was: OK, close, OK and
    // Cancel make four by the end.
    int ended = 0;
    connect(&dialog, &FontDialog::choiceEnded, [&] { ++ended; });

    dialog.show();
    dialog.FillFontList();
    dialog.fontGrid->setCurrentCell(RowNamed(dialog, "Calibri (TrueType)"), 2);
    dialog.okButton->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(ended, 1);
    QCOMPARE(dialog.Chosen().name, "Calibri (TrueType)");
    QCOMPARE(dialog.Chosen().file, "calibri.ttf");
    QCOMPARE(dialog.Chosen().path, fonts.folder() / "calibri.ttf");

    // The close button changes nothing; the next fill empties the choice.
    dialog.show();
    dialog.close();
    QCOMPARE(ended, 2);
    QCOMPARE(dialog.Chosen().name, "Calibri (TrueType)");
    dialog.show();
    dialog.FillFontList();
    QVERIFY(dialog.Chosen().empty());

    dialog.fontGrid->setCurrentCell(RowNamed(dialog, "Arial (TrueType)"), 0);
    dialog.okButton->click();
    dialog.show();
    // Arial was chosen by the OK just before, so an empty choice afterwards is Cancel's work.
    dialog.cancelButton->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(ended, 4);
    QVERIFY(dialog.Chosen().name.empty() && dialog.Chosen().file.empty());
}

// OK pressed with the mouse takes the keyboard; the next opening gives it
// back to the list, so that Down moves the selection there, not to Cancel.
void FontDialogTest::everyOpeningHasTheKeyboardOnTheList()
{
    RegistryFonts fonts;
    // Four rows give three openings one step down apiece: 0 to 1, 1 to 2, 2 to 3. The current row
    // is kept from one opening to the next.
    for (const char* name : {"Arial", "Calibri", "Tahoma", "Verdana"})
        fonts.Add(std::string(name) + " (TrueType)", std::string(name) + ".ttf", "f");
    Messages messages;
    FontDialog dialog(nullptr, messages.Seam(), fonts.Factory());
    for (int opening = 1; opening <= 3; ++opening) {
        int rowBefore = -1;
        int rowAfter = -1;
        QWidget* focused = nullptr;
        // Queued before ChooseFont, which does not return until the choice has ended, and run from
        // inside its wait.
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitForWindowActive(&dialog)) {
                // Closing ends the wait; focused is then still null and fails the check below.
                dialog.close();
                return;
            }
            focused = QApplication::focusWidget();
            rowBefore = dialog.fontGrid->currentRow();
            // As typed on the keyboard: to whatever the window gives it.
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
            rowAfter = dialog.fontGrid->currentRow();
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        });
        dialog.ChooseFont();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(focused, dialog.fontGrid);
        QCOMPARE(rowBefore, opening - 1);
        QCOMPARE(rowAfter, opening);
        QCOMPARE(dialog.Chosen().file, Cell(dialog, opening, 1).toStdString());
    }
}

namespace {

// Presses fontButton and, once the dialog is up, picks `row` with OK.
void DownloadWithOk(MainWindowFixture& f, const QString& row)
{
    // Has to be queued before the click, because the click does not return until the dialog is
    // done with and the download has run.
    QTimer::singleShot(0, f.form.get(), [&f, row] {
        FontDialog* dialog = f.form->fontDialog;
        const int index = RowNamed(*dialog, row);
        if (!QTest::qWaitForWindowActive(dialog) || index < 0) {
            // Closed before QFAIL, which returns from the lambda at once; a dialog left open would
            // keep the click waiting.
            dialog->close();
            QFAIL("the dialog did not become active with the font listed");
        }
        dialog->fontGrid->setCurrentCell(index, 0);
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
    QTest::mouseClick(f.form->fontButton, Qt::LeftButton);
}

void ShowForm(MainWindowFixture& f)
{
    f.form->show();
    // The form has to be active before the dialog opens, since activating the form while the
    // dialog is up ends the wait for a choice.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
}

}  // namespace

void FontDialogTest::downloadSendsTheChosenFontUnderItsLetter_data()
{
    QTest::addColumn<QString>("listText");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<char>("letter");
    QTest::newRow("TA") << "TA" << false << 'A';
    QTest::newRow("TE") << "TE" << false << 'E';
    QTest::newRow("TZ") << "TZ" << false << 'Z';
    // '@' is the character before 'A', which fits a position of -1 counted from 'A' when the text
    // matches no item; by the same count position 4 gives 'E'.
    QTest::newRow("edited, no item") << "T?" << true << '@';
}

void FontDialogTest::downloadSendsTheChosenFontUnderItsLetter()
{
    QFETCH(QString, listText);
    QFETCH(bool, edited);
    QFETCH(char, letter);

    MainWindowFixture f;
    ShowForm(f);
    RegistryFonts fonts;
    const std::string font = CountingBytes(1300);
    fonts.Add("Caf\xC3\xA9 (TrueType)", "cafe.ttf", font);
    f.form->fontDialog->SetSourceFactory(fonts.Factory());
    if (edited)
        f.form->fontLetterList->setEditText(listText);
    else
        f.form->fontLetterList->setCurrentText(listText);

    DownloadWithOk(f, QString::fromUtf8("Caf\xC3\xA9 (TrueType)"));

    QVERIFY(f.dialogs->messages.empty());
    // The name is listed as UTF-8 (C3 A9) and goes out as the one byte E9. The header gives the
    // font's size in decimal and ends in a carriage return, and the font follows with no CRC or
    // trailer.
    QCOMPARE(f.PortBytes(), std::string("\r\n~H,TTF,") + letter + "Caf\xE9 (TrueType),1300\r" + font);
    QCOMPARE(f.form->StatusText(), QStringLiteral("1300 Bytes"));
    QCOMPARE(f.form->progressWindow->gaugeWidget->gauge().MaxValue(), 128);
    QVERIFY(!f.form->progressWindow->isVisible());
    QVERIFY(!f.form->fontDialog->isVisible());
    // The choice is emptied once the download is over, so it does not carry over to the next.
    QVERIFY(f.form->fontDialog->Chosen().empty());
    QVERIFY(f.form->fontButton->isEnabled());
}

void FontDialogTest::downloadOfAnInstalledFontReachesThePrinter()
{
    MainWindowFixture f;
    ShowForm(f);
    f.form->fontLetterList->setCurrentText(QStringLiteral("TE"));
    DownloadWithOk(f, QStringLiteral("DejaVu Sans (TrueType)"));

    const std::string font = quav::testing::ReadWholeFile(kDejaVuSans);
    QCOMPARE(f.PortBytes(), "\r\n~H,TTF,EDejaVu Sans (TrueType)," + std::to_string(font.size()) + "\r" + font);

    QProcess printer;
    // The port file is handed to the simulator program, whose path comes from the build. The
    // stream is thus checked by a reader of its own and not just against text written here.
    printer.start(QStringLiteral(QUAV_PRINTER_SIM),
                  {QStringLiteral("--json"), QString::fromStdString(f.portFile.string())});
    QVERIFY(printer.waitForFinished(60000));
    QCOMPARE(printer.exitCode(), 0);
    const QByteArray report = printer.readAllStandardOutput().trimmed();
    QJsonParseError error{};
    const QJsonObject item = QJsonDocument::fromJson(report, &error).object();
    // A report that does not parse gives an empty object, so this check comes first and shows the
    // report itself.
    QVERIFY2(error.error == QJsonParseError::NoError, report.constData());
    QCOMPARE(item.value("kind").toString(), QStringLiteral("font"));
    QCOMPARE(item.value("letter").toString(), QStringLiteral("E"));
    QCOMPARE(item.value("name").toString(), QStringLiteral("DejaVu Sans (TrueType)"));
    QCOMPARE(item.value("size").toInteger(), static_cast<qint64>(font.size()));
    QCOMPARE(item.value("ok").toBool(), true);
}

void FontDialogTest::nothingIsSentWithoutAChoice()
{
    MainWindowFixture f;
    ShowForm(f);
    f.form->SetStatusText(QStringLiteral("before"));

    // Cancel.
    QTimer::singleShot(0, f.form.get(), [&f] {
        (void)QTest::qWaitForWindowActive(f.form->fontDialog);  // the click ends the wait either way
        QTest::mouseClick(f.form->fontDialog->cancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(f.form->fontButton, Qt::LeftButton);
    // The dialog's close button.
    QTimer::singleShot(0, f.form.get(), [&f] {
        (void)QTest::qWaitForWindowActive(f.form->fontDialog);  // the click ends the wait either way
        f.form->fontDialog->close();
    });
    QTest::mouseClick(f.form->fontButton, Qt::LeftButton);

    QVERIFY(!std::filesystem::exists(f.portFile));
    QCOMPARE(f.form->StatusText(), QStringLiteral("before"));
    QVERIFY(!f.form->progressWindow->isVisible());
    QVERIFY(f.dialogs->messages.empty());
}

void FontDialogTest::activatingAnotherWindowEndsTheWait()
{
    MainWindowFixture f;
    ShowForm(f);
    bool returned = false;
    // DownloadFont blocks, so it is run from the event loop that QTRY_VERIFY turns below, and the
    // test body stays free to watch returned.
    QTimer::singleShot(0, f.form.get(), [&] {
        // Armed first, so that it runs while the click waits for the choice.
        QTimer::singleShot(0, f.form.get(), [&] {
            if (!QTest::qWaitForWindowActive(f.form->fontDialog)) {
                f.form->fontDialog->close();
                QFAIL("the dialog did not become active");
            }
            // The main window coming to the front ends the wait without a choice, and the dialog
            // stays open.
            f.form->activateWindow();
            // Should the wait miss the activation, the test fails rather than hangs.
            QTimer::singleShot(10000, f.form->fontDialog, [&] {
                // Once DownloadFont has returned the dialog is left alone; until then closing it
                // is what ends the wait.
                if (!returned)
                    f.form->fontDialog->close();
            });
        });
        f.form->DownloadFont();
        returned = true;
    });
    QTRY_VERIFY(returned);
    QVERIFY(f.form->fontDialog->isVisible());
    QVERIFY(!std::filesystem::exists(f.portFile));

    // OK in the dialog left open starts nothing.
    FontDialog* dialog = f.form->fontDialog;
    dialog->fontGrid->setCurrentCell(RowNamed(*dialog, "DejaVu Sans (TrueType)"), 0);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    QCOMPARE(dialog->Chosen().name, "DejaVu Sans (TrueType)");
    // Lets queued events run, so that a download started late by OK would show.
    QTest::qWait(0);
    QVERIFY(!std::filesystem::exists(f.portFile));
}

void FontDialogTest::aNameTheCodePageCannotHoldIsRefused()
{
    quav::Settings settings = MainWindowFixture::DefaultSettings();
    // Set before the fixture is built, which takes the settings in its constructor. ASCII has no
    // code for the accented letter in the row's name, so the header cannot be written.
    settings.fontNameEncoding = "ASCII";
    MainWindowFixture f(settings);
    ShowForm(f);
    RegistryFonts fonts;
    fonts.Add("Caf\xC3\xA9 (TrueType)", "cafe.ttf", "font");
    f.form->fontDialog->SetSourceFactory(fonts.Factory());

    DownloadWithOk(f, QString::fromUtf8("Caf\xC3\xA9 (TrueType)"));

    QCOMPARE(f.dialogs->messages.size(), 1u);
    QCOMPARE(f.dialogs->messages[0].text, "Can't send font");
    QVERIFY(f.dialogs->messages[0].detail.find("Caf\xC3\xA9 (TrueType)") != std::string::npos);
    QVERIFY(f.dialogs->messages[0].detail.find("ASCII") != std::string::npos);
    // Refused before the port is opened, and the choice is emptied just as after a sent font.
    QVERIFY(!std::filesystem::exists(f.portFile));
    QVERIFY(f.form->fontDialog->Chosen().empty());
}

// A main of its own instead of QTEST_MAIN, because the font set has to be in place and named in
// the environment before QApplication exists. dir is declared first and so removed last, after the
// application is gone.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    fontSet = &dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "fonts");
    // The fonts are put side by side under their bare names. copy_file throws when one is not
    // installed, which ends the program before a test runs.
    for (const char* font : {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf",
                             "liberation/LiberationSerif-Regular.ttf", "wqy/wqy-microhei.ttc"})
        std::filesystem::copy_file(std::filesystem::path("/usr/share/fonts/truetype") / font,
                                   root / "fonts" / std::filesystem::path(font).filename());
    // string() is needed because streaming a path would put quotes around it. The temporary stream
    // is closed at the end of the statement, so the file is complete before fontconfig looks for
    // it.
    std::ofstream(root / "fonts.conf") << "<fontconfig><dir>" << (root / "fonts").string() << "</dir><cachedir>"
                                       << (root / "cache").string() << "</cachedir></fontconfig>";
    setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);

    QApplication app(argc, argv);
    FontDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "font_dialog_test.moc"
