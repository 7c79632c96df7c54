/*
 * Lets the user put a new job together from the printers a network browse found and a list of
 * steps, and opens it through the window's model. A timer looks at the browse every 100 ms and
 * lists its printers once it is over, with all of them ticked. The rows of printerList match
 * shown_ and those of stepList match steps_ by position, so each pair has to change together. OK
 * needs a ticked printer and a step; accept then asks for a path and hands the draft to the model.
 */
#include "new_job_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using quav::job::StepKind;
using quav::window::JobDraft;

constexpr int kFollowMilliseconds = 100;

// Decides whether AddStep asks for a file. A kind that is not named here is added without one.
bool SendsAFile(StepKind kind)
{
    return kind == StepKind::Firmware || kind == StepKind::DlFirmware || kind == StepKind::Binary;
}

QString KindKey(StepKind kind)
{
    const std::string_view key = quav::job::StepKindKey(kind);
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// "Line 3 night" → "line-3-night.toml", beside the first file the job sends
// (else in the folder the window runs in).
QString OfferedJobFile(const QString& jobName, const std::vector<JobDraft::Step>& steps)
{
    QString folder = QDir::currentPath();
    // Steps without a file are passed over: with Init first and then a firmware file in /data/fw,
    // the folder is /data/fw.
    for (const JobDraft::Step& step : steps) {
        if (!step.file.empty()) {
            folder = QFileInfo(QString::fromStdString(step.file)).absolutePath();
            break;
        }
    }
    // "(Test) #2" becomes "(test) #2", then "-test-2" as each run of other characters turns into
    // one dash, and then "test-2". A name of nothing but punctuation ends up empty and gives
    // "job.toml".
    QString stem = jobName.toLower();
    stem.replace(QRegularExpression(QStringLiteral("[^\\w]+")), QStringLiteral("-"));
    stem.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    if (stem.isEmpty())
        stem = QStringLiteral("job");
    return folder + QLatin1Char('/') + stem + QStringLiteral(".toml");
}

}  // namespace

// The order matters twice: BuildControls fills the kind list from it, and AddStep uses the chosen
// index to look the kind up again.
const std::vector<StepKind>& NewJobStepKinds()
{
    static const std::vector<StepKind> kinds{StepKind::Firmware, StepKind::DlFirmware, StepKind::Binary, StepKind::Init,
                                             StepKind::ChangeMode};
    return kinds;
}

NewJobDialog::NewJobDialog(quav::window::JobWindowModel& model, quav::window::Dialogs& dialogs,
                           SavePathChooser chooseSavePath, QWidget* parent) :
    QDialog(parent), model_(model), dialogs_(dialogs), chooseSavePath_(std::move(chooseSavePath))
{
    setObjectName(QStringLiteral("newJobDialog"));
    setWindowTitle(tr("New job from found printers"));
    setModal(true);
    BuildControls();
    resize(760, 560);

    // A browse the window started before (this dialog opened, cancelled and
    // opened again) is followed rather than started anew.
    model_.FindPrinters();
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowMilliseconds);
    connect(followTimer_, &QTimer::timeout, this, &NewJobDialog::FollowTheBrowse);
    followTimer_->start();
    // Called at once so that the status, and the printers of a browse that is already over, appear
    // without waiting for the first timeout.
    FollowTheBrowse();
    ShowSteps();
}

void NewJobDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    // Created in the order Tab visits them.
    findStatus = new QLabel(this);
    findStatus->setObjectName(QStringLiteral("findStatus"));
    findStatus->setWordWrap(true);
    findStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(findStatus);

    auto* printersLabel = new QLabel(tr("&Printers"), this);
    printerList = new QTreeWidget(this);
    printerList->setObjectName(QStringLiteral("printerList"));
    printerList->setHeaderLabels({tr("Printer"), tr("Host"), tr("Address"), tr("UUID")});
    printerList->setRootIsDecorated(false);
    printerList->setUniformRowHeights(true);
    printerList->setAllColumnsShowFocus(true);
    printersLabel->setBuddy(printerList);
    layout->addWidget(printersLabel);
    layout->addWidget(printerList, 1);

    auto* lookAgainRow = new QHBoxLayout;
    lookAgainButton = new QPushButton(tr("&Look again"), this);
    lookAgainButton->setObjectName(QStringLiteral("lookAgainButton"));
    lookAgainRow->addWidget(lookAgainButton);
    lookAgainRow->addStretch(1);
    layout->addLayout(lookAgainRow);

    auto* stepsLabel = new QLabel(tr("S&teps"), this);
    stepList = new QListWidget(this);
    stepList->setObjectName(QStringLiteral("stepList"));
    stepsLabel->setBuddy(stepList);
    layout->addWidget(stepsLabel);
    layout->addWidget(stepList, 1);

    auto* stepRow = new QHBoxLayout;
    auto* kindLabel = new QLabel(tr("&Kind"), this);
    stepKind = new QComboBox(this);
    stepKind->setObjectName(QStringLiteral("stepKind"));
    for (const StepKind kind : NewJobStepKinds())
        stepKind->addItem(KindKey(kind));
    kindLabel->setBuddy(stepKind);
    addStepButton = new QPushButton(tr("&Add step…"), this);
    addStepButton->setObjectName(QStringLiteral("addStepButton"));
    removeStepButton = new QPushButton(tr("&Remove"), this);
    removeStepButton->setObjectName(QStringLiteral("removeStepButton"));
    stepRow->addWidget(kindLabel);
    stepRow->addWidget(stepKind);
    stepRow->addWidget(addStepButton);
    stepRow->addWidget(removeStepButton);
    stepRow->addStretch(1);
    layout->addLayout(stepRow);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(tr("Job &name"), this);
    nameEdit = new QLineEdit(QStringLiteral("New job"), this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameLabel->setBuddy(nameEdit);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameEdit, 1);
    layout->addLayout(nameRow);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    okButton->setText(tr("OK…"));
    okButton->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);

    // Ticking or clearing a printer arrives as itemChanged. Code that fills the list blocks this
    // signal and calls UpdateOk itself.
    connect(printerList, &QTreeWidget::itemChanged, this, &NewJobDialog::UpdateOk);
    connect(lookAgainButton, &QPushButton::clicked, this, &NewJobDialog::LookAgain);
    connect(addStepButton, &QPushButton::clicked, this, &NewJobDialog::AddStep);
    connect(removeStepButton, &QPushButton::clicked, this, &NewJobDialog::RemoveStep);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewJobDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NewJobDialog::reject);
}

void NewJobDialog::FollowTheBrowse()
{
    const bool finding = model_.FindingPrinters();
    lookAgainButton->setEnabled(!finding);
    QString status = QString::fromStdString(model_.FindStatus());
    // Filled once per browse. Filling it at every timeout would tick again, within 100 ms, each
    // printer the user had cleared.
    if (!finding && !listedTheLastBrowse_) {
        listedTheLastBrowse_ = true;
        shown_ = model_.FoundPrinters();
        // Each text and tick set below would otherwise emit itemChanged and run UpdateOk; one call
        // after the loop does instead.
        const QSignalBlocker quiet(printerList);
        printerList->clear();
        for (const quav::AnnouncedPrinter& printer : shown_) {
            auto* item = new QTreeWidgetItem(printerList);
            item->setText(0, QString::fromStdString(printer.instance));
            item->setText(1, QString::fromStdString(printer.host));
            // The row shows the first address; shown_ keeps the complete list for the draft.
            item->setText(2, printer.addresses.empty() ? QString() : QString::fromStdString(printer.addresses.front()));
            item->setText(3, QString::fromStdString(printer.Uuid()));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
        for (int column = 0; column < printerList->columnCount(); ++column)
            printerList->resizeColumnToContents(column);
        if (printerList->topLevelItemCount() > 0)
            printerList->setCurrentItem(printerList->topLevelItem(0));
        UpdateOk();
    }
    // The status is read anew from the model on each call, so this line is not added twice.
    if (!finding && shown_.empty())
        status += QLatin1Char('\n') + tr("No printer to start a job on: a new job needs at least one.");
    // The label's text can be selected with the mouse, so it is set only when the words have
    // changed.
    if (findStatus->text() != status)
        findStatus->setText(status);
}

void NewJobDialog::LookAgain()
{
    // When no new browse was started, the printers and their ticks stay as they are.
    if (!model_.FindPrinters())
        return;
    // Makes FollowTheBrowse list the printers again once the new browse is over. Until then list
    // and shown_ are both empty, and UpdateOk turns OK off.
    listedTheLastBrowse_ = false;
    shown_.clear();
    {
        const QSignalBlocker quiet(printerList);
        printerList->clear();
    }
    UpdateOk();
    FollowTheBrowse();
}

void NewJobDialog::AddStep()
{
    const int index = stepKind->currentIndex();
    if (index < 0)
        return;
    JobDraft::Step step;
    step.kind = NewJobStepKinds()[static_cast<std::size_t>(index)];
    if (SendsAFile(step.kind)) {
        quav::FileRequest request;
        // Firmware comes under many names: every file is offered.
        request.filter = "All files|*";
        // Cancelling the file choice leaves the steps unchanged.
        const auto chosen = dialogs_.ChooseFile(request);
        if (!chosen)
            return;
        step.file = chosen->string();
    }
    steps_.push_back(std::move(step));
    ShowSteps();
    // ShowSteps rebuilt the list and lost the current row, so the new step is selected, ready for
    // Remove.
    stepList->setCurrentRow(stepList->count() - 1);
}

void NewJobDialog::RemoveStep()
{
    const int row = stepList->currentRow();
    if (row < 0 || row >= static_cast<int>(steps_.size()))
        return;
    steps_.erase(steps_.begin() + row);
    ShowSteps();
    // The step that moved up is selected, or the new last one. Removing row 2 of three leaves two
    // rows and selects row 1; removing the last step left gives -1, no row.
    stepList->setCurrentRow(std::min(row, stepList->count() - 1));
}

void NewJobDialog::ShowSteps()
{
    // Built anew from steps_ each time, so the numbers run from 1 without a gap after a removal.
    stepList->clear();
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const JobDraft::Step& step = steps_[i];
        QString line = QString::number(i + 1) + QStringLiteral(". ") + KindKey(step.kind);
        if (!step.file.empty())
            line += QStringLiteral("  ") + QString::fromStdString(step.file);
        stepList->addItem(line);
    }
    removeStepButton->setEnabled(!steps_.empty());
    UpdateOk();
}

// accept relies on the button's state as its check, so whatever changes the ticks or the steps has
// to end up here.
void NewJobDialog::UpdateOk()
{
    bool anyChosen = false;
    for (int i = 0; i < printerList->topLevelItemCount(); ++i)
        anyChosen = anyChosen || printerList->topLevelItem(i)->checkState(0) == Qt::Checked;
    okButton->setEnabled(anyChosen && !steps_.empty());
}

JobDraft NewJobDialog::Draft() const
{
    JobDraft draft;
    draft.name = nameEdit->text().toStdString();
    draft.steps = steps_;
    // Printers are taken from shown_ by row, not from the row's texts, so the draft gets each one
    // complete, with the addresses the list does not show.
    for (int i = 0; i < printerList->topLevelItemCount() && i < static_cast<int>(shown_.size()); ++i)
        if (printerList->topLevelItem(i)->checkState(0) == Qt::Checked)
            draft.printers.push_back(shown_[static_cast<std::size_t>(i)]);
    return draft;
}

void NewJobDialog::accept()
{
    // Enter reaches the default button even while it is disabled.
    if (!okButton->isEnabled())
        return;
    // An empty path means the choice was cancelled; the dialog stays open with its entries.
    QString path = chooseSavePath_(tr("Save the new job"), tr("Job files (*.toml);;All files (*)"),
                                   OfferedJobFile(nameEdit->text(), steps_));
    if (path.isEmpty())
        return;
    // "night" becomes "night.toml", while "night.job" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".toml");
    const std::string chosen = path.toStdString();
    // An empty text means the draft was opened. Otherwise the text is shown and the dialog stays
    // open, so the user can change the entries or the path and try again.
    const std::string error = model_.OpenDraft(Draft(), chosen);
    if (!error.empty()) {
        dialogs_.Message(error, "");
        return;
    }
    QDialog::accept();
}
