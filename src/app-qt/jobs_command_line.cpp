/*
 * Reads the jobs window's arguments in two passes over the same options. The first pass runs on
 * the full command line, answers a help or version request and lets other parse errors go; the
 * second runs on what Qt left and turns an error into an exit code. Both build their parser with
 * JobsApp, so an option added there counts in both.
 */
#include "jobs_command_line.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "quav/version.h"

namespace {

// The options hold references into given, so it must stay alive and in place until parse is done.
std::unique_ptr<CLI::App> JobsApp(JobsCommandLine& given)
{
    auto app = std::make_unique<CLI::App>(
        "The QUAV Jobs window: runs a job file on many KORVA and QUAV label printers at once, as quav job run does, "
        "and shows every printer's step, progress and outcome; a run can be stopped, its failed printers retried "
        "and its report, JUnit file and page saved. Every other argument is passed to Qt (for example -platform "
        "offscreen). For scripts use quav job run (quav job --help).",
        "quav-jobs");
    app->set_version_flag("--version", std::string("quav-jobs ") + quav::kVersion);
    app->add_option("JOB", given.job, "The job file to open and check at the start")->type_name("FILE");
    app->add_option("--report", given.report, "Keep the report in FILE as the run goes, as quav job run --report does")
        ->type_name("FILE");
    app->add_option("--junit", given.junit, "Keep the JUnit file in FILE as the run goes")->type_name("FILE");
    app->add_option("--html", given.page, "Keep the report's page in FILE as the run goes")->type_name("FILE");
    return app;
}

}  // namespace

std::optional<int> AnswerJobsInformationRequest(int argc, char** argv)
{
    JobsCommandLine ignored;
    const auto app = JobsApp(ignored);
    // Qt's own arguments are still among these and would count as unknown.
    app->allow_extras();
    try {
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app->exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app->exit(e);
    } catch (const CLI::ParseError&) {
        // Judged once Qt has taken its own arguments.
    }
    return std::nullopt;
}

std::variant<JobsCommandLine, int> ParseJobsCommandLine(int argc, char** argv)
{
    JobsCommandLine given;
    const auto app = JobsApp(given);
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app->exit(e);
        // exit prints the message and gives 0 for help and version; CLI11's other codes all become
        // 2.
        return code == 0 ? 0 : 2;
    }
    return given;
}
