/*
 * Guards and writes the report files of a job run. Check and CheckBeside gather the paths already
 * in use and hand them to Refuse, which tests the kind of each output and then compares it with
 * those paths and with the other outputs. Write makes the chosen formats from one JobReport and
 * returns the first error. It does no checking itself, so a check has to come before it.
 */
#include "session/report_files.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "session/report_json.h"
#include "session/report_junit.h"
#include "session/report_page.h"
#include "port/port_target.h"
#include "text/write_file_whole.h"
#include "text/utf8_path.h"

namespace quav::session {
namespace {

namespace fs = std::filesystem;

// What the path names when that is not a plain file, found without opening
// it (a FIFO nobody reads would hold the open); empty for a plain file or
// nothing at all.
std::string NotPlain(const fs::path& path)
{
    std::error_code ec;
    // status() follows symbolic links, so a link to a FIFO counts as a FIFO. With an error code
    // passed in, a failure is not thrown.
    switch (fs::status(path, ec).type()) {
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    case fs::file_type::regular:
    // A missing file is fine, since writing creates it; `none` means the status could not be read,
    // which is not taken as a refusal.
    case fs::file_type::not_found:
    case fs::file_type::none:
        return {};
    default:
        return ec ? std::string() : "not a plain file";
    }
}

fs::path Normal(const fs::path& path)
{
    std::error_code ec;
    // Resolves links in the part of the path that exists and tidies the rest by text, so a file
    // not yet written can be compared too: "new/../r.json" becomes the full path of "r.json" when
    // "new" does not exist.
    fs::path normal = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : normal;
}

// As files, not names: "./fw.bin" and a link to it are fw.bin too.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // equivalent() needs files that exist and also recognises hard links; if either is missing,
    // the normalised paths are compared.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec) && !ec;
    return Normal(a) == Normal(b);
}

}  // namespace

JobReportFiles::Refusal JobReportFiles::Check(const std::string& jobFile, const std::string& resume,
                                              const job::Plan& plan, const std::string& nothingDone) const
{
    std::vector<std::pair<std::string, fs::path>> used{{"the job file", PathFromUtf8(jobFile)}};
    for (const auto& file : plan.files)
        used.emplace_back("the job's file " + file->id, file->path);
    for (const job::PlannedPrinter& printer : plan.printers) {
        // A printer may have no target callback, and calling an empty std::function would throw.
        if (!printer.connection.setup.target)
            continue;
        const PortTarget target = printer.connection.setup.target();
        // Only a file target names a path that sending would write to, so other connection types
        // add nothing.
        if (target.type == ConnectionType::File)
            used.emplace_back("the file: port of printer " + printer.name, PathFromUtf8(target.name));
    }
    if (!resume.empty())
        used.emplace_back("the --resume file", PathFromUtf8(resume));
    return Refuse(used, nothingDone);
}

JobReportFiles::Refusal JobReportFiles::CheckBeside(const std::string& read) const
{
    return Refuse({{"the report read", PathFromUtf8(read)}}, "");
}

JobReportFiles::Refusal JobReportFiles::Refuse(const std::vector<std::pair<std::string, std::filesystem::path>>& used,
                                               const std::string& nothingDone) const
{
    std::vector<std::pair<std::string, fs::path>> outputs;
    if (!report_.empty())
        outputs.emplace_back("the --report file", PathFromUtf8(report_));
    if (!junit_.empty())
        outputs.emplace_back("the --junit file", PathFromUtf8(junit_));
    if (!html_.empty())
        outputs.emplace_back("the --html file", PathFromUtf8(html_));
    // Every output's kind is tested before any comparison, so a folder given as --html is reported
    // ahead of a clash between two other outputs.
    for (const auto& [what, path] : outputs) {
        if (const std::string kind = NotPlain(path); !kind.empty()) {
            return {FailureReason::Usage, "Can't write " + what + nothingDone,
                    Utf8Path(path) + ": is " + kind + ", not a plain file"};
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Files in use come first, so a clash with one of them is named before a clash between
        // outputs. If --report and --junit both name r.json, the first pass (i = 0) finds the
        // --junit file among the others and refuses.
        auto others = used;
        for (std::size_t j = 0; j < outputs.size(); ++j)
            if (j != i)
                others.push_back(outputs[j]);
        for (const auto& [what, path] : others) {
            if (SameFile(outputs[i].second, path)) {
                return {FailureReason::FileClash,
                        "Refused: " + outputs[i].first + " and " + what + " are the same file" + nothingDone,
                        Utf8Path(path) + " would be overwritten while it is used."};
            }
        }
    }
    // A default Refusal has reason None and so converts to false.
    return {};
}

std::string JobReportFiles::Write(const job::JobReport& report) const
{
    std::string error;
    // Keeps the earliest error only. The write is an argument and has run by then, so one failed
    // file does not stop the others.
    const auto keepFirst = [&error](std::string written) {
        if (error.empty())
            error = std::move(written);
    };
    // Built once for both the JSON file and the page, and left empty when neither is wanted;
    // JunitXml works from the report itself.
    const Json json = report_.empty() && html_.empty() ? Json() : ReportJson(report);
    if (!report_.empty())
        // A name from a CSV list, or a system's message, need not be UTF-8;
        // the report is written all the same, such bytes as U+FFFD.
        keepFirst(WriteFileWhole(PathFromUtf8(report_), json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"));
    if (!junit_.empty())
        keepFirst(WriteFileWhole(PathFromUtf8(junit_), JunitXml(report)));
    if (!html_.empty())
        keepFirst(WriteFileWhole(PathFromUtf8(html_), ReportPage(json)));
    return error;
}

}  // namespace quav::session
