#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <functional>
#include <iterator>
#include <sstream>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "gui_fixture.h"
#include "job_window.h"
#include "loopback.h"
#include "new_job_dialog.h"
#include "settings/settings.h"

// The job window on a real X display, alone and under openbox, sending to
// test printers listening on loopback: in process, where the test can press
// Stop mid-run, and the real program, started from the keyboard.
class JobWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startStopAndRetryFailed();
    void aWaveThatAsksWaitsForTheAnswer();
    void aNewJobWhereNothingCanBeBrowsed();
    void aNewJobFromFoundPrinters();
    void theProgramRunsAJobFromTheKeyboard_data();
    void theProgramRunsAJobFromTheKeyboard();
};

namespace {

using Json = nlohmann::json;
using quav::window::JobWindowModel;

// The test printer on a free loopback port, judging every stream it is sent.
class ListeningPrinter {
public:
    explicit ListeningPrinter(std::vector<std::string> options) : child_(Command(std::move(options)))
    {
        while (auto line = child_.ErrLine()) {
            if (const auto at = line->find("printer ready on "); at != std::string::npos) {
                address_ = "tcp:" + line->substr(at + 17);
                break;
            }
        }
    }
    const std::string& address() const { return address_; }
    // What it judged, one object per stream, once it was told to end.
    std::vector<Json> Judged()
    {
        child_.Signal(SIGTERM);
        std::vector<Json> items;
        std::istringstream lines(child_.Wait().out);
        for (std::string line; std::getline(lines, line);)
            items.push_back(Json::parse(line));
        return items;
    }

private:
    static std::vector<std::string> Command(std::vector<std::string> options)
    {
        options.insert(options.begin(), {QUAV_PRINTER_SIM, "--listen", "127.0.0.1:0", "--json"});
        return options;
    }
    quav::testing::Child child_;
    std::string address_;
};

// Six printers on loopback: four that take everything (slowly enough to be
// stopped mid-firmware), one that stops reading, one nobody listens on.
struct SixPrinters {
    SixPrinters()
    {
        for (const char* name : {"line3-a", "line3-b", "line3-c", "line3-d"})
            good.emplace(name, std::make_unique<ListeningPrinter>(std::vector<std::string>{"--rate", "20000"}));
        stalled = std::make_unique<ListeningPrinter>(std::vector<std::string>{"--stall-after", "1000"});
    }
    std::vector<std::pair<std::string, std::string>> Named() const
    {
        std::vector<std::pair<std::string, std::string>> named;
        for (const auto& [name, printer] : good)
            named.emplace_back(name, printer->address());
        named.emplace_back("line3-stalled", stalled->address());
        named.emplace_back("line3-refuses", refusing);
        return named;
    }

    std::map<std::string, std::unique_ptr<ListeningPrinter>> good;
    std::unique_ptr<ListeningPrinter> stalled;
    std::string refusing = "tcp:127.0.0.1:" + std::to_string(quav::testing::UnusedLoopbackPort());
};

std::string Sha256Hex(const std::string& path)
{
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), {QString::fromStdString(path)});
    sum.waitForFinished();
    return sum.readAllStandardOutput().left(64).toStdString();
}

// A job of a firmware and a set-up command in the folder, its printers named.
std::string WriteJob(const QTemporaryDir& dir, const std::vector<std::pair<std::string, std::string>>& printers,
                     const std::string& more = "")
{
    const std::string folder = dir.path().toStdString();
    std::string firmware(70000, '\0');
    for (std::size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>((i * 167 + i / 251) & 0xFF);
    std::ofstream(folder + "/fw.bin", std::ios::binary) << firmware;
    std::string text = "version = 1\nname = \"Line 3\"\n[run]\nstall_timeout = 1\n" + more +
                       "[[file]]\nid = \"fw\"\npath = \"fw.bin\"\nsha256 = \"" + Sha256Hex(folder + "/fw.bin") + "\"\n";
    for (const auto& [name, port] : printers)
        text += "[[printer]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n";
    text += "[[step]]\nfirmware = \"fw\"\n[[step]]\ninit = true\n";
    std::ofstream(folder + "/job.toml") << text;
    return folder + "/job.toml";
}

Json ReadJson(const QString& path)
{
    std::ifstream in(path.toStdString());
    return Json::parse(in, nullptr, false);
}

std::map<std::string, Json> PrintersOf(const Json& report)
{
    std::map<std::string, Json> printers;
    for (const Json& printer : report["printers"])
        printers[printer["name"]] = printer;
    return printers;
}

// What a printer must have judged after these runs, as their reports tell
// it: a whole stream for every step ok, a cut one for every step that put
// bytes on the wire and did not complete, nothing for the rest. A step a
// retry took from the run before was not sent again.
std::vector<std::string> StreamsTheReportsTell(const std::vector<Json>& reports, const std::string& name)
{
    std::vector<std::string> streams;
    for (const Json& report : reports) {
        auto printers = PrintersOf(report);
        for (const Json& step : printers[name]["steps"]) {
            if (step.value("earlier_run", false) || step["kind"] == "wait")
                continue;
            if (step["outcome"] == "ok")
                streams.push_back(step["kind"].get<std::string>() + " whole");
            else if (step["wire_bytes"].get<long long>() > 0)
                streams.push_back(step["kind"].get<std::string>() + " cut");
        }
    }
    return streams;
}

std::vector<std::string> StreamsThePrinterJudged(const std::vector<Json>& items)
{
    std::vector<std::string> streams;
    for (const Json& item : items)
        streams.push_back(item["kind"].get<std::string>() + (item["ok"].get<bool>() ? " whole" : " cut"));
    return streams;
}

quav::window::JobWindowModel::Environment TestEnvironment(const QTemporaryDir& dir)
{
    quav::Settings settings;
    settings.ports = quav::DefaultPortMap();
    return {settings, dir.path().toStdString() + "/settings.toml", {}};
}

const JobWindowModel::Row* RowNamed(const JobWindowModel& model, const std::string& name)
{
    for (const JobWindowModel::Row& row : model.Rows())
        if (row.name == name)
            return &row;
    return nullptr;
}

// Runs `drive` on the new-job dialog from inside its modal loop, once it is
// up; a dialog `drive` leaves open is cancelled, so that a failed check ends
// the test rather than holding it.
void WhenTheNewJobDialogIsUp(std::function<void(NewJobDialog&)> drive, bool& ran)
{
    auto* watch = new QTimer;
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, [watch, drive = std::move(drive), &ran] {
        auto* dialog = qobject_cast<NewJobDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        watch->stop();
        watch->deleteLater();
        drive(*dialog);
        ran = true;
        if (dialog->isVisible())
            dialog->reject();
    });
    watch->start();
}

std::string ReadText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ChooseStepKind(NewJobDialog& dialog, quav::job::StepKind kind)
{
    const auto& kinds = NewJobStepKinds();
    dialog.stepKind->setCurrentIndex(static_cast<int>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin()));
}

}  // namespace

void JobWindowTest::startStopAndRetryFailed()
{
    QTemporaryDir dir;
    SixPrinters printers;
    const std::string job = WriteJob(dir, printers.Named());
    auto owned = std::make_unique<FakeDialogs>();
    owned->files.push_back(job);
    JobWindow window(TestEnvironment(dir), std::move(owned));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    JobWindowModel& model = window.Model();

    // Open… from the keyboard, the job chosen in its dialog.
    QTest::keyClick(window.windowHandle(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 20000);
    QCOMPARE(window.table->model()->rowCount(), 6);
    QCOMPARE(window.table->model()->headerData(0, Qt::Horizontal).toString(),
             QString::fromUtf8(JobWindowModel::Heading(JobWindowModel::Column::Name)));
    QVERIFY(window.planText->toPlainText().contains(QStringLiteral("Line 3")));

    // The rows are redrawn in place as the run goes: the view keeps its
    // place, selection and focus.
    QSignalSpy resets(window.table->model(), &QAbstractItemModel::modelReset);

    // The keyboard reaches Start: Tab from Open past New, then Space.
    window.openButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.newJobButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.startButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(window.stopButton->isEnabled());

    // Stop once every good printer is well into its firmware.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& [name, printer] : printers.good) {
                const auto* row = RowNamed(model, name);
                if (!row || row->percent < 5)
                    return false;
            }
            return true;
        }(),
        20000);
    const int rowsShown = window.table->model()->rowCount();
    QTest::mouseClick(window.stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(model.CurrentPhase() == JobWindowModel::Phase::Ended, 10000);
    QCOMPARE(window.table->model()->rowCount(), rowsShown);
    QCOMPARE(resets.count(), 0);
    for (const auto& [name, printer] : printers.good)
        QCOMPARE(RowNamed(model, name)->tone, JobWindowModel::Tone::Cancelled);
    QCOMPARE(RowNamed(model, "line3-refuses")->tone, JobWindowModel::Tone::Failed);
    QVERIFY(window.retryButton->isEnabled());
    QVERIFY(window.saveReportButton->isEnabled());
    const QString stopped = dir.path() + QStringLiteral("/stopped.json");
    window.SaveOutput(JobWindow::Output::Report, stopped);
    for (const auto& [name, outcome] : PrintersOf(ReadJson(stopped)))
        if (printers.good.count(name))
            QCOMPARE(QString::fromStdString(outcome["outcome"]), QStringLiteral("cancelled"));

    // Retry failed: checked again, then the printers not ok from their
    // first step not ok.
    QTest::mouseClick(window.retryButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(model.CurrentPhase() == JobWindowModel::Phase::Running, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(model.CurrentPhase() == JobWindowModel::Phase::Ended, 30000);
    for (const auto& [name, printer] : printers.good)
        QCOMPARE(RowNamed(model, name)->tone, JobWindowModel::Tone::Ok);
    QCOMPARE(RowNamed(model, "line3-stalled")->tone, JobWindowModel::Tone::Failed);
    QCOMPARE(RowNamed(model, "line3-refuses")->tone, JobWindowModel::Tone::Failed);
    QVERIFY2(window.countStrip->text().contains(QStringLiteral("4 ok")), qPrintable(window.countStrip->text()));
    QVERIFY2(window.countStrip->text().contains(QStringLiteral("2 failed")), qPrintable(window.countStrip->text()));
    QVERIFY(!window.statusLine->text().isEmpty());
    const QString retried = dir.path() + QStringLiteral("/retried.json");
    window.SaveOutput(JobWindow::Output::Report, retried);
    const Json report = ReadJson(retried);
    QCOMPARE(QString::fromStdString(PrintersOf(report)["line3-stalled"]["steps"][0]["reason"]),
             QStringLiteral("stalled"));
    QCOMPARE(QString::fromStdString(PrintersOf(report)["line3-refuses"]["steps"][0]["reason"]),
             QStringLiteral("connection-refused"));

    // Failed only, then sorted by a click on the Printer heading (A to Z)
    // and one more (Z to A): the table follows.
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::AltModifier);
    // A mnemonic clicks its button after the press is shown.
    QTRY_VERIFY(window.failedOnlyBox->isChecked());
    QTRY_COMPARE(window.table->model()->rowCount(), 2);
    QHeaderView& header = *window.table->horizontalHeader();
    const QPoint printerHeading(header.sectionViewportPosition(0) + 5, header.height() / 2);
    const auto firstRow = [&window] { return window.table->model()->index(0, 0).data().toString(); };
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, printerHeading);
    QCOMPARE(firstRow(), QStringLiteral("line3-refuses"));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, printerHeading);
    QCOMPARE(firstRow(), QStringLiteral("line3-stalled"));

    // Every stream each printer judged, whole or cut, as the two reports say.
    const std::vector<Json> reports{ReadJson(stopped), report};
    for (const auto& [name, printer] : printers.good) {
        const auto judged = StreamsThePrinterJudged(printer->Judged());
        const auto told = StreamsTheReportsTell(reports, name);
        QVERIFY2(judged == told, qPrintable(QString::fromStdString(name + ": judged " + Json(judged).dump() +
                                                                   ", reports tell " + Json(told).dump())));
        QVERIFY(!judged.empty());
        QCOMPARE(judged.back(), std::string("init whole"));
    }
    for (const Json& item : printers.stalled->Judged())
        QVERIFY2(!item["ok"].get<bool>(), qPrintable(QString::fromStdString(item.dump())));
}

void JobWindowTest::aWaveThatAsksWaitsForTheAnswer()
{
    QTemporaryDir dir;
    ListeningPrinter canary({});
    ListeningPrinter rest({});
    const std::string job = WriteJob(dir, {{"canary", canary.address()}, {"rest", rest.address()}},
                                     "[[wave]]\nprinters = [\"canary\"]\npause = \"ask\"\n");
    auto owned = std::make_unique<FakeDialogs>();
    FakeDialogs& dialogs = *owned;
    dialogs.answerYes = false;
    JobWindow window(TestEnvironment(dir), std::move(owned));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.OpenJob(QString::fromStdString(job));
    QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 20000);
    // Enter presses the focused button as Space does.
    window.startButton->setFocus();
    QTest::keyClick(window.startButton, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.Model().CurrentPhase() == JobWindowModel::Phase::Ended, 30000);
    QCOMPARE(dialogs.questions.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(dialogs.questions[0]).contains(QStringLiteral("go on")),
             dialogs.questions[0].c_str());
    QCOMPARE(RowNamed(window.Model(), "canary")->tone, JobWindowModel::Tone::Ok);
    QVERIFY(RowNamed(window.Model(), "rest")->tone != JobWindowModel::Tone::Ok);
    QCOMPARE(StreamsThePrinterJudged(canary.Judged()), (std::vector<std::string>{"firmware whole", "init whole"}));
    QVERIFY(rest.Judged().empty());
}

// The system's own browse, where no avahi-daemon answers (as here and under
// Wine): the dialog says why nothing was found, OK stays disabled even with a
// step, and Esc leaves the window's job as it was.
void JobWindowTest::aNewJobWhereNothingCanBeBrowsed()
{
    QTemporaryDir dir;
    ListeningPrinter printer({});
    const std::string job = WriteJob(dir, {{"line3-a", printer.address()}});
    auto owned = std::make_unique<FakeDialogs>();
    FakeDialogs& dialogs = *owned;
    JobWindow window(TestEnvironment(dir), std::move(owned));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    window.OpenJob(QString::fromStdString(job));
    QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 20000);
    const QString plan = window.planText->toPlainText();

    bool ran = false;
    bool answered = false;
    WhenTheNewJobDialogIsUp(
        [&](NewJobDialog& dialog) {
            QTRY_VERIFY_WITH_TIMEOUT(!window.Model().FindingPrinters(), 20000);
            if (!window.Model().FoundPrinters().empty())
                return;
            answered = true;
            QTRY_VERIFY(dialog.findStatus->text().contains(QStringLiteral("No printer to start a job on")));
            QVERIFY2(dialog.findStatus->text().startsWith(QString::fromStdString(window.Model().FindStatus())),
                     qPrintable(dialog.findStatus->text()));
            QVERIFY(window.Model().FindStatus() != "Looking for network printers\xE2\x80\xA6");
            QCOMPARE(dialog.printerList->topLevelItemCount(), 0);
            ChooseStepKind(dialog, quav::job::StepKind::Init);
            QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
            QTRY_COMPARE(dialog.stepList->count(), 1);
            QVERIFY(!dialog.okButton->isEnabled());
            // Enter reaches the default button, disabled or not.
            dialog.nameEdit->setFocus();
            QTest::keyClick(dialog.nameEdit, Qt::Key_Return);
            QVERIFY(dialog.isVisible());
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        },
        ran);
    QTest::keyClick(window.windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    if (!answered)
        QSKIP("an avahi-daemon answers on this machine");
    QCOMPARE(window.Model().JobFile(), job);
    QCOMPARE(window.Model().CurrentPhase(), JobWindowModel::Phase::Ready);
    QCOMPARE(window.planText->toPlainText(), plan);
    QVERIFY(dialogs.messages.empty());
    QVERIFY(window.startButton->isEnabled());
}

// Printers the browse found, lent to the model: one left out by the
// keyboard, steps added and one removed, the job saved where the user says.
// A file that cannot be written is told and the dialog stays, and so does a
// save over a file the job sends; the one saved is what the window opens.
void JobWindowTest::aNewJobFromFoundPrinters()
{
    QTemporaryDir dir;
    const QString firmware = dir.path() + QStringLiteral("/fw-2.4.bin");
    std::ofstream(firmware.toStdString(), std::ios::binary) << std::string(5000, '\x5A');
    quav::AnnouncedPrinter lager;
    lager.instance = "Lager";
    lager.host = "lager.local";
    lager.addresses = {"127.0.0.1", "::1"};
    lager.port = 9100;
    lager.txt = {{"UUID", "6F1C2E3A-0B4D-4E5F-8A9B-0C1D2E3F4A5B"}};
    quav::AnnouncedPrinter halle = lager;
    halle.instance = "Halle 2.OG";
    halle.host = "halle.local";
    halle.txt = {{"UUID", "11111111-2222-4333-8444-555555555555"}};

    quav::window::JobWindowModel::Environment environment = TestEnvironment(dir);
    // The first browse finds Lager alone; Look again finds both.
    std::atomic<int> browses{0};
    environment.browsePrinters = [&](std::chrono::milliseconds, const std::function<bool()>&,
                                     const std::function<bool(const std::vector<quav::AnnouncedPrinter>&)>&) {
        if (browses++ == 0)
            return quav::BrowseResult{{lager}, {}, std::chrono::milliseconds(3000)};
        return quav::BrowseResult{{lager, halle}, {}, std::chrono::milliseconds(3000)};
    };
    auto owned = std::make_unique<FakeDialogs>();
    FakeDialogs& dialogs = *owned;
    JobWindow window(std::move(environment), std::move(owned));
    std::deque<QString> savePaths{dir.path() + QStringLiteral("/no-such-folder/line4.toml"), firmware,
                                  dir.path() + QStringLiteral("/line4")};
    window.SetSavePathChooser([&](const QString&, const QString&, const QString&) {
        const QString path = savePaths.empty() ? QString() : savePaths.front();
        if (!savePaths.empty())
            savePaths.pop_front();
        return path;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());

    bool ran = false;
    WhenTheNewJobDialogIsUp(
        [&](NewJobDialog& dialog) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog.printerList->topLevelItemCount(), 1, 10000);
            QTRY_VERIFY(dialog.lookAgainButton->isEnabled());
            QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
            QTRY_COMPARE_WITH_TIMEOUT(dialog.printerList->topLevelItemCount(), 2, 10000);
            QCOMPARE(browses.load(), 2);
            QCOMPARE(dialog.findStatus->text(), QStringLiteral("2 network printers found"));
            const QTreeWidgetItem& first = *dialog.printerList->topLevelItem(0);
            QCOMPARE(first.text(0), QStringLiteral("Lager"));
            QCOMPARE(first.text(1), QStringLiteral("lager.local"));
            QCOMPARE(first.text(2), QStringLiteral("127.0.0.1"));
            QCOMPARE(first.text(3), QStringLiteral("6f1c2e3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b"));
            QCOMPARE(dialog.printerList->topLevelItem(1)->checkState(0), Qt::Checked);
            QVERIFY(!dialog.okButton->isEnabled());

            // Halle left out: Alt+P to the list, Down, Space.
            QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), dialog.printerList);
            QTest::keyClick(dialog.printerList, Qt::Key_Down);
            QTest::keyClick(dialog.printerList, Qt::Key_Space);
            QCOMPARE(dialog.printerList->topLevelItem(1)->checkState(0), Qt::Unchecked);

            // A firmware step with its file, a binary one whose file is not
            // chosen (none is added), init, change_mode; then init removed.
            dialogs.files = {firmware.toStdString(), std::nullopt};
            for (const auto kind : {quav::job::StepKind::Firmware, quav::job::StepKind::Binary,
                                    quav::job::StepKind::Init, quav::job::StepKind::ChangeMode}) {
                ChooseStepKind(dialog, kind);
                QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
                QTest::qWait(200);  // a mnemonic clicks after the press is shown
            }
            QCOMPARE(dialog.stepList->count(), 3);
            dialog.stepList->setCurrentRow(1);
            QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
            QTRY_COMPARE(dialog.stepList->count(), 2);
            QCOMPARE(dialog.stepList->item(0)->text(), QStringLiteral("1. firmware  ") + firmware);
            QCOMPARE(dialog.stepList->item(1)->text(), QStringLiteral("2. change_mode"));
            QVERIFY(dialog.okButton->isEnabled());
            QCOMPARE(dialog.nameEdit->text(), QStringLiteral("New job"));
            dialog.nameEdit->setText(QStringLiteral("Line 4 night"));

            // OK three times: a folder that is not there, the firmware's own
            // file, then a name without its extension.
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialogs.messages.size(), std::size_t(1));
            QVERIFY2(QString::fromStdString(dialogs.messages[0].text).contains(QStringLiteral("no-such-folder/line4.toml")),
                     dialogs.messages[0].text.c_str());
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialogs.messages.size(), std::size_t(2));
            QVERIFY2(QString::fromStdString(dialogs.messages[1].text).startsWith(firmware),
                     dialogs.messages[1].text.c_str());
            QCOMPARE(ReadText(firmware), std::string(5000, '\x5A'));
            QCOMPARE(window.Model().CurrentPhase(), JobWindowModel::Phase::NoJob);
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
        },
        ran);
    QTest::keyClick(window.windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    QVERIFY(savePaths.empty());

    const QString saved = dir.path() + QStringLiteral("/line4.toml");
    QCOMPARE(window.Model().JobFile(), saved.toStdString());
    const std::string toml = ReadText(saved);
    const auto at = [&toml](const std::string& text) { return toml.find(text); };
    QVERIFY2(at("name = \"Line 4 night\"") != std::string::npos, toml.c_str());
    QVERIFY2(at("sha256 = \"" + Sha256Hex(firmware.toStdString()) + "\"") != std::string::npos, toml.c_str());
    QVERIFY2(at("port = \"dnssd:Lager\"\nuuid = \"6f1c2e3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b\"") != std::string::npos,
             toml.c_str());
    QVERIFY2(at("Halle") == std::string::npos, toml.c_str());
    QVERIFY2(at("init") == std::string::npos, toml.c_str());
    QVERIFY2(at("firmware = \"file1\"") < at("change_mode = true"), toml.c_str());
    QVERIFY2(at("change_mode = true") != std::string::npos, toml.c_str());
    // Checked as an opened job is: its outcome is the check's, not the dialog's.
    QTRY_VERIFY_WITH_TIMEOUT(window.Model().CurrentPhase() != JobWindowModel::Phase::Checking, 20000);
    QVERIFY(!window.planText->toPlainText().isEmpty());
}

// The real program: the job given on its command line, Start pressed on the
// X keyboard, the report kept as the run goes, closed from the keyboard once
// the run ended or in the middle of it, which stops the run and waits for its
// printers: the report it leaves is finished, and tells what each printer got.
void JobWindowTest::theProgramRunsAJobFromTheKeyboard_data()
{
    QTest::addColumn<bool>("closedMidRun");
    QTest::addColumn<QString>("goodOutcome");
    QTest::newRow("closed after the run") << false << "ok";
    QTest::newRow("closed mid-run") << true << "cancelled";
}

void JobWindowTest::theProgramRunsAJobFromTheKeyboard()
{
    QFETCH(bool, closedMidRun);
    QFETCH(QString, goodOutcome);
    QTemporaryDir dir;
    SixPrinters printers;
    const std::string job = WriteJob(dir, printers.Named());
    const QString report = dir.path() + QStringLiteral("/report.json");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUAV_JOBS), {QString::fromStdString(job), QStringLiteral("--report"), report});
    QVERIFY(program.waitForStarted());

    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^QUAV Jobs")});
    QVERIFY(search.waitForFinished(20000));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).first();
    QVERIFY(!window.isEmpty());
    const auto press = [&window](const char* keys) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                      QStringLiteral("key"), QString::fromLatin1(keys)});
    };
    // Start stays disabled until the check is done: Alt+S until the run began.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            press("alt+s");
            return QFile::exists(report);
        }(),
        20000);
    if (closedMidRun)
        // Well into the firmware of the good printers, which takes 3.5 s.
        QTest::qWait(1500);
    else
        QTRY_VERIFY_WITH_TIMEOUT(ReadJson(report).value("finished", false), 30000);
    press("ctrl+q");
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const Json written = ReadJson(report);
    QVERIFY(written.value("finished", false));
    auto byName = PrintersOf(written);
    for (const auto& [name, printer] : printers.good) {
        QCOMPARE(QString::fromStdString(byName[name]["outcome"]), goodOutcome);
        const auto judged = StreamsThePrinterJudged(printer->Judged());
        const auto told = StreamsTheReportsTell({written}, name);
        QVERIFY2(judged == told, qPrintable(QString::fromStdString(name + ": judged " + Json(judged).dump() +
                                                                   ", the report tells " + Json(told).dump())));
    }
    QCOMPARE(QString::fromStdString(byName["line3-refuses"]["steps"][0]["reason"]), QStringLiteral("connection-refused"));
    if (!closedMidRun)
        QCOMPARE(QString::fromStdString(byName["line3-stalled"]["steps"][0]["reason"]), QStringLiteral("stalled"));
}

QTEST_MAIN(JobWindowTest)
#include "job_window_test.moc"
