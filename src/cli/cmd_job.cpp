/*
 * Checks and runs job files, and turns a saved report into a page. Check and run share
 * RunJobCommand, which loads the job, applies the command line to it, builds a plan against one
 * catalog of connections, and then either prints the plan or runs it through a console host. The
 * order matters: the job file is moved into the plan, a rehearsal redirects the finished plan, and
 * the report files are checked before the run starts. Whatever is refused before a run returns 2.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/cmd_job_into.h"
#include "cli/cmd_job_live.h"
#include "cli/cmd_job_output.h"
#include "cli/cmd_job_probe.h"
#include "cli/port_choice.h"
#include "connection/system_connections.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "job/job_runner.h"
#include "job/printer_file_name.h"
#include "session/job_printers.h"
#include "session/job_resume.h"
#include "session/report_files.h"
#include "session/report_page.h"
#include "session/report_text.h"
#include "session/run_limits.h"
#include "text/open_file.h"
#include "text/utf8_path.h"
#include "text/write_file_whole.h"

namespace quav::cli {
namespace {

// What the command line gave, shared by check and run. Check fills in only the file and the probe
// flag; the rest keeps its defaults, and an empty string or a parallel of 0 means "not given", so
// the branches for those options fall away.
struct JobOptions {
    std::string file;
    std::vector<std::string> only;
    int parallel = 0;
    std::string resume;
    std::string report;
    std::string junit;
    std::string html;
    std::string into;  // run: a rehearsal writing each printer's stream into this folder
    bool probe = false;  // check: reach every printer once the plan stands
};

// An empty name is a script's unset variable, never a file: taking it for
// "not given" would resume nothing and re-send every step.
const CLI::Validator kNamesAFile(
    [](std::string& name) { return name.empty() ? std::string("must name a file, not be empty") : std::string(); },
    "");

// Both commands take the same way up to the finished plan, where send parts them. False prints the
// plan and returns 0, or what the probe returns. True runs the plan and returns the report's exit
// code, or 1 when the final report cannot be written.
int RunJobCommand(CliRun& run, const JobOptions& given, bool send)
{
    const GlobalOptions& options = run.options();
    if (!options.trace.empty()) {
        run.Fail(FailureReason::Usage, "Usage error",
                 "--trace records the writes of one send; a job sends to many printers at once");
        return 2;
    }
    const Settings* settings = run.settings();
    if (!settings)
        return 2;

    job::JobFile file;
    try {
        file = job::LoadJobFile(PathFromUtf8(given.file));
    } catch (const job::JobFileError& error) {
        run.Fail(FailureReason::JobInvalid, "Bad job file", error.what());
        return 2;
    }
    // Changed in the job file itself, before BuildPlan takes it, so that the plan is built with
    // the number from the command line.
    if (given.parallel > 0)
        file.parallel = given.parallel;
    // Nobody could answer: a run would stop at the question for good.
    for (const job::JobWave& wave : file.waves) {
        // Both streams count, since the question is written to stderr and answered on stdin. This
        // holds for check as for run: a job that asks is refused by either command when there is
        // no terminal.
        if (wave.ask && !(StdinIsTerminal() && StderrIsTerminal())) {
            run.Fail(FailureReason::JobInvalid, "Bad job file",
                     given.file + ":" + std::to_string(wave.line) +
                         ": wave.pause: \"ask\" needs a terminal to ask at, and there is none; give the pause in "
                         "seconds to run this job unattended");
            return 2;
        }
    }
    // The files are named after the printers, so the names are tested as file names first, before
    // the ports are looked at or the folder is made.
    if (!given.into.empty()) {
        if (!given.resume.empty()) {
            run.Fail(FailureReason::Usage, "Usage error",
                     "--into writes every step of every printer; it resumes nothing, so it takes no --resume");
            return 2;
        }
        std::vector<std::string> names;
        // Only the printers this run takes are tested: an empty --only means every printer,
        // otherwise a name has to be in the list.
        for (const job::JobPrinter& printer : file.printers)
            if (given.only.empty() || std::find(given.only.begin(), given.only.end(), printer.name) != given.only.end())
                names.push_back(printer.name);
        const std::vector<std::string> problems = job::FileNameProblems(names);
        if (!problems.empty()) {
            std::string detail;
            // One line a problem, each with the job file's name in front; the first gets no line
            // break before it.
            for (const std::string& problem : problems)
                detail += (detail.empty() ? "" : "\n") + given.file + ": " + problem;
            run.Fail(FailureReason::JobInvalid,
                     "Job refused for --into (" + std::to_string(problems.size()) +
                         (problems.size() == 1 ? " problem" : " problems") + "); nothing was written",
                     detail);
            return 2;
        }
    }

    // Every printer is resolved against one look at the system's ports and
    // one look at the network, made by the first printer that needs it and
    // waiting for every printer the job finds by it.
    auto catalog = std::make_shared<ConnectionCatalog>(SystemConnectionCatalog(*settings, run.SettingsPath()));
    catalog->UseBrowse(RunBrowse(*catalog, options));
    // Reads the job's printers, so it has to come before BuildPlan takes the file by move.
    session::WantAnnounced(file, given.only, *catalog);
    // The connection each port resolved to, which a probe reaches with that
    // printer's own time-outs.
    auto targets = std::make_shared<std::map<std::string, ProbeTarget>>();
    const session::GivenLimits limits = GivenLimitsOf(options);
    // The first function given here returns false after an interrupt, so Ctrl+C can be noticed
    // while printers are still being resolved. The second fills targets as a side effect of
    // planning.
    job::PlanSources sources = session::JobPlanSources(
        catalog, file.run, limits, [] { return !TerminalHost::interrupted; },
        [targets](const job::JobPrinter& printer, const Connection& reached, const NetworkTimeouts& timeouts) {
            // Kept by port, not by printer: when two printers name the same port they share one
            // entry, and the later one's connection and time-outs stand.
            targets->insert_or_assign(printer.port, ProbeTarget{reached, timeouts});
        });
    // False for check, which ends at the plan or the probe and sends no step.
    sources.keepCopies = send;
    // Takes the job file by move, so nothing below may read file; what later steps need comes from
    // the plan.
    job::PlanResult planned = job::BuildPlan(std::move(file), sources, given.only);
    if (!planned.plan) {
        std::string detail;
        for (const job::PlanProblem& problem : planned.problems)
            detail += (detail.empty() ? "" : "\n") + problem.text;
        const std::size_t count = planned.problems.size();
        // The first problem's reason stands for the whole refusal, while the detail lists every
        // problem. This relies on at least one problem being there whenever there is no plan.
        run.Fail(planned.problems.front().reason,
                 "Job refused (" + std::to_string(count) + (count == 1 ? " problem" : " problems") +
                     "); nothing was sent",
                 detail);
        return 2;
    }
    // Made with or without --into, because the host further down holds a reference to it. Without
    // --into its path is empty, and it is neither prepared nor given the plan.
    IntoFolder into(PathFromUtf8(given.into));
    if (!given.into.empty()) {
        if (const std::string error = into.Prepare(); !error.empty()) {
            run.Fail(FailureReason::Usage, "Can't write into " + given.into + "; nothing was written", error);
            return 2;
        }
        // Changes the plan in place, so it comes after the printers were resolved and before
        // anything runs. Preparing the folder first means a folder that cannot be used is told
        // before any printer is pointed at it.
        into.Redirect(*planned.plan);
    }
    const job::Plan& plan = *planned.plan;
    if (!send) {
        if (options.json)
            run.EmitJson(PlanJson(plan));
        else
            PrintPlan(std::cout, plan);
        // The probe comes after the plan was shown and decides the exit code. It uses the targets
        // that planning collected.
        if (given.probe)
            return ProbeJobPrinters(run, plan, *targets, *catalog);
        return 0;
    }

    // Only a run gets this far. The options start from the plan and the limits of the command
    // line; a rehearsal then adds its folder and skips the pauses.
    job::RunOptions runOptions = session::RunOptionsFor(plan, limits);
    runOptions.into = given.into;
    runOptions.limits.skipPauses = !given.into.empty();
    // Needs the finished plan beside the report. An error refuses the run; notes are only told,
    // and the run goes on from the start points found.
    if (!given.resume.empty()) {
        session::ResumePoints resumed = session::ReadResumeFile(given.resume, plan);
        if (!resumed.error.empty()) {
            run.Fail(FailureReason::Usage, "Can't resume from " + given.resume, resumed.error);
            return 2;
        }
        for (const std::string& note : resumed.notes)
            run.Note(note);
        runOptions.startAt = std::move(resumed.startAt);
    }
    const session::JobReportFiles reportFiles(given.report, given.junit, given.html);
    // Checked before the host exists and before any step, so a refused report name costs nothing
    // but the planning.
    if (const auto refused = reportFiles.Check(given.file, given.resume, plan)) {
        run.Fail(refused.reason, refused.message, refused.detail);
        return 2;
    }

    ConsoleJobHost::Options hostOptions;
    hostOptions.json = options.json;
    // Live lines need a terminal on stderr and give way to --quiet and --json. With live off, the
    // host writes plain lines or JSON events.
    hostOptions.live = StderrIsTerminal() && !options.quiet && !options.json;
    hostOptions.steps = static_cast<int>(plan.steps.size());
    hostOptions.into = !given.into.empty();
    // Both flags are captured by reference in the checkpoint below. They have to outlive the host
    // and RunJob, which they do, as all of it ends within this function.
    bool beforeFirst = true;
    bool startRefused = false;
    hostOptions.checkpoint = [&](const job::JobReport& sofar) {
        // A run whose report cannot be kept does not start: an older report
        // would stand for it. One under way goes on; the last write tells.
        if (!reportFiles.Write(sofar).empty() && beforeFirst) {
            // Kept for the message after the run: only a first write that failed lets it say that
            // nothing was sent.
            startRefused = true;
            // The plan is const here, but the flag is reached through a pointer and can still be
            // set.
            plan.cancelled->store(true);
        }
        beforeFirst = false;
    };
    ConsoleJobHost host(run, hostOptions);
    IntoJobHost intoHost(host, into);
    // The cast gives both arms of the choice the same base type, so the run gets a reference to
    // one of the two hosts and no copy.
    const job::JobReport report = job::RunJob(plan, runOptions, given.into.empty() ? static_cast<job::JobHost&>(host) : intoHost);
    // Takes the live lines away and tells the kept notices before the table and any failure are
    // printed.
    host.Finish();

    int exitCode = report.ExitCode();
    // The last write is the one whose error is told, whatever happened to the checkpoints between.
    // It overrides the run's result: a run with exit code 0 ends with 1 when its report could not
    // be written.
    if (const std::string error = reportFiles.Write(report); !error.empty()) {
        run.Fail(FailureReason::ReportUnwritable,
                 startRefused ? "Can't write the report; nothing was sent" : "Can't write the report", error);
        exitCode = 1;
    }
    if (!options.json)
        PrintTable(std::cout, report);
    run.AddResultFields(Json{{"job", report.name}, {"summary", SummaryJson(report)}});
    // Asks the report again and not exitCode, which may be 1 just because of the write above; that
    // failure has been told already.
    if (report.ExitCode() != 0) {
        std::string detail;
        // Becomes the reason of the first printer that did not end well, in the order of the
        // report. With five printers of which two fell short, the message says "2 of 5" and the
        // detail has two lines.
        FailureReason reason = FailureReason::None;
        int missing = 0;
        for (const job::PrinterReport& printer : report.printers) {
            if (printer.outcome == job::Outcome::Ok)
                continue;
            ++missing;
            // Null when no step of the printer failed; such a printer is told as not started.
            const job::StepReport* failed = printer.Failure();
            const FailureReason why = failed ? failed->reason : FailureReason::NotStarted;
            if (reason == FailureReason::None)
                reason = why;
            detail += (detail.empty() ? "" : "\n") + printer.name + ": " + std::string(FailureReasonCode(why));
            // A rehearsal's file is written as the steps go: one cut short
            // must not pass for a whole one, nor an older one for this run's.
            if (!given.into.empty())
                detail += into.Written(printer.name) ? " (" + into.FileOf(printer.name) + " holds only part of its steps)"
                                                     : " (" + into.FileOf(printer.name) + " was not written by this run)";
        }
        run.Fail(reason,
                 std::to_string(missing) + " of " + std::to_string(report.printers.size()) +
                     " printers did not complete every step",
                 detail);
    }
    return exitCode;
}

// `quav job report`: the page of a report file an earlier run wrote, read as
// --resume reads one and refused as it would be.
int WriteReportPage(CliRun& run, const std::string& reportFile, const std::string& html)
{
    // Only the page is named, so the check concerns that one file, held against the report it is
    // made from. It comes before the report is read.
    const session::JobReportFiles pageFile({}, {}, html);
    if (const auto refused = pageFile.CheckBeside(reportFile)) {
        run.Fail(refused.reason, refused.message, refused.detail);
        return 2;
    }
    std::string error;
    const auto text = session::ReadReportText(reportFile, error);
    session::ParsedReport parsed;
    if (text)
        parsed = session::ParseReport(*text);
    // Two failures end here. Without any text, error tells why the file could not be read; with
    // text that does not parse, the parser's message follows the file's name.
    if (!text || !parsed.error.empty()) {
        run.Fail(FailureReason::Usage, "Can't read the report " + reportFile,
                 text ? reportFile + ": " + parsed.error : error);
        return 2;
    }
    // The page is written from the parsed report in one go. A failure here returns 1, while a
    // refused page name or report returns 2.
    if (const std::string unwritten = WriteFileWhole(PathFromUtf8(html), session::ReportPage(parsed.report));
        !unwritten.empty()) {
        run.Fail(FailureReason::ReportUnwritable, "Can't write the page", unwritten);
        return 1;
    }
    // A job name that is not a string goes into the result as null.
    const Json& job = parsed.report["job"];
    run.AddResultFields(Json{{"job", job.is_string() ? job : Json()}, {"html", html}});
    return 0;
}

}  // namespace

void AddJobCommands(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    CLI::App* job = app.add_subcommand("job", "Run a job file: steps sent to many printers at once, with a report");
    // "job" alone does nothing: exactly one of its subcommands has to be given.
    job->require_subcommand(1);
    // An option that a subcommand does not know is passed up to its parent, so the program's
    // general options may also stand after "job run".
    job->fallthrough();

    // Check and run each have their own JobOptions, so what one command's options set cannot reach
    // the other.
    auto checked = std::make_shared<JobOptions>();
    CLI::App* check = job->add_subcommand(
        "check", "Read the job, read and hash every file, resolve every printer and show the plan; nothing is sent");
    check->add_option("JOB", checked->file, "the job file (TOML)")->required();
    check->add_flag("--probe", checked->probe,
                    "then reach every printer at once, sending nothing: connect to each network printer and let it "
                    "go, open each device without waiting for clear-to-send, ask whether each file: printer could "
                    "be written; exit 1 when any does not answer");
    check->fallthrough();
    check->callback([select, checked] { select([checked](CliRun& run) { return RunJobCommand(run, *checked, false); }); });

    auto given = std::make_shared<JobOptions>();
    CLI::App* run = job->add_subcommand("run", "Check the job, then send its steps to every printer");
    run->add_option("JOB", given->file, "the job file (TOML)")->required();
    run->add_option("--only", given->only, "run only these printers, by name")->delimiter(',')->type_name("NAME[,NAME...]");
    // The range keeps 0 out, which RunJobCommand reads as "not given".
    run->add_option("--parallel", given->parallel, "printers at once, in place of the job's run.parallel")
        ->check(CLI::Range(1, 4096))
        ->type_name("N");
    run->add_option("--resume", given->resume,
                    "go on from an earlier run's report: printers that completed every step are left out, the others "
                    "start at their first step not reported ok")
        ->check(kNamesAFile)
        ->type_name("REPORT");
    run->add_option("--report", given->report, "write what was sent, per printer and step, to FILE as JSON")
        ->check(kNamesAFile)
        ->type_name("FILE.json");
    run->add_option("--junit", given->junit, "write one test case per printer and step to FILE as JUnit XML")
        ->check(kNamesAFile)
        ->type_name("FILE.xml");
    run->add_option("--html", given->html,
                    "write the report as one page to FILE: failures first, every printer and step, a timeline; "
                    "kept up to date like --report")
        ->check(kNamesAFile)
        ->type_name("FILE.html");
    // The test for an empty name matters most here: RunJobCommand takes an empty folder for a real
    // run, so an unset variable would otherwise send to the printers.
    run->add_option("--into", given->into,
                    "a rehearsal: write every printer's steps, in order, into DIR/NAME.bin, one file a printer, "
                    "sending nothing to any printer; waits and wait_reachable steps wait for nothing")
        ->check(kNamesAFile)
        ->type_name("DIR");
    run->fallthrough();
    run->callback([select, given] { select([given](CliRun& run) { return RunJobCommand(run, *given, true); }); });

    // First the report to read, second the page to write.
    auto paged = std::make_shared<std::pair<std::string, std::string>>();
    CLI::App* report = job->add_subcommand(
        "report", "Make the page of a report an earlier run wrote (--report FILE.json); nothing is sent");
    report->add_option("REPORT", paged->first, "the report file (JSON)")->required()->check(kNamesAFile);
    report->add_option("--html", paged->second, "write the report as one page to FILE")
        ->required()
        ->check(kNamesAFile)
        ->type_name("FILE.html");
    report->fallthrough();
    report->callback([select, paged] {
        select([paged](CliRun& run) { return WriteReportPage(run, paged->first, paged->second); });
    });
}

}  // namespace quav::cli
