#include "system_activation.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void FollowSystemActivation()
{
    // While a popup is open the widgets rightly keep their own account.
    if (QApplication::activePopupWidget())
        return;
    const QWindow* focused = QGuiApplication::focusWindow();
    if (!focused)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() != focused || !window->isVisible())
            continue;
        if (QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        return;
    }
}
