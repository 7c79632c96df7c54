/*
 * Drives a job window: checks a job file, runs its plan, follows the run and saves its reports.
 * Checking, running and browsing for printers have a thread each, while the window's own calls
 * change State. Results come back through a locked outcome object or the JobWindowHost, and Poll
 * takes them in, moves the phase on and rebuilds the rows. A normal pass goes from Checking to
 * Ready, Running and Ended, with Refused and Stopping as side ways. The window has to keep calling
 * Poll, since a finished thread changes no phase itself.
 */
#include "window/job_window_model.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "connection/system_connections.h"
#include "job/job_runner.h"
#include "job/job_waves.h"
#include "session/job_printers.h"
#include "session/job_resume.h"
#include "session/port_choice.h"
#include "session/report_files.h"
#include "session/report_json.h"
#include "session/report_junit.h"
#include "session/report_page.h"
#include "session/run_limits.h"
#include "text/utf8_path.h"
#include "text/write_file_whole.h"
#include "window/job_plan_lines.h"
#include "window/job_rows.h"
#include "window/job_window_host.h"
#include "window/main_window_model.h"
#include "window/printer_browse.h"

namespace quav::window {
namespace {

// The shortest time between two polls that report a change, so ten redraws a second at most.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// "1 printer", "7 printers".
std::string Counted(std::size_t count, const std::string& what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// What a check hands the window thread once it is done.
struct CheckOutcome {
    // The window reads the other fields only after it has seen `done` under this lock. The check's
    // thread fills them before it sets `done`, so they need no lock of their own.
    std::mutex mutex;
    bool done = false;
    std::optional<job::Plan> plan;
    std::string refusal;  // the check's message when refused
    std::vector<std::string> problems;
};

// `quav job check`, as `quav job run` makes it before it sends, but for the
// question a terminal asks, which the window asks instead.
void CheckJob(const std::string& jobFile, const Settings& settings, const std::string& settingsPath,
              const std::function<bool()>& keepGoing, CheckOutcome& outcome)
{
    job::JobFile file;
    // Only a bad job file is turned into a refusal here; other exceptions reach the thread's own
    // handler in BeginCheck.
    try {
        file = job::LoadJobFile(PathFromUtf8(jobFile));
    } catch (const job::JobFileError& error) {
        outcome.refusal = "Bad job file";
        outcome.problems = {error.what()};
        return;
    }
    const session::GivenLimits limits;
    auto catalog = std::make_shared<ConnectionCatalog>(SystemConnectionCatalog(settings, PathFromUtf8(settingsPath)));
    catalog->UseBrowse(session::RunBrowse(*catalog, limits.netTimeoutSeconds, keepGoing));
    session::WantAnnounced(file, {}, *catalog);
    job::PlanSources sources = session::JobPlanSources(catalog, file.run, limits, keepGoing);
    sources.keepCopies = true;
    job::PlanResult planned = job::BuildPlan(std::move(file), sources);
    // No plan means refused, with the problems listed one by one and counted in the message: two
    // give "Job refused (2 problems); nothing was sent".
    if (!planned.plan) {
        const std::size_t count = planned.problems.size();
        outcome.refusal = "Job refused (" + Counted(count, "problem") + "); nothing was sent";
        for (const job::PlanProblem& problem : planned.problems)
            outcome.problems.push_back(problem.text);
        return;
    }
    outcome.plan = std::move(planned.plan);
}

// What a browse for a new job's printers hands the window thread.
struct FindOutcome {
    std::mutex mutex;
    bool done = false;
    BrowseResult result;
};

}  // namespace

// Belongs to the window thread. The worker threads are given copies and shared pointers instead of
// this object, save for the plain pointer to the host, so the host must outlive the run's thread.
struct JobWindowModel::State {
    explicit State(Environment given) : environment(std::move(given)) {}

    Environment environment;
    std::string jobFile;
    Phase phase = Phase::NoJob;
    std::vector<std::string> problems;
    std::vector<std::string> planLines;
    std::string refusal;  // the check's or the start's message while refused

    // The window's stop request: every wait of the check and of the run
    // (the network's included) reads it, as they read Ctrl+C in `quav`.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

    std::thread checkThread;
    std::shared_ptr<CheckOutcome> check;
    bool startWhenChecked = false;  // a retry runs once its check is done

    std::shared_ptr<job::Plan> plan;
    // Indexed as the plan's printers are; 0 for a printer in no wave.
    std::vector<int> waveOf;  // by printer, from the job's waves
    int waves = 0;
    // By printer name, the step a resumed run begins at; a number at or past the count of steps
    // means nothing is left to send.
    std::map<std::string, int> startAt;
    std::vector<std::string> resumeNotes;
    std::vector<std::string> notes;  // as shown

    std::unique_ptr<JobWindowHost> host;
    std::thread runThread;
    RunFacts facts;  // as last copied
    // The version of the host's facts last copied. It belongs to one host and goes back to 0 with
    // a new one.
    std::uint64_t seen = 0;
    std::optional<job::JobReport> report;  // the last run's, once it returned

    std::vector<JobRow> all;  // every printer's row, in the plan's order
    std::vector<Row> rows;    // as shown
    Column sortColumn = Column::Name;
    bool sortAscending = true;
    bool sorted = false;  // the plan's order until a column is chosen
    bool failedOnly = false;

    std::optional<std::string> question;
    std::string keptReport, keptJunit, keptPage;

    // The browse for a new job's printers, apart from the check and the run:
    // closing the window ends it, nothing else does.
    std::thread findThread;
    std::shared_ptr<FindOutcome> find;
    std::shared_ptr<std::atomic<bool>> findStop = std::make_shared<std::atomic<bool>>(false);
    std::vector<AnnouncedPrinter> found;
    std::string findStatus;

    std::optional<Clock::time_point> lastRedraw;
    bool changed = false;  // by the window's own calls, since the last redraw

    void Join()
    {
        // Blocks until both threads are through, so a run that should end soon has to be stopped
        // and released beforehand.
        if (checkThread.joinable())
            checkThread.join();
        if (runThread.joinable())
            runThread.join();
    }

    void BeginCheck(const std::string& file)
    {
        // Assigning to a std::thread that is still joinable ends the program, so older threads are
        // joined before a new one is stored.
        Join();
        jobFile = file;
        phase = Phase::Checking;
        problems.clear();
        refusal.clear();
        // A new flag rather than a reset one: after a Stop the old flag is true and would end the
        // new check at once.
        stop = std::make_shared<std::atomic<bool>>(false);
        check = std::make_shared<CheckOutcome>();
        // Everything is captured by value, so the thread touches no member of State while the
        // window changes it.
        checkThread = std::thread([outcome = check, file, settings = environment.settings,
                                   settingsPath = environment.settingsPath, stop = stop,
                                   wake = environment.wake] {
            try {
                CheckJob(file, settings, settingsPath, [stop] { return !*stop; }, *outcome);
            } catch (const std::exception& error) {
                // Nothing may escape a thread: the window would end.
                outcome->plan.reset();
                outcome->refusal = "Can't check " + file;
                outcome->problems = {error.what()};
            }
            {
                // Set last, and after the exception handler too, so a check that threw is also
                // taken up. The wake follows outside the lock because it may lead straight to a
                // poll.
                const std::lock_guard lock(outcome->mutex);
                outcome->done = true;
            }
            if (wake)
                wake();
        });
        changed = true;
    }

    // The check is done: its plan, or why not.
    bool TakeCheck()
    {
        if (!check)
            return false;
        {
            const std::lock_guard lock(check->mutex);
            if (!check->done)
                return false;
        }
        // `done` is already set, so this waits for little more than the thread's call to wake.
        checkThread.join();
        // Moving the pointer out leaves `check` null, so the same result is not taken twice.
        std::shared_ptr<CheckOutcome> outcome = std::move(check);
        if (!outcome->plan) {
            phase = Phase::Refused;
            refusal = outcome->refusal;
            problems = outcome->problems;
            // A retry whose check was refused must not leave this set, or it would start a later
            // job unasked.
            startWhenChecked = false;
            return true;
        }
        plan = std::make_shared<job::Plan>(std::move(*outcome->plan));
        // Qualified because inside the class the plain name finds the member function PlanLines
        // instead.
        planLines = window::PlanLines(*plan);
        std::vector<std::string> names;
        for (const job::PlannedPrinter& printer : plan->printers)
            names.push_back(printer.name);
        // `names` is filled in the plan's order, so a wave's member numbers index the printers and
        // this list alike. With 3 printers and waves of {0} and {1, 2} it becomes 1, 2, 2, and
        // `waves` ends at 2.
        waveOf.assign(plan->printers.size(), 0);
        waves = 0;
        for (const job::RunWave& wave : job::SplitIntoWaves(plan->job.waves, names)) {
            waves = std::max(waves, wave.number);
            for (const std::size_t member : wave.members)
                waveOf[member] = wave.number;
        }
        phase = Phase::Ready;
        // A retry keeps the last report up to this point, as its resume points are read from it
        // against the new plan. If they can't be read the phase is Refused, and nothing is run.
        if (startWhenChecked) {
            startWhenChecked = false;
            ResumeFromReport();
            if (phase == Phase::Ready)
                Run();
        } else {
            // A check that is no retry forgets the last run, so Start begins at the first step for
            // all printers.
            startAt.clear();
            resumeNotes.clear();
            facts = {};
            seen = 0;
            report.reset();
        }
        Rebuild();
        return true;
    }

    bool TakeFound()
    {
        // A non-null `find` means a browse is under way or waits to be taken in; FindPrinters and
        // FindingPrinters rely on this too.
        if (!find)
            return false;
        {
            const std::lock_guard lock(find->mutex);
            if (!find->done)
                return false;
        }
        findThread.join();
        const std::shared_ptr<FindOutcome> outcome = std::move(find);
        found = std::move(outcome->result.printers);
        // The count is shown when the browse went well, as in "1 network printer found"; otherwise
        // its own status text says what happened.
        findStatus = outcome->result.status.ok() ? Counted(found.size(), "network printer") + " found"
                                                 : outcome->result.status.text;
        return true;
    }

    // What `quav job run --resume` takes from the last run's report.
    void ResumeFromReport()
    {
        startAt.clear();
        resumeNotes.clear();
        if (!report)
            return;
        // The report goes through its JSON text because that is the form the resume reader takes.
        // It is read against the plan just checked, which may differ from the one that was run.
        session::ResumePoints resumed = session::ReadResumePoints(session::ReportJson(*report).dump(2), *plan);
        if (!resumed.error.empty()) {
            phase = Phase::Refused;
            refusal = "Can't resume from the last run's report";
            problems = {resumed.error};
            return;
        }
        startAt = std::move(resumed.startAt);
        resumeNotes = std::move(resumed.notes);
    }

    session::JobReportFiles KeptFiles() const { return session::JobReportFiles(keptReport, keptJunit, keptPage); }

    void Run()
    {
        // Refused, the start leaves the plan checked: another file may be
        // chosen and Start pressed again.
        problems.clear();
        refusal.clear();
        // Checked before a host or thread exists, so a refusal leaves the phase at Ready and the
        // last run's facts untouched.
        if (const auto refused = KeptFiles().Check(jobFile, {}, *plan)) {
            refusal = refused.message;
            problems = {refused.detail};
            return;
        }
        job::RunOptions options = session::RunOptionsFor(*plan, session::GivenLimits{});
        options.startAt = startAt;
        // The run keeps its own copy of the paths, so KeepWhileRunning can change them meanwhile
        // without touching what the run's thread reads.
        const session::JobReportFiles kept = KeptFiles();
        auto keep = [kept](const job::JobReport& sofar) { return kept.Write(sofar); };
        // Replacing the host is possible here because the thread that used the old one was joined,
        // at the end of its run or at the latest in BeginCheck.
        host = std::make_unique<JobWindowHost>(stop, plan->cancelled, environment.wake, keep);
        // A new host counts versions from 0. An old `seen` could happen to equal its version and
        // hide a change.
        facts = {};
        seen = 0;
        notes = resumeNotes;
        phase = Phase::Running;
        // The plan is shared with the thread and so lives as long as it does; the host is a plain
        // pointer that State must keep until the join.
        runThread = std::thread([plan = plan, options = std::move(options), host = host.get(), keep] {
            try {
                job::JobReport ended = job::RunJob(*plan, options, *host);
                // As `quav job run` writes its files once the run returned.
                const std::string error = keep(ended);
                // The final write comes before this call, so by the time the window sees the run
                // as ended its kept files have been written or the error is known.
                host->Ended(std::move(ended), error);
            } catch (const std::exception& error) {
                // Raised before the failure is told, so whatever still watches the flag sees the
                // run as cancelled.
                plan->cancelled->store(true);
                host->Failed(error.what());
            }
        });
        changed = true;
    }

    // The rows anew from the facts last copied.
    void Rebuild()
    {
        all.clear();
        if (!plan)
            return;
        const auto now = Clock::now();
        const int steps = static_cast<int>(plan->steps.size());
        // The source points into the plan and the facts and lives for one pass; RowOf copies what
        // the row needs.
        for (std::size_t i = 0; i < plan->printers.size(); ++i) {
            const job::PlannedPrinter& printer = plan->printers[i];
            RowSource source;
            source.printer = &printer;
            source.order = i;
            source.steps = steps;
            source.wave = waveOf[i];
            source.waves = waves;
            const auto resumed = startAt.find(printer.name);
            // In a job of 4 steps a start at 4 means all were sent before, while a start at 2
            // leaves the printer waiting for its turn.
            source.completeBefore = resumed != startAt.end() && resumed->second >= steps;
            const auto told = facts.printers.find(printer.name);
            if (told != facts.printers.end()) {
                source.facts = &told->second;
                if (told->second.ended)
                    source.ended = &*told->second.ended;
            }
            // The run's final report outweighs what was told printer by printer. Entries are
            // matched by position, and the size is tested because a run that failed early can
            // leave a report with fewer printers than the plan.
            if (facts.report && i < facts.report->printers.size())
                source.ended = &facts.report->printers[i];
            all.push_back(RowOf(source, now));
        }
        Show();
    }

    // The rows as shown: filtered, then sorted.
    void Show()
    {
        // Works on copies, so `all` keeps the plan's order and the full count whatever is filtered
        // or sorted.
        std::vector<JobRow> shown;
        for (const JobRow& row : all)
            if (!failedOnly || row.state == RowState::Failed)
                shown.push_back(row);
        if (sorted)
            SortRows(shown, sortColumn, sortAscending);
        rows.clear();
        for (const JobRow& row : shown)
            rows.push_back(row.shown);
    }

    // Takes what the run told; true when it told anything.
    bool TakeFacts()
    {
        if (!host)
            return false;
        // Copies under the host's lock and returns at once when nothing is new, so the run's
        // thread is hardly held up by frequent polls.
        if (!host->CopyIfChanged(seen, facts))
            return false;
        seen = facts.version;
        question = facts.question;
        // The host's list holds all notices so far, so the notes are built anew; appending to the
        // old ones would repeat them.
        notes = resumeNotes;
        notes.insert(notes.end(), facts.notices.begin(), facts.notices.end());
        // The joinable test makes the ending happen once per run. Telling the report is the last
        // thing the run's thread does, so the join is short, and it ends the Stopping phase as
        // well as Running.
        if (facts.report && runThread.joinable()) {
            runThread.join();
            report = facts.report;
            phase = Phase::Ended;
            // Why the run broke off comes before a failed write of the kept files, as one problem
            // is shown.
            if (!facts.runError.empty())
                problems = {facts.runError};
            else if (!facts.keepError.empty())
                problems = {facts.keepError};
        }
        return true;
    }

    bool Retrying() const
    {
        // A printer that ended is passed over, so it cannot keep the window redrawing for a
        // countdown.
        for (const auto& [name, told] : facts.printers)
            if (!told.retry.empty() && !told.ended)
                return true;
        return false;
    }
};

const char* JobWindowModel::Heading(Column column)
{
    switch (column) {
    case Column::Name: return "Printer";
    case Column::Connection: return "Connection";
    case Column::Wave: return "Wave";
    case Column::Step: return "Step";
    case Column::Progress: return "Progress";
    case Column::Rate: return "Rate";
    case Column::TimeLeft: return "Time left";
    case Column::Outcome: return "Outcome";
    }
    return "";
}

JobWindowModel::JobWindowModel(Environment environment) : state_(std::make_unique<State>(std::move(environment))) {}

JobWindowModel::~JobWindowModel()
{
    // Both flags are set before Release wakes a thread waiting at a question, and Release comes
    // before the join. Joining first would wait for an answer that no window is left to give.
    state_->stop->store(true);
    if (state_->plan)
        state_->plan->cancelled->store(true);
    if (state_->host)
        state_->host->Release();
    state_->Join();
    // The browse has its own flag, which Stop leaves alone, so it needs its own stop and join
    // here.
    state_->findStop->store(true);
    if (state_->findThread.joinable())
        state_->findThread.join();
}

bool JobWindowModel::FindPrinters()
{
    State& state = *state_;
    // One browse at a time: false means the one under way goes on and its result is still to come.
    if (state.find)
        return false;
    if (state.findThread.joinable())
        state.findThread.join();
    // The environment's browse is used when it gives one; otherwise the system's is fetched from a
    // catalog made of the same settings.
    auto browse = state.environment.browsePrinters;
    if (!browse)
        browse = SystemConnectionCatalog(state.environment.settings, PathFromUtf8(state.environment.settingsPath))
                     .System()
                     .browsePrinters;
    state.find = std::make_shared<FindOutcome>();
    state.found.clear();
    state.findStatus = std::string(kLookingForPrinters);
    state.findThread = std::thread([outcome = state.find, browse = std::move(browse), stop = state.findStop,
                                    wake = state.environment.wake] {
        BrowseResult result;
        try {
            // The callback is asked during the browse whether to go on, which lets the destructor
            // end it before its time is up.
            result = browse(kPrinterBrowseTime, [stop] { return !*stop; }, {});
        } catch (const std::exception& error) {
            // Nothing may escape a thread: the window would end.
            result.status = {BrowseStatus::Kind::Failed, std::string("Browsing for network printers failed: ") + error.what()};
        }
        {
            // Result and `done` are set under one lock, so the window finds both or neither.
            const std::lock_guard lock(outcome->mutex);
            outcome->result = std::move(result);
            outcome->done = true;
        }
        if (wake)
            wake();
    });
    // Makes the next poll report a change, so the status that a search is on is drawn before
    // anything is found.
    state.changed = true;
    return true;
}

bool JobWindowModel::FindingPrinters() const
{
    return state_->find != nullptr;
}

const std::vector<AnnouncedPrinter>& JobWindowModel::FoundPrinters() const
{
    return state_->found;
}

const std::string& JobWindowModel::FindStatus() const
{
    return state_->findStatus;
}

void JobWindowModel::Open(const std::string& jobFile)
{
    // Refusing here while a check or run is on is what makes dropping the plan and host below
    // possible: in the other phases no thread uses the host any more.
    if (!CanOpen())
        return;
    State& state = *state_;
    state.startWhenChecked = false;
    state.plan.reset();
    state.planLines.clear();
    state.host.reset();
    state.facts = {};
    state.seen = 0;
    state.report.reset();
    state.startAt.clear();
    state.resumeNotes.clear();
    state.notes.clear();
    state.all.clear();
    state.rows.clear();
    // Comes last, as it starts the thread and sets the phase; the old job's rows and notes are
    // gone by then.
    state.BeginCheck(jobFile);
}

std::string JobWindowModel::OpenDraft(const JobDraft& draft, const std::string& path)
{
    // Asked before anything is written. Open would silently do nothing while busy, and the draft
    // would by then have replaced the file.
    if (!CanOpen())
        return "A job is being checked or run: open another once it has ended";
    // The save dialog asks before replacing a file, but a file a step sends
    // must never be replaced by the job that sends it.
    if (std::string refused = draft.RefusedAsJobFile(path); !refused.empty())
        return refused;
    // The text is made in full before the file is touched, so a draft that can't be written out
    // leaves an existing file as it was.
    const JobDraft::Text text = draft.Toml();
    if (!text.error.empty())
        return text.error;
    if (std::string error = WriteFileWhole(PathFromUtf8(path), text.toml); !error.empty())
        return error;
    Open(path);
    return {};
}

const std::string& JobWindowModel::JobFile() const
{
    return state_->jobFile;
}

JobWindowModel::Phase JobWindowModel::CurrentPhase() const
{
    return state_->phase;
}

const std::vector<std::string>& JobWindowModel::Problems() const
{
    return state_->problems;
}

const std::vector<std::string>& JobWindowModel::Notes() const
{
    return state_->notes;
}

const std::vector<std::string>& JobWindowModel::PlanLines() const
{
    return state_->planLines;
}

bool JobWindowModel::CanOpen() const
{
    const Phase phase = state_->phase;
    return phase != Phase::Checking && phase != Phase::Running && phase != Phase::Stopping;
}

bool JobWindowModel::CanStart() const
{
    return state_->phase == Phase::Ready;
}

bool JobWindowModel::CanStop() const
{
    return state_->phase == Phase::Running;
}

bool JobWindowModel::CanRetryFailed() const
{
    // Offered after a run whose report gives an exit code other than 0; a run that completed has
    // nothing to retry.
    return state_->phase == Phase::Ended && state_->report && state_->report->ExitCode() != 0;
}

bool JobWindowModel::CanSave() const
{
    // The report of the last run stays while a retry is checked and can be saved then, but not
    // during the run that follows, whose own report is still to come.
    return state_->report.has_value() && state_->phase != Phase::Running && state_->phase != Phase::Stopping;
}

void JobWindowModel::Start()
{
    if (!CanStart())
        return;
    // A retry's resume points stay for a start its kept files refused; a
    // check of its own has cleared them.
    state_->Run();
    // Run changes no rows itself; this shows printers a resumed run leaves out as ok at once,
    // without waiting for the first poll.
    state_->Rebuild();
}

void JobWindowModel::Stop()
{
    if (state_->phase != Phase::Running)
        return;
    // Flags first, then Release: the thread woken at a question tests them and takes the answer as
    // no. The phase stays at Stopping until a poll finds the run's report.
    state_->stop->store(true);
    state_->plan->cancelled->store(true);
    if (state_->host)
        state_->host->Release();
    state_->phase = Phase::Stopping;
    state_->question.reset();
    state_->changed = true;
}

void JobWindowModel::RetryFailed()
{
    if (!CanRetryFailed())
        return;
    // Checks the same file anew instead of reusing the old plan, so edits made since then count.
    // TakeCheck sees this flag and starts the run.
    state_->startWhenChecked = true;
    state_->BeginCheck(state_->jobFile);
}

std::optional<std::string> JobWindowModel::Question() const
{
    return state_->question;
}

void JobWindowModel::Answer(bool goOn)
{
    if (!state_->question || !state_->host)
        return;
    state_->host->Answer(goOn);
    // Cleared here as well as in the host, so the question is gone before the next poll copies the
    // facts.
    state_->question.reset();
    state_->changed = true;
}

bool JobWindowModel::Poll(Clock::time_point now)
{
    State& state = *state_;
    // Returns before anything is taken in, so what came too early is not lost and waits for a
    // later poll. The interval runs from the last poll that returned true.
    if (state.lastRedraw && now - *state.lastRedraw < kRedrawInterval)
        return false;
    bool changed = std::exchange(state.changed, false);
    // The calls stand left of the || on purpose: on the right they would be skipped once `changed`
    // is true, and a finished check or run would stay untaken.
    changed = state.TakeCheck() || changed;
    changed = state.TakeFacts() || changed;
    changed = state.TakeFound() || changed;
    // A retry's countdown moves with no fact told.
    if (changed || state.Retrying()) {
        const std::vector<Row> before = state.rows;
        state.Rebuild();
        // With no fact told, only the outcome text can move, as the countdown is part of it: "in 7
        // s" turning into "in 6 s" is a change, two polls within the same second are not. Sizes
        // are compared first because std::equal is given no end for the second list.
        changed = changed || before.size() != state.rows.size() ||
                  !std::equal(before.begin(), before.end(), state.rows.begin(), [](const Row& a, const Row& b) {
                      return a.outcome == b.outcome;
                  });
    }
    if (!changed)
        return false;
    state.lastRedraw = now;
    return true;
}

const std::vector<JobWindowModel::Row>& JobWindowModel::Rows() const
{
    return state_->rows;
}

void JobWindowModel::SortBy(Column column, bool ascending)
{
    state_->sortColumn = column;
    state_->sortAscending = ascending;
    state_->sorted = true;
    // Sorting needs no new facts, so the rows are rearranged from `all` at once, and the next poll
    // that is due reports the change.
    state_->Show();
    state_->changed = true;
}

JobWindowModel::Column JobWindowModel::SortColumn() const
{
    return state_->sortColumn;
}

bool JobWindowModel::SortAscending() const
{
    return state_->sortAscending;
}

void JobWindowModel::ShowFailedOnly(bool failedOnly)
{
    // Rows enter or leave a filtered list as their state changes, since Rebuild applies the filter
    // again each time.
    state_->failedOnly = failedOnly;
    state_->Show();
    state_->changed = true;
}

bool JobWindowModel::FailedOnly() const
{
    return state_->failedOnly;
}

std::string JobWindowModel::CountStrip() const
{
    // Counts all rows, not the filtered ones, so the totals hold while only failed printers are
    // shown.
    return window::CountStrip(state_->all);
}

std::string JobWindowModel::StatusLine() const
{
    const State& state = *state_;
    switch (state.phase) {
    case Phase::NoJob:
        return "Open a job file to check it";
    case Phase::Checking:
        return "Checking \u2026";
    case Phase::Refused:
        return state.refusal;
    case Phase::Ready:
        // A start that was refused returns to Ready with its reason in `refusal`, which is told in
        // place of the plan's summary until another start or check clears it.
        if (!state.refusal.empty())
            return state.refusal;
        return "Checked: " + Counted(state.plan->printers.size(), "printer") + ", " +
               Counted(state.plan->steps.size(), "step") + " each; nothing sent yet";
    case Phase::Stopping:
        return "Stopping: every running send is being cancelled";
    case Phase::Running: {
        // The question comes before the pause and the pause before the wave, as each tells more
        // closely what the run waits for.
        if (state.question)
            return *state.question;
        const RunFacts& facts = state.facts;
        // Rounded up, so 4.2 seconds reads as 5 and "0 s" does not appear while time is left.
        if (facts.pauseNext > 0)
            return "wave " + std::to_string(facts.pauseNext) + " of " + std::to_string(facts.waves) + " starts in " +
                   std::to_string(static_cast<long long>(std::ceil(facts.pauseSecondsLeft))) + " s";
        if (facts.wave > 0)
            return "wave " + std::to_string(facts.wave) + " of " + std::to_string(facts.waves) + ": " +
                   Counted(static_cast<std::size_t>(facts.wavePrinters), "printer");
        return "Sending to " + Counted(state.plan->printers.size(), "printer");
    }
    case Phase::Ended: {
        if (!state.report)
            return {};
        // Tested from the gravest down. A refused start also comes with a write error, so it is
        // asked about first; otherwise the line would not say that nothing was sent.
        if (!state.facts.runError.empty())
            return "The run stopped before every printer ended: " + state.facts.runError;
        if (state.facts.startRefused)
            return "Can't write the report; nothing was sent";
        if (!state.facts.keepError.empty())
            return "Can't write the report";
        // Anything but Ok counts, so cancelled and not started printers are included: 5 ok, 1
        // failed and 1 cancelled give "2 of 7 printers did not complete every step".
        int missing = 0;
        for (const job::PrinterReport& printer : state.report->printers)
            if (printer.outcome != job::Outcome::Ok)
                ++missing;
        if (missing == 0)
            return "every printer completed every step";
        return std::to_string(missing) + " of " + std::to_string(state.report->printers.size()) +
               " printers did not complete every step";
    }
    }
    return {};
}

std::string JobWindowModel::Save(Output output, const std::string& path) const
{
    if (!state_->report)
        return "No run has a report to save yet";
    // Written as `quav job run` writes its files, and refused as it refuses
    // them: never over the job file, a file it sends, a file: printer's
    // target, nor into a FIFO or device.
    const session::JobReportFiles files(output == Output::Report ? path : std::string(),
                                        output == Output::Junit ? path : std::string(),
                                        output == Output::Page ? path : std::string());
    if (state_->plan)
        if (const auto refused = files.Check(state_->jobFile, {}, *state_->plan, "; nothing was saved"))
            return refused.message + ": " + refused.detail;
    // An empty text means it was saved; otherwise it says why not.
    return files.Write(*state_->report);
}

void JobWindowModel::KeepWhileRunning(Output output, const std::string& path)
{
    // Stores the path for the next start, where Run checks it and takes its copy; a run already
    // under way keeps the paths it began with.
    switch (output) {
    case Output::Report: state_->keptReport = path; break;
    case Output::Junit: state_->keptJunit = path; break;
    case Output::Page: state_->keptPage = path; break;
    }
}

}  // namespace quav::window
