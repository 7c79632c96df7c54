/*
 * Turns a job's plan and its final report into output: aligned text for people, and one JSON
 * object for the plan. Both text printers work in two passes, first measuring the widest cell of
 * each column and then writing, so the plan or report must be complete before they are called.
 * Nothing is kept between calls; each function reads its argument and either writes to the stream
 * it is given or returns a value. Steps count from zero inside the plan and are shown from one in
 * the text.
 */
#include "cli/cmd_job_output.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "checksum/sha256.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

namespace quav::cli {
namespace {

// A step's index starts at zero, so index 2 reads as "step 3: " followed by the key of its kind.
std::string StepName(const job::StepReport& step)
{
    return "step " + std::to_string(step.index + 1) + ": " + std::string(job::StepKindKey(step.kind));
}

}  // namespace

void PrintPlan(std::ostream& out, const job::Plan& plan)
{
    if (!plan.job.name.empty())
        out << EscapeControls(plan.job.name) << '\n';
    out << "Files:\n";
    // Widths are counted in columns as shown, not in bytes, because a file name may take more
    // bytes than it takes columns.
    std::size_t idWidth = 0;
    std::size_t fileWidth = 0;
    for (const auto& file : plan.files) {
        idWidth = std::max(idWidth, DisplayWidth(file->id));
        fileWidth = std::max(fileWidth, DisplayWidth(file->pin.file));
    }
    for (const auto& file : plan.files)
        out << "  " << Column(file->id, idWidth) << Column(file->pin.file, fileWidth) << file->pin.size
            << " bytes  sha256 " << Sha256::Hex(file->pin.digest) << '\n';
    out << "Steps, in order, on each printer:\n";
    for (const job::PlannedStep& step : plan.steps)
        out << "  " << step.index + 1 << ". " << EscapeControls(step.Describe()) << '\n';
    out << "Printers (" << plan.printers.size() << "):\n";
    std::size_t nameWidth = 0;
    std::size_t portWidth = 0;
    for (const job::PlannedPrinter& printer : plan.printers) {
        nameWidth = std::max(nameWidth, DisplayWidth(printer.name));
        portWidth = std::max(portWidth, DisplayWidth(printer.port));
    }
    for (const job::PlannedPrinter& printer : plan.printers)
        out << "  " << Column(printer.name, nameWidth) << Column(printer.port, portWidth) << "("
            << EscapeControls(printer.connection.device) << ")  " << EscapeControls(printer.source) << '\n';
}

Json PlanJson(const job::Plan& plan)
{
    Json files = Json::array();
    for (const auto& file : plan.files)
        files.push_back(
            {{"id", file->id}, {"file", file->pin.file}, {"size", file->pin.size}, {"sha256", Sha256::Hex(file->pin.digest)}});
    Json steps = Json::array();
    for (const job::PlannedStep& step : plan.steps) {
        Json entry = StepJson(step.index, step.kind);
        entry["what"] = step.Describe();
        steps.push_back(entry);
    }
    Json printers = Json::array();
    for (const job::PlannedPrinter& printer : plan.printers)
        printers.push_back({{"name", printer.name},
                            {"port", printer.port},
                            {"label", printer.connection.label},
                            {"device", printer.connection.device},
                            {"source", printer.source}});
    return Json{{"event", "plan"}, {"job", plan.job.name}, {"files", files}, {"steps", steps}, {"printers", printers}};
}

void PrintTable(std::ostream& out, const job::JobReport& report)
{
    struct Row {
        std::string printer, outcome, steps, duration, reason;
    };
    // The headings are row zero and are measured with the rest, so a column is at least as wide as
    // its title: outcomes shorter than "OUTCOME" still get seven columns.
    std::vector<Row> rows{{"PRINTER", "OUTCOME", "STEPS", "TIME", "REASON"}};
    for (const job::PrinterReport& printer : report.printers) {
        Row row{printer.name, std::string(job::OutcomeCode(printer.outcome)),
                std::to_string(printer.StepsDone()) + "/" + std::to_string(printer.steps.size()),
                ClockDuration(printer.seconds), ""};
        // Null when the printer has no failed step; the reason then stays empty, whatever the
        // outcome says.
        if (const job::StepReport* failed = printer.Failure()) {
            row.reason = std::string(FailureReasonCode(failed->reason)) + " at " + StepName(*failed) + ": " +
                         failed->message;
            // A table row holds one line, so a detail of "timed out\nsecond try" adds just "(timed
            // out)". Without a line break find returns npos and substr takes the whole detail.
            const std::string firstDetail = failed->detail.substr(0, failed->detail.find('\n'));
            if (!firstDetail.empty())
                row.reason += " (" + firstDetail + ")";
        }
        rows.push_back(row);
    }
    std::size_t widths[4] = {};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], DisplayWidth(row.printer));
        widths[1] = std::max(widths[1], DisplayWidth(row.outcome));
        widths[2] = std::max(widths[2], DisplayWidth(row.steps));
        widths[3] = std::max(widths[3], DisplayWidth(row.duration));
    }
    for (const Row& row : rows) {
        std::string line = Column(row.printer, widths[0]) + Column(row.outcome, widths[1]) +
                           Column(row.steps, widths[2]) + Column(row.duration, widths[3]) +
                           EscapeControls(row.reason);
        // An empty reason leaves the padding of the TIME column at the line's end; it is cut off
        // here.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
    if (!report.into.empty())
        out << "A rehearsal: every printer's stream was written into " << EscapeControls(report.into)
            << "; nothing was sent to any printer.\n";
}

}  // namespace quav::cli
