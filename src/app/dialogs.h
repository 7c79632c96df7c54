#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/download_host.h"

class QWidget;

// The modal dialogs the main window runs. Behind an interface so that tests
// can answer them without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The open-file dialog `dlOpenBin`. Empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(QWidget* parent, const quav::FileRequest& request) = 0;

    // A box with the application's title, the text, the detail below it and OK.
    virtual void Message(QWidget* parent, const std::string& text, const std::string& detail) = 0;

    // A Yes/No question with a warning icon. True for Yes.
    virtual bool AskYesNo(QWidget* parent, const std::string& caption, const std::string& text) = 0;
};
