#include "qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

#include "file_filter.h"
#include "qt_event_loop.h"
#include "system_activation.h"
#include "window/app_title.h"

namespace {

// Room a title bar takes beside its title: the icon, the buttons and the
// frame's own margins, as window managers commonly draw them.
constexpr int kTitleBarExtras = 160;
// How long the windows beneath a closed dialog get to be drawn again.
constexpr std::chrono::milliseconds kRedrawAfterDialog{30};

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
        if (!info.isFile())
            return QStringLiteral("Special file");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

// The windows a dialog covered are drawn again, and the one with the
// keyboard is the active one, before anything else happens, such as a send
// that keeps the event loop waiting: the window system exposes them only
// once the dialog has gone.
void RedrawWindows()
{
    const auto redraw = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !window->isModal())
                window->repaint();
    };
    redraw();
    QtEventLoop().WaitProcessingEvents(kRedrawAfterDialog);
    redraw();
    // The window beneath has the keyboard again, for the widgets too.
    FollowSystemActivation();
}

}  // namespace

void ConfigureOpenDialog(QFileDialog& dialog, const quav::FileRequest& request, const QString& folder)
{
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    static ListingIconProvider listingIcons;
    dialog.setIconProvider(&listingIcons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // Size, type and date as wide as what they show; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("Name")) * 2);
    }
    const QFontMetrics text(dialog.font());
    dialog.resize(std::max(dialog.width(), text.horizontalAdvance(QLatin1Char('x')) * 100),
                  std::max(dialog.height(), text.height() * 28));
}

void FitTitle(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

QtDialogs::QtDialogs(QString programFolder, QString title) :
    programFolder_(std::move(programFolder)), lastFolder_(programFolder_), title_(std::move(title))
{}

QWidget* QtDialogs::Parent() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return owner_;
}

std::optional<std::filesystem::path> QtDialogs::ChooseFile(const quav::FileRequest& request)
{
    std::optional<std::filesystem::path> chosen;
    {
        QFileDialog dialog(Parent());
        ConfigureOpenDialog(dialog, request, request.startInProgramFolder ? programFolder_ : lastFolder_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            lastFolder_ = dialog.directory().absolutePath();
            chosen = std::filesystem::path(dialog.selectedFiles().first().toStdString());
        }
    }
    // Once the dialog is gone, and with it the popup of completions that a
    // typed name leaves open.
    RedrawWindows();
    return chosen;
}

void QtDialogs::Message(const std::string& text, const std::string& detail)
{
    QMessageBox box(QMessageBox::NoIcon, title_, QString::fromStdString(text),
                    QMessageBox::Ok, Parent());
    if (!detail.empty())
        box.setInformativeText(QString::fromStdString(detail));
    FitTitle(box);
    box.exec();
    RedrawWindows();
}

bool QtDialogs::AskYesNo(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, Parent());
    box.setDefaultButton(QMessageBox::Yes);
    FitTitle(box);
    const bool yes = box.exec() == QMessageBox::Yes;
    RedrawWindows();
    return yes;
}
