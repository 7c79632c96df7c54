#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QString>

#include "window/dialogs.h"
#include "window/job_draft.h"
#include "window/job_window_model.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

// A new job started from the printers found on the network: the user ticks
// printers, builds the steps and names the job; OK writes it where the user
// says and opens it in the job window's model, which checks it as any job
// file. The browse runs in the model; the window's timer polls the model and
// this dialog's own timer only reads what the browse has handed over.
class NewJobDialog : public QDialog {
    Q_OBJECT
public:
    // Where the user wants the job file saved: a caption, the file types and
    // the name offered. Empty when cancelled.
    using SavePathChooser = std::function<QString(const QString& caption, const QString& filter, const QString& name)>;

    NewJobDialog(quav::window::JobWindowModel& model, quav::window::Dialogs& dialogs, SavePathChooser chooseSavePath,
                 QWidget* parent = nullptr);

    // The draft as the dialog shows it now: its name, its steps in order and
    // the printers ticked.
    quav::window::JobDraft Draft() const;

    QLabel* findStatus = nullptr;
    QTreeWidget* printerList = nullptr;
    QPushButton* lookAgainButton = nullptr;
    QListWidget* stepList = nullptr;
    QComboBox* stepKind = nullptr;
    QPushButton* addStepButton = nullptr;
    QPushButton* removeStepButton = nullptr;
    QLineEdit* nameEdit = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* okButton = nullptr;

public slots:
    void LookAgain();
    void AddStep();
    void RemoveStep();
    void accept() override;

private:
    void BuildControls();
    // Shows the browse's state; the list is filled once, when a browse ends.
    void FollowTheBrowse();
    void ShowSteps();
    void UpdateOk();

    quav::window::JobWindowModel& model_;
    quav::window::Dialogs& dialogs_;
    SavePathChooser chooseSavePath_;
    std::vector<quav::window::JobDraft::Step> steps_;
    // The printers the list shows, in its order: those of the last browse.
    std::vector<quav::AnnouncedPrinter> shown_;
    bool listedTheLastBrowse_ = false;
    QTimer* followTimer_ = nullptr;
};

// The kinds of step the dialog offers, in the order of its list.
const std::vector<quav::job::StepKind>& NewJobStepKinds();
