#include "font_dialog.h"

#include "outer_size.h"

#include <algorithm>

#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>

namespace {

constexpr int kFormFont = 13;
constexpr int kExampleFont = 23;
constexpr int kButtonFont = 17;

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

// dialogs is kept by reference, so it must outlive the dialog.
FontDialog::FontDialog(QWidget* parent, quav::window::Dialogs& dialogs, SourceFactory makeSource) :
    QWidget(parent, Qt::Window), dialogs_(dialogs), makeSource_(std::move(makeSource))
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("Select Font"));
    // An open font dialog does not keep the application running once the last window that counts
    // for quitting has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(PixelFont(font(), kFormFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    fontGrid = new QTableWidget(5, 3, this);
    fontGrid->setObjectName(QStringLiteral("fontGrid"));
    fontGrid->setGeometry(9, 9, 632, 288);
    fontGrid->horizontalHeader()->hide();
    fontGrid->verticalHeader()->hide();
    for (int column = 0; column < 3; ++column)
        fontGrid->setColumnWidth(column, 200);
    fontGrid->setShowGrid(true);
    fontGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fontGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fontGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A cell's text stays on one line; a column too narrow for it widens,
    // and where the columns then pass the grid's width it scrolls sideways.
    fontGrid->setWordWrap(false);
    fontGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fontGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Row 0 becomes current before the signal is connected, so this first selection neither
    // reaches the model nor draws an example.
    fontGrid->setCurrentCell(0, 0);
    connect(fontGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        model_.SelectRow(row);
        RenderExample();
    });

    exampleBox = new QGroupBox(QStringLiteral("Example"), this);
    exampleBox->setObjectName(QStringLiteral("exampleBox"));
    exampleBox->setGeometry(8, 312, 449, 49);

    exampleLabel = new QLabel(QStringLiteral("exampleLabel"), exampleBox);
    exampleLabel->setObjectName(QStringLiteral("exampleLabel"));
    exampleLabel->setGeometry(32, 16, 409, 29);
    exampleLabel->setFont(PixelFont(exampleLabel->font(), kExampleFont));

    okButton = MakeButton(this, "okButton", "OK", {464, 320, 80, 40});
    cancelButton = MakeButton(this, "cancelButton", "Cancel", {560, 320, 80, 40});
    connect(okButton, &QPushButton::clicked, this, &FontDialog::ChooseHighlighted);
    connect(cancelButton, &QPushButton::clicked, this, &FontDialog::CancelChoice);

    setTabOrder(fontGrid, okButton);
    setTabOrder(okButton, cancelButton);
    fontGrid->setFocus();

    resize(kOuterWidth, kOuterHeight);
    new OuterSizeKeeper(*this, {kOuterWidth, kOuterHeight});
}

bool FontDialog::FillFontList()
{
    CentreOnDesktop();
    const auto fill = model_.Refill(makeSource_);
    // A fill may bring a message, changed rows, both or neither. The message goes out before the
    // grid is redrawn, and unchanged rows keep their items.
    if (!fill.message.empty())
        dialogs_.Message(fill.message, {});
    if (fill.rowsChanged)
        RenderRows();
    return fill.awaitChoice;
}

void FontDialog::RenderRows()
{
    // The example follows the user's selection only, not the refill.
    const QSignalBlocker blocker(fontGrid);
    const int count = model_.RowCount();
    fontGrid->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < quav::window::FontDialogModel::kColumns; ++column) {
            const std::string text = model_.Cell(row, column);
            if (text.empty()) {
                // An empty row must not offer a font of an earlier fill.
                delete fontGrid->takeItem(row, column);
                continue;
            }
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            fontGrid->setItem(row, column, item);
        }
    }
    const QFontMetrics metrics(fontGrid->font());
    // The cell's own margins, as the grid's style draws them, on both sides.
    const int margins = 2 * (fontGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fontGrid) + 1) + 2;
    // A style margin of 2 gives margins = 2 * (2 + 1) + 2 = 8 pixels on top of the text's own
    // width. The measuring is handed over as a function, so the model picks the width while fonts
    // and style stay here.
    const auto textWidth = [&metrics, margins](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text)) + margins;
    };
    for (int column = 0; column < quav::window::FontDialogModel::kColumns; ++column)
        fontGrid->setColumnWidth(column, model_.ColumnWidth(column, textWidth));
    // With the grid's signals blocked, nothing tells the model when setRowCount removes the
    // current row, so the row is handed over here.
    model_.SetCurrentRow(fontGrid->currentRow());
}

void FontDialog::ChooseFont()
{
    show();
    raise();
    activateWindow();
    // A hide during the fill has already emitted choiceEnded with no loop listening, so a wait
    // begun after it could go on with no dialog on screen to end it.
    if (!FillFontList() || !Chosen().empty() || !isVisible())
        return;

    // Waits in the event loop: OK, Cancel or closing end the wait through
    // choiceEnded, and so does any other window of the application becoming
    // the active one (the dialog then stays open).
    QEventLoop loop;
    const QPointer<QWindow> own = windowHandle();
    connect(this, &FontDialog::choiceEnded, &loop, &QEventLoop::quit);
    // Deleting the dialog during the wait no longer reaches this class's hideEvent, so destroyed
    // has to end the loop.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A null window means that no window of the application has the focus, as when the user turns
    // to another program; the wait goes on then.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&loop, own](QWindow* window) {
        if (window && window != own)
            loop.quit();
    });
    // Use no member after this call: the dialog may have been deleted while the loop ran.
    loop.exec();
}

void FontDialog::ChooseHighlighted()
{
    // The row is read from the grid at the moment of the press, so the choice rests on what is
    // highlighted now.
    model_.SetCurrentRow(fontGrid->currentRow());
    model_.ChooseCurrent();
    close();
}

void FontDialog::CancelChoice()
{
    ClearChosen();
    close();
}

void FontDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Every opening starts on the list, as the first one does: a window
    // would otherwise give the keyboard back to the button that closed it.
    fontGrid->setFocus(Qt::OtherFocusReason);
    FillOnShow();
}

void FontDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising sends a spontaneous hide, which must not end the wait in ChooseFont.
    if (!event->spontaneous())
        emit choiceEnded();
}

void FontDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; the layout
    // is set on gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FillOnActivate();
}

void FontDialog::FillOnShow()
{
    model_.SetCurrentRow(fontGrid->currentRow());
    model_.Shown();
    RenderExample();
}

// Moves the controls slightly from where the constructor put them. The grid grows from 632 by 288
// to 633 by 300, and its bottom at 9 + 300 = 309 stays above the example box at 312. OK moves from
// x 464 to 472 and ends at 552, 8 pixels before Cancel.
void FontDialog::FillOnActivate()
{
    fontGrid->setGeometry(9, 9, 633, 300);
    exampleBox->setGeometry(8, 312, 449, 49);
    exampleLabel->setGeometry(32, 16, 409, 29);
    okButton->setGeometry(472, 320, 80, 40);
    cancelButton->setGeometry(560, 320, 80, 40);
}

void FontDialog::RenderExample()
{
    exampleLabel->setText(QString::fromStdString(model_.ExampleCaption()));
    // Without a face the caption still changes, but the label keeps the font it had.
    if (model_.ExampleFace().empty())
        return;
    // The face's family and style, as the system has them, so that a bold
    // or oblique face is drawn bold or oblique.
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families())
        families.push_back(family.toStdString());
    const quav::window::FaceStyle face = quav::window::SplitFace(model_.ExampleFace(), families);
    const QString family = QString::fromStdString(face.family);
    const QString style = QString::fromStdString(face.style);
    QFont font = exampleLabel->font();
    font.setFamilies({family});
    // The label's font may carry the style name of the face shown before, and a style name
    // overrides weight and slant in font matching. It is cleared first, so that bold and italic
    // count when the family has no style of the new name.
    font.setStyleName(QString());
    font.setBold(face.bold);
    font.setItalic(face.italic);
    if (!style.isEmpty() && QFontDatabase::styles(family).contains(style))
        font.setStyleName(style);
    font.setPixelSize(kExampleFont);
    exampleLabel->setFont(font);
}

void FontDialog::CentreOnDesktop()
{
    CentreOnScreen(*this, frameGeometry().size());
}
