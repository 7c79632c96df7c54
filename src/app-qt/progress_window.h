#pragma once

#include <QWidget>

#include "gauge_widget.h"
#include "window/progress_model.h"

class QFrame;
class QLabel;
class QPushButton;

// The borderless progress window: one gauge, the words shown while the
// printer takes nothing, and a button (Esc too) that stops the send or
// closes the countdown. Draws its model and forwards the button.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    ProgressWindow(QWidget* owner, quav::window::ProgressModel& model);
    ~ProgressWindow() override;

    // Shows the window and brings it to the front; the first showing puts it
    // at the centre of the screen, later ones leave it where it is. It never
    // takes the keyboard: Esc reaches the main window, which stops the send.
    void ShowProgress();

    QFrame* panel = nullptr;
    GaugeWidget* gaugeWidget = nullptr;
    QLabel* waitingLabel = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    void cancelRequested();
    // The model changed and the window has been drawn again.
    void rendered();
    // The window was hidden while it had the keyboard (a click on it gave
    // it): the main window takes it back.
    void keyboardReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Render(quav::window::ProgressModel::Part part);

    quav::window::ProgressModel& model_;
    bool placed_ = false;
};
