#pragma once

#include <QPointer>
#include <QString>

#include "window/app_title.h"
#include "window/dialogs.h"

class QFileDialog;
class QMessageBox;
class QWidget;

// Sets up the open-file dialog for one request: our own dialog (so it
// behaves the same on every desktop), the filters with the first selected,
// and any name accepted, found or not; reading it is the action's business.
// The dialog never opens a file it lists: icons and types come from the
// name and the kind of entry, so pipes, device nodes and /proc cannot
// block it. Its columns take the width of what they show.
void ConfigureOpenDialog(QFileDialog& dialog, const quav::FileRequest& request, const QString& folder);

// Makes a message box at least as wide as a window manager's title bar
// needs for the box's title, so the title is not shortened.
void FitTitle(QMessageBox& box);

// The dialogs as the user sees them: QFileDialog and QMessageBox, owned by
// the application's active window, or else by the owner given.
class QtDialogs : public quav::window::Dialogs {
public:
    // `programFolder` is where a request that asks for it starts browsing;
    // `title` is every message box's caption.
    explicit QtDialogs(QString programFolder, QString title = QString::fromUtf8(quav::window::kAppTitle));

    void SetOwner(QWidget* owner) { owner_ = owner; }

    std::optional<std::filesystem::path> ChooseFile(const quav::FileRequest& request) override;
    void Message(const std::string& text, const std::string& detail) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;

private:
    QWidget* Parent() const;

    QString programFolder_;
    QString lastFolder_;
    QString title_;
    QPointer<QWidget> owner_;
};
