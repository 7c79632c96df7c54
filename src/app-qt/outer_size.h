#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

class QWidget;

// Window sizes are designed with the frame included; Qt sizes the client
// area. A window manager tells its frame only after the window is shown,
// and may change it once more: each time the frame becomes known or changes,
// the window is resized so that frame and client together take the outer
// size, and centred on its screen. Without a window manager there is no
// frame, and the client area simply takes the outer size.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget& window, QSize outer);

    // The window's size is no longer the designed one (a code word set its
    // height): frames told from now on leave it alone.
    void Release() { released_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget& window_;
    QSize outer_;
    QMargins applied_;
    bool released_ = false;
    bool applying_ = false;
};

// Places a window whose outer size is `outer` at the centre of its screen.
void CentreOnScreen(QWidget& window, QSize outer);
