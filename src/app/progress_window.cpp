/*
 * Shows a progress model as a frameless window with a gauge in a bevelled panel and a text and a
 * button below it. The model reports changes through the listener set in the constructor, and
 * Render brings the widgets into line with it. The button, Esc and a close from the window system
 * only emit cancelRequested; none of them hides the window by itself.
 */
#include "progress_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kPanelWidth = 670;
constexpr int kPanelHeight = 75;
constexpr int kBevels = 4;  // the border and both bevels, on each side
constexpr int kCancelStrip = 38;

}  // namespace

// The model is kept by reference and must outlive this window, whose destructor still calls it.
ProgressWindow::ProgressWindow(QWidget* owner, quav::window::ProgressModel& model) :
    QWidget(owner, Qt::Window | Qt::FramelessWindowHint), model_(model)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(kPanelWidth, kPanelHeight + kCancelStrip);
    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);

    panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);

    auto* inner = new QFrame(panel);
    inner->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    inner->setGeometry(panel->contentsRect());

    gaugeWidget = new GaugeWidget(panel, &model_.gauge());
    gaugeWidget->setObjectName(QStringLiteral("gaugeWidget"));
    // Four pixels come off each side of the 670 by 75 panel, which leaves 662 by 67.
    gaugeWidget->setGeometry(kBevels, kBevels, kPanelWidth - 2 * kBevels, kPanelHeight - 2 * kBevels);

    waitingLabel = new QLabel(this);
    waitingLabel->setObjectName(QStringLiteral("waitingLabel"));
    waitingLabel->setGeometry(8, kPanelHeight + 6, kPanelWidth - 112, 26);

    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(kPanelWidth - 96, kPanelHeight + 6, 88, 26);
    connect(cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelRequested);

    model_.SetListener([this](quav::window::ProgressModel::Part part) { Render(part); });
    // Shows the state the model already has, without waiting for its first change.
    Render(quav::window::ProgressModel::Part::Window);
}

ProgressWindow::~ProgressWindow()
{
    // The listener captures this window, so the model must not keep it any longer.
    model_.SetListener({});
}

// A gauge change returns early, without the keyboard check and the rendered signal that follow the
// other parts.
void ProgressWindow::Render(quav::window::ProgressModel::Part part)
{
    using Part = quav::window::ProgressModel::Part;
    switch (part) {
    case Part::Gauge:
        gaugeWidget->GaugeChanged();
        return;
    case Part::Raise:
        ShowProgress();
        break;
    case Part::Window:
        cancelButton->setText(QString::fromUtf8(model_.ButtonCaption()));
        waitingLabel->setText(QString::fromStdString(model_.WaitingText()));
        // A window already on screen is left where it is in the stack; Raise is the part that
        // brings it forward.
        if (!model_.Visible())
            hide();
        else if (!isVisible())
            ShowProgress();
        break;
    }
    // The flag is cleared before the signal, so a slot that leads back into Render does not
    // announce the release twice.
    if (tookKeyboard_ && !model_.TakesKeyboard()) {
        tookKeyboard_ = false;
        emit keyboardReleased();
    }
    emit rendered();
}

void ProgressWindow::ShowProgress()
{
    // Centres the window on its first showing only; later ones keep the position it has.
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        placed_ = true;
    }
    const bool takesKeyboard = model_.TakesKeyboard();
    // Has to be set before show(), which consults it to decide whether the window is activated.
    setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    show();
    raise();
    if (takesKeyboard) {
        // Esc reaches the window only while it has the keyboard.
        activateWindow();
        tookKeyboard_ = true;
    }
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The window goes when its send or countdown ends; a close from the
    // window system asks for that end instead.
    event->ignore();
    emit cancelRequested();
}
