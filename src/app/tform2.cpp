/*
 * Shows the fonts in a three-column grid with an example line, and lets the user choose one.
 * ChooseFont shows the window, fills the grid from a newly made source and waits in a local event
 * loop. OK stores the current row in chosen_, Cancel clears it, and both close the window; the
 * resulting hide emits choiceEnded, which ends the wait. The caller then reads the choice, empty
 * when none was made. Grid row n shows rows_[n], so the two must be refilled together.
 */
#include "tform2.h"

#include "outer_size.h"

#include <algorithm>

#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QWindow>

namespace {

constexpr int kFormFont = 13;
constexpr int kExampleFont = 23;
constexpr int kButtonFont = 17;
const QString kTrueTypeMark = QStringLiteral("(TrueType)");

QFont PixelFont(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFont(PixelFont(button->font(), kButtonFont));
    // Enter and Escape press neither button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TForm2::TForm2(QWidget* parent, Message message, SourceFactory makeSource)
    : QWidget(parent, Qt::Window), message_(std::move(message)), makeSource_(std::move(makeSource))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Select Font"));
    // Closing this window must not count towards the application's quitting when its last window
    // closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(PixelFont(font(), kFormFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    StringGrid1 = new QTableWidget(5, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(9, 9, 632, 288);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    for (int column = 0; column < 3; ++column)
        StringGrid1->setColumnWidth(column, 200);
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Set before the signal is connected, because the handler writes to Label1, which does not
    // exist yet at this point.
    StringGrid1->setCurrentCell(0, 0);
    // The signal passes the row first and the handler takes the column first, hence the swap.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { StringGrid1SelectCell(column, row); });

    GroupBox1 = new QGroupBox(QStringLiteral("Example"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 312, 449, 49);

    Label1 = new QLabel(QStringLiteral("Label1"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 16, 409, 29);
    Label1->setFont(PixelFont(Label1->font(), kExampleFont));

    Button1 = MakeButton(this, "Button1", "OK", {464, 320, 80, 40});
    Button2 = MakeButton(this, "Button2", "Cancel", {560, 320, 80, 40});
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    setTabOrder(StringGrid1, Button1);
    setTabOrder(Button1, Button2);
    StringGrid1->setFocus();

    resize(kOuterWidth, kOuterHeight);
}

// Refills the grid and returns false only when reading the fonts threw. A source that yields no
// list is reported but still returns true, so ChooseFont goes on to wait with the old rows on
// display. The earlier choice is cleared first and stays cleared on either failure.
bool TForm2::FillFontList()
{
    ClearChosen();
    CentreOnDesktop();

    std::optional<std::vector<quav::FontRow>> rows;
    try {
        // The source lives only for this fill, and a new one is made each time.
        const auto source = makeSource_();
        rows = quav::BuildFontList(*source);
    } catch (const std::exception& error) {
        // A value that cannot be read stops the fill; the grid keeps its rows.
        message_(this, error.what(), {});
        return false;
    }
    if (!rows) {
        message_(this, quav::kCantOpenFont, {});
        return true;
    }

    // The example follows the user's selection only, not the refill.
    const QSignalBlocker blocker(StringGrid1);
    rows_ = std::move(*rows);
    const int count = static_cast<int>(rows_.size());
    // One row is kept even for an empty list. Pressing OK on it is harmless, since Button1Click
    // checks the row against rows_, which is then empty.
    StringGrid1->setRowCount(std::max(count, 1));
    if (count == 0) {
        // The one row left must not offer a font of an earlier fill.
        for (int column = 0; column < 3; ++column)
            delete StringGrid1->takeItem(0, column);
    }
    const auto cell = [](const std::string& text) {
        auto* item = new QTableWidgetItem(QString::fromStdString(text));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    };
    for (int row = 0; row < count; ++row) {
        const quav::FontRow& font = rows_[static_cast<std::size_t>(row)];
        // The table takes ownership of each item and deletes the one it replaces, so a refill
        // leaks nothing.
        StringGrid1->setItem(row, 0, cell(font.name));
        StringGrid1->setItem(row, 1, cell(font.file));
        StringGrid1->setItem(row, 2, cell(font.SizeText()));
    }
    // The widths add up to 580 in a grid 633 wide, which leaves room for the vertical scroll bar.
    // They have to fit, as the horizontal bar is switched off.
    StringGrid1->setColumnWidth(0, 280);
    StringGrid1->setColumnWidth(1, 150);
    StringGrid1->setColumnWidth(2, 150);
    return true;
}

// Blocks its caller while the rest of the application keeps handling events. The form can be
// destroyed during the wait, so nothing after the loop may touch a member, and the caller must
// check its pointer again.
void TForm2::ChooseFont()
{
    show();
    raise();
    activateWindow();
    // If the window was hidden during the fill, its choiceEnded has already been emitted, and a
    // wait begun now would miss it.
    if (!FillFontList() || !chosen_.empty() || !isVisible())
        return;

    // Waits in the event loop: OK, Cancel or closing end the wait through
    // choiceEnded, and so does any other window of the application becoming
    // the active one (the dialog then stays open).
    QEventLoop loop;
    // The native window exists only once the form has been shown. The QPointer turns null if that
    // window is destroyed during the wait.
    const QPointer<QWindow> own = windowHandle();
    connect(this, &TForm2::choiceEnded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A null window means that no window of this application has the focus, as when the user
    // switches to another program; the wait goes on.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&loop, own](QWindow* window) {
        if (window && window != own)
            loop.quit();
    });
    loop.exec();
}

void TForm2::Button1Click()
{
    const int row = StringGrid1->currentRow();
    // currentRow is -1 without a current cell, and the placeholder row of an empty list lies
    // beyond rows_; both give an empty choice.
    if (row >= 0 && row < static_cast<int>(rows_.size())) {
        const quav::FontRow& font = rows_[static_cast<std::size_t>(row)];
        chosen_ = {font.name, font.file, font.path};
    } else {
        chosen_ = {};
    }
    // The choice must be stored before this, because closing hides the window and so ends the wait
    // in ChooseFont.
    close();
}

void TForm2::Button2Click()
{
    ClearChosen();
    close();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ApplyOuterSize();
    // A spontaneous show comes from the window system, such as a restore after minimizing, and
    // leaves the example as it is.
    if (!event->spontaneous())
        FormShow();
}

void TForm2::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimizing is a spontaneous hide and must not end the wait; only a hide made by the program,
    // closing included, does.
    if (!event->spontaneous())
        emit choiceEnded();
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm2::FormShow()
{
    SetExample(StringGrid1->currentRow());
}

// Puts the controls in their final places at each activation. These differ a little from the
// constructor's: the grid grows from 288 to 300 high, and OK moves from 464 to 472.
void TForm2::FormActivate()
{
    StringGrid1->setGeometry(9, 9, 633, 300);
    GroupBox1->setGeometry(8, 312, 449, 49);
    Label1->setGeometry(32, 16, 409, 29);
    Button1->setGeometry(472, 320, 80, 40);
    Button2->setGeometry(560, 320, 80, 40);
}

void TForm2::StringGrid1SelectCell(int /*column*/, int row)
{
    SetExample(row);
}

// Shows the font's name in its own face. "Arial (TrueType)" has the mark at 6, so the caption is
// "Arial " and the face "Arial". A missing item, or a mark that is absent or at the very start,
// empties the caption and leaves the label's font unchanged.
void TForm2::SetExample(int row)
{
    const QTableWidgetItem* item = row >= 0 ? StringGrid1->item(row, 0) : nullptr;
    const QString text = item ? item->text() : QString();
    const qsizetype mark = text.indexOf(kTrueTypeMark);  // from 0; -1 when absent
    const QString caption = mark > 0 ? text.left(mark) : QString();
    Label1->setText(caption);
    // The caption ends with the blank before the mark; the face is the rest.
    const QString face = caption.left(caption.size() - 1);
    if (!face.isEmpty()) {
        QFont font = Label1->font();
        font.setFamily(face);
        font.setPixelSize(kExampleFont);
        Label1->setFont(font);
    }
}

void TForm2::CentreOnDesktop()
{
    CentreOnScreen(*this, frameGeometry().size());
}

void TForm2::ApplyOuterSize()
{
    if (outerSizeApplied_)
        return;
    outerSizeApplied_ = true;
    ResizeToOuterSize(*this, {kOuterWidth, kOuterHeight});
}
