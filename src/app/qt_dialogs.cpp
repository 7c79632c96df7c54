/*
 * Runs the program's modal Qt dialogs: a file chooser, a message box and a yes/no question.
 * ChooseFile builds a new QFileDialog for each request, has ConfigureOpenDialog set it up, and
 * turns the outcome into an optional path. The only state that changes between calls is the last
 * browsed folder, where the next request starts unless it asks for the program folder.
 */
#include "qt_dialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QMessageBox>

#include "app_title.h"
#include "file_filter.h"

namespace {

// Icons and type names from what a directory listing already tells. The
// toolkit's own provider reads a file's first bytes to guess its type, which
// blocks for good on a pipe without a writer or on /proc/kmsg.
class ListingIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        // Pipes, sockets and device nodes are neither a directory nor a regular file, so they end
        // here.
        if (!info.isFile())
            return QStringLiteral("Special file");
        // Only the part after the last dot counts: "a.tar.gz" gives "GZ File".
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

}  // namespace

void ConfigureOpenDialog(QFileDialog& dialog, const quav::FileRequest& request, const QString& folder)
{
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    // The dialog does not take ownership of its provider, so one static object serves every dialog
    // and outlives them.
    static ListingIconProvider listingIcons;
    dialog.setIconProvider(&listingIcons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // An empty list has no first element to select.
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
}

QtDialogs::QtDialogs(QString programFolder) : programFolder_(std::move(programFolder)), lastFolder_(programFolder_) {}

std::optional<std::filesystem::path> QtDialogs::ChooseFile(QWidget* parent, const quav::FileRequest& request)
{
    QFileDialog dialog(parent);
    ConfigureOpenDialog(dialog, request, request.startInProgramFolder ? programFolder_ : lastFolder_);
    // Cancelling returns before lastFolder_ is touched, so the remembered folder survives.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // This also follows a request that started in the program folder.
    lastFolder_ = dialog.directory().absolutePath();
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

void QtDialogs::Message(QWidget* parent, const std::string& text, const std::string& detail)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    if (!detail.empty())
        box.setInformativeText(QString::fromStdString(detail));
    box.exec();
}

bool QtDialogs::AskYesNo(QWidget* parent, const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box without an answer counts as No.
    return box.exec() == QMessageBox::Yes;
}
