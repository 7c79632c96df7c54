/*
 * Lets the user pick a font from a grid, with an example of the highlighted one, and keeps the
 * result in the model. ChooseFont shows the window, fills the grid and waits in a nested event
 * loop; OK stores the choice, Cancel clears it, and both close the window. The hide event then
 * emits choiceEnded, which ends the wait. The caller reads the outcome from Chosen, where empty
 * means no font was picked.
 */
#include "font_dialog.h"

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

FontDialog::FontDialog(QWidget* parent, Message message, SourceFactory makeSource) :
    QWidget(parent, Qt::Window), message_(std::move(message)), makeSource_(std::move(makeSource))
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("Select Font"));
    // Closing this window must not count as closing the application's last one.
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
    fontGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fontGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fontGrid->setCurrentCell(0, 0);
    // Connected after the first current cell is set, so building the grid does not call back into
    // the model. Only the row matters, as whole rows are selected.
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
    // A choice left from an earlier run would make ChooseFont return at once with the old font.
    ClearChosen();
    CentreOnDesktop();

    std::string message;
    try {
        const auto source = makeSource_();
        message = model_.Fill(*source);
    } catch (const std::exception& error) {
        // False keeps ChooseFont from waiting. The dialog, already shown by then, is not hidden
        // here.
        message_(this, error.what(), {});
        return false;
    }
    if (!message.empty()) {
        // A value that cannot be read stops the fill; the grid keeps its rows.
        message_(this, message, {});
        // With kCantOpenFont the dialog stays usable and ChooseFont goes on to wait; any other
        // message ends the attempt. Either way the rows are not drawn anew.
        return message == quav::kCantOpenFont;
    }
    RenderRows();
    return true;
}

void FontDialog::RenderRows()
{
    // The example follows the user's selection only, not the refill.
    const QSignalBlocker blocker(fontGrid);
    const int count = model_.RowCount();
    // Lowering the count also deletes the items of the rows cut off.
    fontGrid->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < quav::window::FontDialogModel::kColumns; ++column) {
            const std::string text = model_.Cell(row, column);
            // takeItem hands the item over to the caller, hence the delete; for a cell without an
            // item it gives null, which delete accepts.
            if (text.empty()) {
                // An empty row must not offer a font of an earlier fill.
                delete fontGrid->takeItem(row, column);
                continue;
            }
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The grid owns the item from here on and deletes the one it replaces.
            fontGrid->setItem(row, column, item);
        }
    }
    for (int column = 0; column < quav::window::FontDialogModel::kColumns; ++column)
        fontGrid->setColumnWidth(column, quav::window::FontDialogModel::kColumnWidths[column]);
    // With the signals blocked the model has not heard of a current row that moved when rows were
    // removed, so it is told directly.
    model_.SetCurrentRow(fontGrid->currentRow());
}

void FontDialog::ChooseFont()
{
    // Showing a hidden dialog runs FillOnShow first, so the example is drawn from the model as it
    // was before this fill.
    show();
    raise();
    activateWindow();
    // The user can answer or close the dialog while a message of the fill is open. choiceEnded
    // would then have been emitted before the loop listens for it, and the wait would miss it.
    if (!FillFontList() || !Chosen().empty() || !isVisible())
        return;

    // Waits in the event loop: OK, Cancel or closing end the wait through
    // choiceEnded, and so does any other window of the application becoming
    // the active one (the dialog then stays open).
    QEventLoop loop;
    const QPointer<QWindow> own = windowHandle();
    connect(this, &FontDialog::choiceEnded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The window is null when the focus leaves for another program, and the wait goes on. Naming
    // the loop as context drops this connection when the loop goes out of scope.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&loop, own](QWindow* window) {
        if (window && window != own)
            loop.quit();
    });
    // The dialog may have been destroyed during the wait, so no member may be used after this.
    loop.exec();
}

void FontDialog::ChooseHighlighted()
{
    // The choice is stored before close(), whose hide event ends the wait in ChooseFont.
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
    // Spontaneous events come from the window system, such as restoring a minimized window, and do
    // not start a new showing.
    if (!event->spontaneous())
        FillOnShow();
}

void FontDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimizing hides the window spontaneously and must not end the choice.
    if (!event->spontaneous())
        emit choiceEnded();
}

void FontDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event is sent on losing activation as well; only gaining it counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FillOnActivate();
}

void FontDialog::FillOnShow()
{
    model_.SetCurrentRow(fontGrid->currentRow());
    model_.Shown();
    RenderExample();
}

void FontDialog::FillOnActivate()
{
    // Replaces the constructor's layout: the grid grows from 632 by 288 to 633 by 300, and OK
    // moves from 464 to 472. The values are fixed, so repeated activations change nothing more.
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
    QFont font = exampleLabel->font();
    font.setFamily(QString::fromStdString(model_.ExampleFace()));
    font.setPixelSize(kExampleFont);
    exampleLabel->setFont(font);
}

void FontDialog::CentreOnDesktop()
{
    // The size includes the window's frame, so the window is centred as seen on the screen, not
    // just its contents.
    CentreOnScreen(*this, frameGeometry().size());
}
