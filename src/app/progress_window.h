#pragma once

#include <QWidget>

#include "gauge_widget.h"

class QFrame;
class QPushButton;

// The borderless progress window: one gauge, and a Cancel button (Esc too)
// so that a send can always be stopped.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    // Sets the gauge's maximum, then minimum, then position; a maximum of 0
    // is ignored by the gauge.
    ProgressWindow(QWidget* owner, int maxValue, int minValue, int progress);

    // Shows the window and brings it to the front; the first showing puts it
    // at the centre of the screen, later ones leave it where it is.
    void ShowProgress();

    QFrame* panel = nullptr;
    GaugeWidget* gaugeWidget = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool placed_ = false;
};
