#pragma once

#include <QString>

#include "dialogs.h"

class QFileDialog;

// Sets up the open-file dialog for one request: our own dialog (so it
// behaves the same on every desktop), the filters with the first selected,
// and any name accepted, found or not; reading it is the action's business.
// The dialog never opens a file it lists: icons and types come from the
// name and the kind of entry, so pipes, device nodes and /proc cannot
// block it.
void ConfigureOpenDialog(QFileDialog& dialog, const quav::FileRequest& request, const QString& folder);

// The dialogs as the user sees them: QFileDialog and QMessageBox.
class QtDialogs : public Dialogs {
public:
    // `programFolder` is where a request that asks for it starts browsing.
    explicit QtDialogs(QString programFolder);

    std::optional<std::filesystem::path> ChooseFile(QWidget* parent, const quav::FileRequest& request) override;
    void Message(QWidget* parent, const std::string& text, const std::string& detail) override;
    bool AskYesNo(QWidget* parent, const std::string& caption, const std::string& text) override;

private:
    QString programFolder_;
    QString lastFolder_;
};
