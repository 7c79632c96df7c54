/*
 * Keeps a window at its outer size by watching its events. Several kinds of event lead to Apply,
 * because the frame's margins can become known at different moments; Apply acts only when they
 * differ from those it last used. The centring function also serves callers that have no keeper.
 */
#include "outer_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

OuterSizeKeeper::OuterSizeKeeper(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer)
{
    window_.installEventFilter(this);
}

bool OuterSizeKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && !released_ && !applying_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::Paint:
            Apply();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OuterSizeKeeper::Apply()
{
    // There is no handle until the native window exists; a later event tries again.
    const QWindow* handle = window_.windowHandle();
    if (!handle)
        return;
    const QMargins frame = handle->frameMargins();
    // Only a frame newly told counts: a size the user chose later stays.
    if (frame.isNull() || frame == applied_)
        return;
    // Both are set before resize and move, whose own events come back through eventFilter. With an
    // outer size of 800 x 600 and margins of 1 left, 1 right, 30 top and 1 bottom, the client area
    // becomes 798 x 569.
    applied_ = frame;
    applying_ = true;
    window_.resize(outer_.width() - frame.left() - frame.right(), outer_.height() - frame.top() - frame.bottom());
    CentreOnScreen(window_, outer_);
    applying_ = false;
}

void CentreOnScreen(QWidget& window, QSize outer)
{
    const QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places a window by its frame, so the outer size is what must be centred: 800 x 600 on
    // a free area of 1920 x 1080 goes to 560, 240.
    QRect rect(QPoint(0, 0), outer);
    rect.moveCenter(screen->availableGeometry().center());
    window.move(rect.topLeft());
}
