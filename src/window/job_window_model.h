#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/connection_catalog.h"
#include "job/job_report.h"
#include "settings/settings.h"
#include "window/job_draft.h"

namespace quav::window {

// The job window: one job file checked, run, stopped and retried, one row per
// printer. Both toolkits draw it the same way: a timer calls Poll about ten
// times a second, and the window redraws only when Poll says something
// changed, reading Rows, the count strip and the buttons' states. The check
// and the run go on threads of their own; every other call comes from the
// window's thread, and none of them waits for a printer.
class JobWindowModel {
public:
    using Clock = std::chrono::steady_clock;

    // The columns, in the order both windows show them.
    enum class Column { Name, Connection, Wave, Step, Progress, Rate, TimeLeft, Outcome };
    static constexpr int kColumns = 8;
    // The columns' headings, as both windows show them.
    static const char* Heading(Column column);

    // How a row is coloured: by its outcome.
    enum class Tone { Waiting, Running, Retrying, Ok, Failed, Cancelled };

    struct Row {
        std::string name;
        std::string connection;  // the connection's label, as the plan resolved it
        std::string wave;        // "2 of 3"; empty in a job without waves
        std::string step;        // "2/3 firmware"; empty before the first step
        int percent = 0;         // of the running step, by the one progress rule; 100 once ok
        std::string rate;        // "48.2 KiB/s"; empty while not known
        std::string timeLeft;    // "0:42"; empty while not known
        // The outcome and its reason in words: "waiting", "running",
        // "try 2 of 3 in 8 s", "ok", "failed at step 1 (firmware): stalled:
        // Send timed out", "cancelled", "not started: wave 1 did not complete".
        std::string outcome;
        Tone tone = Tone::Waiting;
    };

    enum class Phase {
        NoJob,     // nothing opened yet
        Checking,  // the job file is read, its files hashed and its printers resolved
        Refused,   // the check found problems: Problems() lists every one
        Ready,     // checked: Start may be pressed
        Running,
        Stopping,  // Stop was pressed: every running send is being cancelled
        Ended      // the run is over: Retry failed and the saves are offered
    };

    // What the window is given once: the settings it started with (the
    // catalog, the fonts, the vendor id) and where they came from.
    struct Environment {
        Settings settings;
        std::string settingsPath;
        // Called from any thread when something changed, for a toolkit that
        // would rather wake its loop than wait for its timer; may be empty.
        std::function<void()> wake;
        // How FindPrinters browses; empty: as this system's catalog does.
        // Tests lend printers of their own here.
        decltype(SystemDevices::browsePrinters) browsePrinters = {};
    };

    explicit JobWindowModel(Environment environment);
    // Stops a run under way and waits for its printers to end.
    ~JobWindowModel();
    JobWindowModel(const JobWindowModel&) = delete;
    JobWindowModel& operator=(const JobWindowModel&) = delete;

    // Reads and checks the job file on a thread of its own, as `quav job
    // check` does; Checking until Poll sees it done. Refused while running.
    void Open(const std::string& jobFile);
    const std::string& JobFile() const;
    // Writes the draft as a job file at `path` (the user's choice), then
    // opens it as above. Empty when written, else why not, naming the file.
    std::string OpenDraft(const JobDraft& draft, const std::string& path);

    // The printers a new job starts from: one browse for network printers,
    // as `quav discover` makes it, on a thread of its own; Poll hands over
    // what it found. False, and nothing started, while one runs.
    bool FindPrinters();
    bool FindingPrinters() const;
    // What the last browse found, in the order `quav discover` lists them.
    const std::vector<AnnouncedPrinter>& FoundPrinters() const;
    // "Looking for network printers…", "3 network printers found", or why
    // none could be looked for ("avahi-daemon is not running: …").
    const std::string& FindStatus() const;

    Phase CurrentPhase() const;
    // While Refused: every problem the check found, each naming its file,
    // line or printer. Also why Start was refused (a kept file that clashes,
    // the phase staying Ready) or why a kept file could not be written.
    // Empty otherwise.
    const std::vector<std::string>& Problems() const;
    // What does not stop the run but is worth a line: a retry's printers
    // that start over all the same and why, the printers' notices.
    const std::vector<std::string>& Notes() const;
    // The plan as `quav job check` shows it: the job's name, its files with
    // sizes and hashes, the steps in order, each printer with its connection.
    const std::vector<std::string>& PlanLines() const;

    bool CanOpen() const;
    bool CanStart() const;
    bool CanStop() const;
    bool CanRetryFailed() const;  // Ended with a printer not ok
    bool CanSave() const;         // a run has a report

    // Runs the checked plan, every printer as `quav job run` sends it.
    void Start();
    // Cancels every running send within a second, as Ctrl+C does; printers
    // not started stay so. The report says which.
    void Stop();
    // A new run from this run's own report: the printers that completed every
    // step are left out, the others start at their first step not ok, as
    // `quav job run --resume` takes it. The job is checked again first.
    void RetryFailed();

    // A wave with pause = "ask" has ended: the question to show ("wave 1 of
    // 3 done: 1 ok; go on?"), until Answer is given. Stop answers no.
    std::optional<std::string> Question() const;
    void Answer(bool goOn);

    // Takes what the check and the run told since the last call. True when
    // the window must redraw; at most once per 100 ms of `now` however often
    // it is called, and never while nothing changed.
    bool Poll(Clock::time_point now);

    // The rows as shown: filtered, then sorted.
    const std::vector<Row>& Rows() const;
    // Until a column is chosen the rows keep the job file's order, and
    // SortColumn says Name, ascending, the first a click would choose.
    void SortBy(Column column, bool ascending);
    Column SortColumn() const;
    bool SortAscending() const;
    void ShowFailedOnly(bool failedOnly);
    bool FailedOnly() const;
    // "41 ok · 2 failed · 5 running · 12 waiting"; cancelled and not started
    // are counted where there are any.
    std::string CountStrip() const;
    // One line under the table: checking, the wave under way or its pause,
    // the run's end ("2 of 64 printers did not complete every step").
    std::string StatusLine() const;

    // What the user saves, where the user says: the report as `--report`
    // writes it, the JUnit file as `--junit` writes it, the page as `--html`
    // writes it. Empty when written, else why not, naming the file.
    enum class Output { Report, Junit, Page };
    std::string Save(Output output, const std::string& path) const;
    // Files kept as the run goes, as `quav job run --report/--junit/--html`
    // keeps them: checked before Start (a clash refuses the start, told in
    // Problems) and written after every step. Empty: not kept.
    void KeepWhileRunning(Output output, const std::string& path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quav::window
