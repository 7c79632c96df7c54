/*
 * Draws a frameless progress window with a gauge on a bevelled panel and a Cancel button below,
 * and reports every wish to stop through one signal. The button, Escape and a close request all
 * emit cancelRequested; none of them hides the window, which is left to the code that owns it. The
 * gauge is set and read by that code directly.
 */
#include "tfrm_progress.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kPanelWidth = 670;
constexpr int kPanelHeight = 75;
constexpr int kBevels = 4;  // the border and both bevels, on each side
constexpr int kCancelStrip = 38;

}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner, int maxValue, int minValue, int progress)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(kPanelWidth, kPanelHeight + kCancelStrip);
    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    Panel1->setGeometry(0, 0, kPanelWidth, kPanelHeight);

    auto* inner = new QFrame(Panel1);
    inner->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    inner->setGeometry(Panel1->contentsRect());

    ggProgress = new GaugeWidget(Panel1);
    ggProgress->setObjectName(QStringLiteral("ggProgress"));
    // Inset by the bevels on both sides, the gauge measures 662 by 67 inside the 670 by 75 panel.
    ggProgress->setGeometry(kBevels, kBevels, kPanelWidth - 2 * kBevels, kPanelHeight - 2 * kBevels);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // The button's right edge is at 574 + 88 = 662, 8 pixels from the window's; below it 6 of the
    // window's 113 pixels remain.
    CancelButton->setGeometry(kPanelWidth - 96, kPanelHeight + 6, 88, 26);
    connect(CancelButton, &QPushButton::clicked, this, &TfrmProgress::cancelRequested);

    quav::Gauge& gauge = ggProgress->gauge();
    gauge.SetMaxValue(maxValue);
    gauge.SetMinValue(minValue);
    gauge.SetProgress(progress);
}

void TfrmProgress::ShowProgress()
{
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // Set even when no screen was found, so the placing is attempted once only.
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TfrmProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        // Returning here keeps Escape from the default handling, which passes an unused key on.
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    // The window goes when its send or countdown ends; a close from the
    // window system asks for that end instead.
    event->ignore();
    emit cancelRequested();
}
