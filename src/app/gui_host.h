#pragma once

#include <chrono>

#include "window/window_host.h"

class Dialogs;
class QWidget;

// Lets pending events through for about `duration`, sleeping in the event
// loop meanwhile, so a wait keeps the windows live without spinning.
void WaitProcessingEvents(std::chrono::milliseconds duration);

// Qt's part in the window's actions: the main window's dialogs and Qt's
// event loop.
class GuiDesktop : public quav::window::Desktop {
public:
    GuiDesktop(QWidget& form, Dialogs& dialogs) : form_(form), dialogs_(dialogs) {}

    std::optional<std::filesystem::path> ChooseFile(const quav::FileRequest& request) override;
    void Message(const std::string& text, const std::string& detail) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ProcessEvents() override;
    void WaitProcessingEvents(std::chrono::milliseconds duration) override;

private:
    QWidget& form_;
    Dialogs& dialogs_;
};
