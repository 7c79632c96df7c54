/*
 * Turns an outer window size into a client size by taking off the frame's margins, and centres a
 * window by its outer size.
 */
#include "outer_size.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

bool ResizeToOuterSize(QWidget& window, QSize outer)
{
    const QWindow* handle = window.windowHandle();
    if (!handle)
        return false;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull())
        return false;
    // With margins of 4 at the left, right and bottom and 28 at the top, an outer 400 by 260 gives
    // a client of 392 by 228.
    window.resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
    return true;
}

void CentreOnScreen(QWidget& window, QSize outer)
{
    const QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect rect(QPoint(0, 0), outer);
    rect.moveCenter(screen->availableGeometry().center());
    window.move(rect.topLeft());
}
