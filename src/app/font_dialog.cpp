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

FontDialog::FontDialog(QWidget* parent, Message message, SourceFactory makeSource) :
    QWidget(parent, Qt::Window), message_(std::move(message)), makeSource_(std::move(makeSource))
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("Select Font"));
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
    connect(fontGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { SelectCell(column, row); });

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
}

bool FontDialog::FillFontList()
{
    ClearChosen();
    CentreOnDesktop();

    std::optional<std::vector<quav::FontRow>> rows;
    try {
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
    const QSignalBlocker blocker(fontGrid);
    rows_ = std::move(*rows);
    const int count = static_cast<int>(rows_.size());
    fontGrid->setRowCount(std::max(count, 1));
    if (count == 0) {
        // The one row left must not offer a font of an earlier fill.
        for (int column = 0; column < 3; ++column)
            delete fontGrid->takeItem(0, column);
    }
    const auto cell = [](const std::string& text) {
        auto* item = new QTableWidgetItem(QString::fromStdString(text));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    };
    for (int row = 0; row < count; ++row) {
        const quav::FontRow& font = rows_[static_cast<std::size_t>(row)];
        fontGrid->setItem(row, 0, cell(font.name));
        fontGrid->setItem(row, 1, cell(font.file));
        fontGrid->setItem(row, 2, cell(font.SizeText()));
    }
    fontGrid->setColumnWidth(0, 280);
    fontGrid->setColumnWidth(1, 150);
    fontGrid->setColumnWidth(2, 150);
    return true;
}

void FontDialog::ChooseFont()
{
    show();
    raise();
    activateWindow();
    if (!FillFontList() || !chosen_.empty() || !isVisible())
        return;

    // Waits in the event loop: OK, Cancel or closing end the wait through
    // choiceEnded, and so does any other window of the application becoming
    // the active one (the dialog then stays open).
    QEventLoop loop;
    const QPointer<QWindow> own = windowHandle();
    connect(this, &FontDialog::choiceEnded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&loop, own](QWindow* window) {
        if (window && window != own)
            loop.quit();
    });
    loop.exec();
}

void FontDialog::ChooseHighlighted()
{
    const int row = fontGrid->currentRow();
    if (row >= 0 && row < static_cast<int>(rows_.size())) {
        const quav::FontRow& font = rows_[static_cast<std::size_t>(row)];
        chosen_ = {font.name, font.file, font.path};
    } else {
        chosen_ = {};
    }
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
    ApplyOuterSize();
    if (!event->spontaneous())
        FillOnShow();
}

void FontDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit choiceEnded();
}

void FontDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FillOnActivate();
}

void FontDialog::FillOnShow()
{
    SetExample(fontGrid->currentRow());
}

void FontDialog::FillOnActivate()
{
    fontGrid->setGeometry(9, 9, 633, 300);
    exampleBox->setGeometry(8, 312, 449, 49);
    exampleLabel->setGeometry(32, 16, 409, 29);
    okButton->setGeometry(472, 320, 80, 40);
    cancelButton->setGeometry(560, 320, 80, 40);
}

void FontDialog::SelectCell(int /*column*/, int row)
{
    SetExample(row);
}

void FontDialog::SetExample(int row)
{
    const QTableWidgetItem* item = row >= 0 ? fontGrid->item(row, 0) : nullptr;
    const QString text = item ? item->text() : QString();
    const qsizetype mark = text.indexOf(kTrueTypeMark);  // from 0; -1 when absent
    const QString caption = mark > 0 ? text.left(mark) : QString();
    exampleLabel->setText(caption);
    // The caption ends with the blank before the mark; the face is the rest.
    const QString face = caption.left(caption.size() - 1);
    if (!face.isEmpty()) {
        QFont font = exampleLabel->font();
        font.setFamily(face);
        font.setPixelSize(kExampleFont);
        exampleLabel->setFont(font);
    }
}

void FontDialog::CentreOnDesktop()
{
    CentreOnScreen(*this, frameGeometry().size());
}

void FontDialog::ApplyOuterSize()
{
    if (outerSizeApplied_)
        return;
    outerSizeApplied_ = true;
    ResizeToOuterSize(*this, {kOuterWidth, kOuterHeight});
}
