#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QString>

#include "window/dialogs.h"
#include "window/job_window_model.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class JobRowsModel;

// The job window: a job file opened, checked, run on its printers, stopped
// and retried, one table row per printer. Draws its model and forwards the
// user's input; a timer asks the model what changed ten times a second and
// the window redraws only when something did.
class JobWindow : public QMainWindow {
    Q_OBJECT
public:
    using Output = quav::window::JobWindowModel::Output;
    // Where the user wants a file saved: a caption, the file types and the
    // name offered. Empty when cancelled.
    using SavePathChooser = std::function<QString(const QString& caption, const QString& filter, const QString& name)>;

    JobWindow(quav::window::JobWindowModel::Environment environment, std::unique_ptr<quav::window::Dialogs> dialogs,
              QWidget* parent = nullptr);
    // Stops a run under way and waits for its printers, through the model.
    ~JobWindow() override;

    quav::window::JobWindowModel& Model() { return *model_; }
    quav::window::Dialogs& dialogs() { return *dialogs_; }
    void SetSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }

    // Checks this job file, as Open… does once a file is chosen.
    void OpenJob(const QString& path);
    // Saves one of the run's files; a failure is shown with the file's name.
    void SaveOutput(Output output, const QString& path);
    // How many times the window redrew since it was made.
    int Redraws() const { return redraws_; }

    QPushButton* openButton = nullptr;
    QPushButton* newJobButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* retryButton = nullptr;
    QCheckBox* failedOnlyBox = nullptr;
    QPushButton* saveReportButton = nullptr;
    QPushButton* saveJunitButton = nullptr;
    QPushButton* savePageButton = nullptr;
    QPlainTextEdit* planText = nullptr;
    QTableView* table = nullptr;
    QLabel* countStrip = nullptr;
    QLabel* statusLine = nullptr;
    QTimer* pollTimer = nullptr;

signals:
    // After every redraw, for whoever follows the window (the tests).
    void redrawn();

public slots:
    void ChooseJob();
    // The dialog that starts a job from the printers found on the network;
    // the job it saves is checked here as an opened one is.
    void NewFromFoundPrinters();
    void Start();
    void Stop();
    void RetryFailed();
    void SaveReport() { ChooseAndSave(Output::Report); }
    void SaveJunit() { ChooseAndSave(Output::Junit); }
    void SavePage() { ChooseAndSave(Output::Page); }
    void Poll();

private:
    void BuildControls();
    void Redraw();
    void FitColumns();
    void AskTheWavesQuestion();
    void ChooseAndSave(Output output);

    std::unique_ptr<quav::window::JobWindowModel> model_;
    std::unique_ptr<quav::window::Dialogs> dialogs_;
    SavePathChooser chooseSavePath_;
    JobRowsModel* rows_ = nullptr;
    QString shownPlan_;
    quav::window::JobWindowModel::Phase shownPhase_ = quav::window::JobWindowModel::Phase::NoJob;
    bool asking_ = false;
    int redraws_ = 0;
};
