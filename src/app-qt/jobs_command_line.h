#pragma once

#include <optional>
#include <string>
#include <variant>

// What quav-jobs is started with: the job to open and the files to keep as
// the run goes, as `quav job run` keeps them.
struct JobsCommandLine {
    std::string job;
    std::string report;
    std::string junit;
    std::string page;
};

// --version and --help, answered on the console before Qt sees the
// arguments, so that they work without a display. The exit code when one was
// asked for.
std::optional<int> AnswerJobsInformationRequest(int argc, char** argv);

// The arguments Qt left (the program's name first). An exit code after the
// reason was printed, when they do not stand.
std::variant<JobsCommandLine, int> ParseJobsCommandLine(int argc, char** argv);
