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
// The strip below the panel holds the waiting text and the button, so the whole window is 75 + 38
// = 113 pixels high.
constexpr int kCancelStrip = 38;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* owner, quav::window::ProgressModel& model) :
    QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), model_(model)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(kPanelWidth, kPanelHeight + kCancelStrip);
    // The keyboard stays where the user left it, in the main window: typing
    // during a send or the countdown is never lost, and no window manager's
    // late focus change can leave the keyboard nowhere. Not even a click on
    // its button gives it the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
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
    gaugeWidget->setGeometry(kBevels, kBevels, kPanelWidth - 2 * kBevels, kPanelHeight - 2 * kBevels);

    waitingLabel = new QLabel(this);
    waitingLabel->setObjectName(QStringLiteral("waitingLabel"));
    waitingLabel->setGeometry(8, kPanelHeight + 6, kPanelWidth - 112, 26);

    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(kPanelWidth - 96, kPanelHeight + 6, 88, 26);
    cancelButton->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelRequested);

    model_.SetListener([this](quav::window::ProgressModel::Part part) { Render(part); });
    Render(quav::window::ProgressModel::Part::Window);
}

ProgressWindow::~ProgressWindow()
{
    model_.SetListener({});
}

void ProgressWindow::Render(quav::window::ProgressModel::Part part)
{
    using Part = quav::window::ProgressModel::Part;
    switch (part) {
    case Part::Gauge:
        // A gauge change returns early and emits no rendered() signal.
        gaugeWidget->GaugeChanged();
        return;
    case Part::Raise:
        ShowProgress();
        break;
    case Part::Window:
        cancelButton->setText(QString::fromUtf8(model_.ButtonCaption()));
        waitingLabel->setText(QString::fromStdString(model_.WaitingText()));
        if (!model_.Visible() && isVisible()) {
            // Asked before hide(), since a hidden window is no longer the active one.
            const bool hadKeyboard = isActiveWindow();
            hide();
            if (hadKeyboard)
                emit keyboardReleased();
        } else if (model_.Visible() && !isVisible()) {
            ShowProgress();
        }
        break;
    }
    emit rendered();
}

void ProgressWindow::ShowProgress()
{
    // Only the first showing centres the window; after that it stays where the user moved it.
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        placed_ = true;
    }
    show();
    raise();
}

// Reached only while this window has the keyboard, for example after a click on it.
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
