/*
 * Runs the main window for printer jobs: it builds the controls, passes the user's commands to a
 * JobWindowModel and draws what the model then reports. Commands and polls that found a change end
 * in Redraw, which sets the texts, the enabled buttons and the table from the model's state. When
 * the model has a question pending, Redraw schedules it for the event loop, and the answer leads
 * to a further Redraw. Saving goes through a replaceable path chooser and changes nothing on the
 * window itself.
 */
#include "job_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "job_rows_model.h"
#include "new_job_dialog.h"
#include "progress_delegate.h"
#include "system_activation.h"
#include "window/app_title.h"

// Off unless asked for (QT_LOGGING_RULES="quav.jobs.redraw.debug=true"):
// one line per redraw, which the bench counts.
Q_LOGGING_CATEGORY(jobRedraws, "quav.jobs.redraw", QtWarningMsg)

namespace {

using quav::window::JobWindowModel;
using Phase = JobWindowModel::Phase;

constexpr int kPollMilliseconds = 100;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

// Puts a line break between the lines but none after the last, so an empty list gives an empty
// string.
QString Lines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list.join(QLatin1Char('\n'));
}

// Offers a name beside the job file. For /jobs/floor.2.toml the complete base name is "floor.2",
// only the last suffix being dropped, so a report is offered as /jobs/floor.2-report.json. With no
// job file it is job-report.json in the current directory.
QString DefaultSaveName(const std::string& jobFile, JobWindow::Output output)
{
    const QFileInfo job(QString::fromStdString(jobFile));
    const QString folder = jobFile.empty() ? QDir::currentPath() : job.absolutePath();
    const QString stem = jobFile.empty() ? QStringLiteral("job") : job.completeBaseName();
    switch (output) {
    case JobWindow::Output::Report: return folder + QLatin1Char('/') + stem + QStringLiteral("-report.json");
    case JobWindow::Output::Junit: return folder + QLatin1Char('/') + stem + QStringLiteral("-report.xml");
    case JobWindow::Output::Page: return folder + QLatin1Char('/') + stem + QStringLiteral("-report.html");
    }
    return folder;
}

// Our own dialog, as the open-file dialog is, so that it behaves the same on
// every desktop; the keys typed after it reach the window, as after the
// open-file dialog.
QString AskSavePath(QWidget* parent, const QString& caption, const QString& filter, const QString& name)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, name, filter, nullptr, QFileDialog::DontUseNativeDialog);
    FollowSystemActivation();
    return path;
}

}  // namespace

JobWindow::JobWindow(JobWindowModel::Environment environment, std::unique_ptr<quav::window::Dialogs> dialogs,
                     QWidget* parent) :
    QMainWindow(parent),
    model_(std::make_unique<JobWindowModel>(std::move(environment))),
    dialogs_(std::move(dialogs)),
    chooseSavePath_([this](const QString& caption, const QString& filter, const QString& name) {
        // Over the new-job dialog when that asks.
        QWidget* modal = QApplication::activeModalWidget();
        return AskSavePath(modal ? modal : this, caption, filter, name);
    })
{
    setObjectName(QStringLiteral("jobWindow"));
    setWindowTitle(QString::fromUtf8(quav::window::kJobsTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(quav::window::kJobsTitle));
    // Needs model_ to exist already, because the table's rows take a reference to it.
    BuildControls();
    resize(1000, 620);

    pollTimer = new QTimer(this);
    pollTimer->setInterval(kPollMilliseconds);
    connect(pollTimer, &QTimer::timeout, this, &JobWindow::Poll);
    pollTimer->start();
    // Poll redraws only on a change, so the first drawing, with the buttons' enabled states, has
    // to be asked for here.
    Redraw();
}

// C++ destroys this class's members, model_ among them, before the QWidget base deletes the child
// widgets. Left to that order, the table and rows_ would outlive the model they read, so the body
// takes them apart first.
JobWindow::~JobWindow()
{
    pollTimer->stop();
    // The view and its rows read the model: they go before it does.
    table->setModel(nullptr);
    // Deleting a child by hand also removes it from its parent's list, so Qt does not delete it a
    // second time.
    delete rows_;
    rows_ = nullptr;
}

void JobWindow::BuildControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    // Created in the order Tab visits them.
    auto* buttons = new QHBoxLayout;
    // The letter after & is the Alt shortcut. The captions here and the two labels below use O, E,
    // S, T, R, F, P, J, G, L and N once each; a letter used twice would be ambiguous, and Alt with
    // it would no longer press its button directly.
    openButton = MakeButton(central, "openButton", tr("&Open…"));
    newJobButton = MakeButton(central, "newJobButton", tr("N&ew from found printers…"));
    startButton = MakeButton(central, "startButton", tr("&Start"));
    stopButton = MakeButton(central, "stopButton", tr("S&top"));
    retryButton = MakeButton(central, "retryButton", tr("&Retry failed"));
    failedOnlyBox = new QCheckBox(tr("&Failed only"), central);
    failedOnlyBox->setObjectName(QStringLiteral("failedOnlyBox"));
    saveReportButton = MakeButton(central, "saveReportButton", tr("Save re&port…"));
    saveJunitButton = MakeButton(central, "saveJunitButton", tr("Save &JUnit…"));
    savePageButton = MakeButton(central, "savePageButton", tr("Save pa&ge…"));
    for (QWidget* widget : {static_cast<QWidget*>(openButton), static_cast<QWidget*>(newJobButton),
                            static_cast<QWidget*>(startButton),
                            static_cast<QWidget*>(stopButton), static_cast<QWidget*>(retryButton),
                            static_cast<QWidget*>(failedOnlyBox)})
        buttons->addWidget(widget);
    // The stretch takes the spare width, which keeps the three save buttons at the far end of the
    // row.
    buttons->addStretch(1);
    for (QPushButton* button : {saveReportButton, saveJunitButton, savePageButton})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    auto* planLabel = new QLabel(tr("P&lan"), central);
    planText = new QPlainTextEdit(central);
    planText->setObjectName(QStringLiteral("planText"));
    planText->setReadOnly(true);
    // Read-only text still takes the keyboard, so it can be scrolled and
    // copied from; Tab moves on rather than typing a tab.
    planText->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    planText->setTabChangesFocus(true);
    planText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // At most about nine lines tall, so that a long plan scrolls instead of taking the table's
    // room.
    planText->setMaximumHeight(planText->fontMetrics().lineSpacing() * 9);
    // As the label's buddy, the text gets the keyboard when the label's Alt shortcut is pressed.
    planLabel->setBuddy(planText);
    layout->addWidget(planLabel);
    layout->addWidget(planText);

    auto* tableLabel = new QLabel(tr("Pri&nters"), central);
    table = new QTableView(central);
    table->setObjectName(QStringLiteral("printerTable"));
    rows_ = new JobRowsModel(*model_, this);
    table->setModel(rows_);
    table->setItemDelegateForColumn(static_cast<int>(JobWindowModel::Column::Progress), new ProgressDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrow keys move in it.
    table->setTabKeyNavigation(false);
    table->setAlternatingRowColors(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSectionsClickable(true);
    // No column is chosen at first: the rows keep the job file's order and
    // the first click on a heading sorts by it, ascending.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // A click on a heading moves the indicator, and this passes the new column and order on.
    // JobRowsModel::sort sorts the model and refreshes the view itself, so no Redraw is needed.
    connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { rows_->sort(column, order); });
    tableLabel->setBuddy(table);
    layout->addWidget(tableLabel);
    // The only stretch factor in this layout, so the table takes the extra height when the window
    // grows.
    layout->addWidget(table, 1);

    countStrip = new QLabel(central);
    countStrip->setObjectName(QStringLiteral("countStrip"));
    statusLine = new QLabel(central);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(countStrip);
    layout->addWidget(statusLine);
    setCentralWidget(central);

    connect(openButton, &QPushButton::clicked, this, &JobWindow::ChooseJob);
    connect(newJobButton, &QPushButton::clicked, this, &JobWindow::NewFromFoundPrinters);
    connect(startButton, &QPushButton::clicked, this, &JobWindow::Start);
    connect(stopButton, &QPushButton::clicked, this, &JobWindow::Stop);
    connect(retryButton, &QPushButton::clicked, this, &JobWindow::RetryFailed);
    // The filter can change the number of rows, which the view learns of through the Refresh
    // inside Redraw.
    connect(failedOnlyBox, &QCheckBox::toggled, this, [this](bool failedOnly) {
        model_->ShowFailedOnly(failedOnly);
        Redraw();
    });
    connect(saveReportButton, &QPushButton::clicked, this, &JobWindow::SaveReport);
    connect(saveJunitButton, &QPushButton::clicked, this, &JobWindow::SaveJunit);
    connect(savePageButton, &QPushButton::clicked, this, &JobWindow::SavePage);

    auto* quit = new QAction(tr("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // The window has no menu to carry the action; adding it to the window itself is what makes its
    // shortcut work.
    addAction(quit);
    auto* open = new QAction(tr("Open"), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        // Redraw disables the Open button but not this action, so the shortcut has to ask the
        // model itself.
        if (model_->CanOpen())
            ChooseJob();
    });
    addAction(open);
}

void JobWindow::ChooseJob()
{
    quav::FileRequest request;
    // Pairs of description and pattern separated by "|", unlike the ";;" form that ChooseAndSave
    // hands to Qt's file dialog.
    request.filter = "Job files|*.toml|All files|*";
    if (const auto chosen = dialogs_->ChooseFile(request))
        OpenJob(QString::fromStdString(chosen->string()));
}

void JobWindow::NewFromFoundPrinters()
{
    // A public slot can be called while its button is disabled, so the condition is tested again
    // here.
    if (!model_->CanOpen())
        return;
    NewJobDialog dialog(*model_, *dialogs_, chooseSavePath_, this);
    // Blocks until the dialog closes. The dialog works on this window's own model, so the window
    // is redrawn whatever the outcome was.
    dialog.exec();
    Redraw();
}

void JobWindow::OpenJob(const QString& path)
{
    model_->Open(path.toStdString());
    Redraw();
}

void JobWindow::Start()
{
    // Each command redraws at once instead of waiting for the next poll, so a refusal or a new
    // phase shows immediately.
    model_->Start();
    Redraw();
}

void JobWindow::Stop()
{
    model_->Stop();
    Redraw();
}

void JobWindow::RetryFailed()
{
    model_->RetryFailed();
    Redraw();
}

void JobWindow::Poll()
{
    if (model_->Poll(JobWindowModel::Clock::now()))
        Redraw();
}

void JobWindow::Redraw()
{
    ++redraws_;
    qCDebug(jobRedraws) << "redraw" << redraws_;
    const Phase phase = model_->CurrentPhase();
    // The problems first (a refused check has no plan, a refused start has
    // both), then the notes, then the plan.
    QString plan;
    // A blank line separates the groups that have lines, and empty groups leave no gap: problems
    // "a" with plan lines "b" and "c" give "a", a blank line, "b", "c".
    for (const auto* lines : {&model_->Problems(), &model_->Notes(), &model_->PlanLines()})
        if (!lines->empty())
            plan += (plan.isEmpty() ? QString() : QStringLiteral("\n\n")) + Lines(*lines);
    // Only a changed text is set again, so that the reader's place stays.
    if (plan != shownPlan_) {
        planText->setPlainText(plan);
        shownPlan_ = plan;
    }
    openButton->setEnabled(model_->CanOpen());
    newJobButton->setEnabled(model_->CanOpen());
    startButton->setEnabled(model_->CanStart());
    stopButton->setEnabled(model_->CanStop());
    retryButton->setEnabled(model_->CanRetryFailed());
    for (QPushButton* save : {saveReportButton, saveJunitButton, savePageButton})
        save->setEnabled(model_->CanSave());
    // A new set of rows, or a new phase's words (steps once running,
    // outcomes once ended), takes new widths; in between they stay put.
    if (rows_->Refresh() || phase != shownPhase_)
        FitColumns();
    // Refresh stands first in the condition above because it must run on every redraw; with the
    // phase compared first, a new phase would skip it and leave the table out of date. The phase
    // is stored only after that comparison, or a change would never be noticed.
    shownPhase_ = phase;
    countStrip->setText(QString::fromStdString(model_->CountStrip()));
    statusLine->setText(QString::fromStdString(model_->StatusLine()));
    emit redrawn();
    // While the question is on screen, asking_ stops further redraws from scheduling it again.
    // Redraws that come before the timer fires may still queue several calls, which
    // AskTheWavesQuestion sorts out.
    if (model_->Question() && !asking_)
        // After this redraw has reached the screen, not inside it.
        QTimer::singleShot(0, this, &JobWindow::AskTheWavesQuestion);
}

void JobWindow::FitColumns()
{
    // Each column as wide as what it shows, the progress bar wide enough to
    // read.
    table->resizeColumnsToContents();
    // Room for what a column shows once the run goes, before it shows it.
    const struct {
        JobWindowModel::Column column;
        const char* widest;
    } least[] = {{JobWindowModel::Column::Step, "10/10 firmware"},
                 {JobWindowModel::Column::Progress, "xxxxxxxxxxxxxxxx"},
                 {JobWindowModel::Column::Rate, "888.8 KB/s"},
                 {JobWindowModel::Column::TimeLeft, "88:88"}};
    // Measured in the table's own font, so the reserved widths follow the user's font size.
    const QFontMetrics text(table->font());
    for (const auto& [column, widest] : least) {
        const int index = static_cast<int>(column);
        // Only ever widens what the contents asked for. If the contents need 50 pixels and the
        // sample text measures 70, the column gets max(50, 70 + 12) = 82; contents needing 100
        // keep their 100.
        table->setColumnWidth(index, std::max(table->columnWidth(index),
                                              text.horizontalAdvance(QString::fromLatin1(widest)) + 12));
    }
}

void JobWindow::AskTheWavesQuestion()
{
    // Asked afresh, since time has passed since the call was scheduled: the question may be gone,
    // or an earlier queued call may already be showing it.
    const auto question = model_->Question();
    if (!question || asking_)
        return;
    asking_ = true;
    const bool goOn = dialogs_->AskYesNo(quav::window::kJobsTitle, *question);
    // Cleared before the Redraw below, which would otherwise not schedule a question that is still
    // pending.
    asking_ = false;
    // Stop may have answered it meanwhile.
    if (model_->Question() == question)
        model_->Answer(goOn);
    // If another question replaced the one shown, the answer was dropped above, and this redraw
    // schedules the new one.
    Redraw();
}

// Picks the caption and file types for the output, then asks for a path. An empty path means the
// user cancelled, and nothing is written.
void JobWindow::ChooseAndSave(Output output)
{
    QString caption;
    QString filter;
    switch (output) {
    case Output::Report:
        caption = tr("Save report");
        filter = tr("Report (*.json);;All files (*)");
        break;
    case Output::Junit:
        caption = tr("Save JUnit");
        filter = tr("JUnit (*.xml);;All files (*)");
        break;
    case Output::Page:
        caption = tr("Save page");
        filter = tr("Page (*.html);;All files (*)");
        break;
    }
    const QString path = chooseSavePath_(caption, filter, DefaultSaveName(model_->JobFile(), output));
    if (!path.isEmpty())
        SaveOutput(output, path);
}

void JobWindow::SaveOutput(Output output, const QString& path)
{
    // The model reports a failure as text and success as an empty string, so a successful save
    // shows no message.
    const std::string error = model_->Save(output, path.toStdString());
    if (!error.empty())
        dialogs_->Message(error, "");
}
