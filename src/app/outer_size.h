#pragma once

#include <QSize>

class QWidget;

// Window sizes are designed with the frame included; Qt sizes the client area.
// Once the window system has reported its frame, resizes the window so that
// frame and client together take `outer`. False while there is no frame yet
// (no window manager), when the client area simply takes `outer`.
bool ResizeToOuterSize(QWidget& window, QSize outer);

// Places a window whose outer size is `outer` at the centre of its screen.
void CentreOnScreen(QWidget& window, QSize outer);
