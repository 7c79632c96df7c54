#include "cli/cmd_job_output.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "checksum/sha256.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

namespace quav::cli {
namespace {

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Text for an XML attribute or element; characters XML 1.0 cannot hold
// become '?'.
std::string Xml(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
        }
    }
    return out;
}

std::string StepName(const job::StepReport& step)
{
    return "step " + std::to_string(step.index + 1) + ": " + std::string(job::StepKindKey(step.kind));
}

}  // namespace

std::string UtcText(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // Only the thread that runs the job writes times.
    const std::tm* utc = std::gmtime(&seconds);
    char text[32] = "";
    if (utc)
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

Json StepJson(int index, job::StepKind kind)
{
    return Json{{"index", index}, {"kind", job::StepKindKey(kind)}};
}

void PrintPlan(std::ostream& out, const job::Plan& plan)
{
    if (!plan.job.name.empty())
        out << EscapeControls(plan.job.name) << '\n';
    out << "Files:\n";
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

Json SummaryJson(const job::JobReport& report)
{
    const auto summary = report.Summarize();
    return Json{{"printers",
                 {{"ok", summary.ok},
                  {"failed", summary.failed},
                  {"cancelled", summary.cancelled},
                  {"not_started", summary.notStarted},
                  {"running", summary.running}}},
                {"steps", {{"skipped", summary.stepsSkipped}}}};
}

Json ReportJson(const job::JobReport& report)
{
    Json files = Json::array();
    for (const job::FileHash& file : report.files)
        files.push_back({{"id", file.id}, {"file", file.file}, {"size", file.size}, {"sha256", file.sha256}});
    Json printers = Json::array();
    for (const job::PrinterReport& printer : report.printers) {
        Json steps = Json::array();
        for (const job::StepReport& step : printer.steps) {
            Json entry = StepJson(step.index, step.kind);
            if (!step.file.empty())
                entry[step.kind == job::StepKind::Font ? "font" : "file"] = step.file;
            entry["outcome"] = job::OutcomeCode(step.outcome);
            entry["reason"] = FailureReasonCode(step.reason);
            entry["retry"] = RetryMayHelp(step.reason);
            entry["message"] = step.message;
            entry["detail"] = step.detail;
            entry["file_bytes"] = step.fileBytes;
            entry["wire_bytes"] = step.wireBytes;
            entry["duration"] = step.seconds;
            if (step.earlier)
                entry["earlier_run"] = true;
            if (!step.attempts.empty()) {
                Json attempts = Json::array();
                for (const job::StepAttempt& attempt : step.attempts)
                    attempts.push_back({{"start", UtcText(attempt.start)},
                                        {"reason", FailureReasonCode(attempt.reason)},
                                        {"message", attempt.message}});
                entry["attempts"] = attempts;
            }
            steps.push_back(entry);
        }
        printers.push_back({{"name", printer.name},
                            {"port", printer.port},
                            {"device", printer.device},
                            {"source", printer.source},
                            {"outcome", job::OutcomeCode(printer.outcome)},
                            {"steps_done", printer.StepsDone()},
                            {"duration", printer.seconds},
                            {"steps", steps}});
        if (printer.wave > 0)
            printers.back()["wave"] = printer.wave;
    }
    Json json{{"format", kReportFormat},
              {"job", report.name},
              {"finished", report.finished},
              {"files", files},
              {"start", UtcText(report.start)},
              {"end", report.finished ? Json(UtcText(report.end)) : Json()},
              {"summary", SummaryJson(report)},
              {"printers", printers}};
    if (!report.into.empty())
        json["into"] = report.into;
    return json;
}

std::string JunitXml(const job::JobReport& report)
{
    int tests = 0;
    int failures = 0;
    int skipped = 0;
    std::string suites;
    for (const job::PrinterReport& printer : report.printers) {
        int suiteFailures = 0;
        int suiteSkipped = 0;
        std::string cases;
        for (const job::StepReport& step : printer.steps) {
            cases += "    <testcase classname=\"" + Xml(printer.name) + "\" name=\"" + Xml(StepName(step)) +
                     "\" time=\"" + Seconds(step.seconds) + "\"";
            // Attributes a JUnit reader does not know it leaves alone.
            if (printer.wave > 0)
                cases += " wave=\"" + std::to_string(printer.wave) + "\"";
            const std::string reason(FailureReasonCode(step.reason));
            switch (step.outcome) {
            case job::Outcome::Ok:
                cases += "/>\n";
                break;
            case job::Outcome::Failed:
            case job::Outcome::Cancelled:
                ++suiteFailures;
                cases += ">\n      <failure type=\"" + Xml(reason) + "\" message=\"" + Xml(reason + ": " + step.message) +
                         "\">" + Xml(step.detail) + "</failure>\n    </testcase>\n";
                break;
            case job::Outcome::Skipped:
            case job::Outcome::NotStarted:
            case job::Outcome::Running:
                ++suiteSkipped;
                cases += ">\n      <skipped message=\"" +
                         Xml(step.outcome == job::Outcome::Running ? "running" : reason) + "\"/>\n    </testcase>\n";
                break;
            }
        }
        tests += static_cast<int>(printer.steps.size());
        failures += suiteFailures;
        skipped += suiteSkipped;
        suites += "  <testsuite name=\"" + Xml(printer.name) + "\" tests=\"" + std::to_string(printer.steps.size()) +
                  "\" failures=\"" + std::to_string(suiteFailures) + "\" errors=\"0\" skipped=\"" +
                  std::to_string(suiteSkipped) + "\" time=\"" + Seconds(printer.seconds) + "\">\n" +
                  (printer.wave > 0 ? "    <properties>\n      <property name=\"wave\" value=\"" +
                                          std::to_string(printer.wave) + "\"/>\n    </properties>\n"
                                    : std::string()) +
                  cases +
                  "  </testsuite>\n";
    }
    const double total = std::chrono::duration<double>(report.end - report.start).count();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + Xml(report.name) + "\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
           std::to_string(skipped) + "\" time=\"" + Seconds(total) + "\" timestamp=\"" + UtcText(report.start) +
           "\">\n" + suites + "</testsuites>\n";
}

void PrintTable(std::ostream& out, const job::JobReport& report)
{
    struct Row {
        std::string printer, outcome, steps, duration, reason;
    };
    std::vector<Row> rows{{"PRINTER", "OUTCOME", "STEPS", "TIME", "REASON"}};
    for (const job::PrinterReport& printer : report.printers) {
        Row row{printer.name, std::string(job::OutcomeCode(printer.outcome)),
                std::to_string(printer.StepsDone()) + "/" + std::to_string(printer.steps.size()),
                ClockDuration(printer.seconds), ""};
        if (const job::StepReport* failed = printer.Failure()) {
            row.reason = std::string(FailureReasonCode(failed->reason)) + " at " + StepName(*failed) + ": " +
                         failed->message;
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
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
    if (!report.into.empty())
        out << "A rehearsal: every printer's stream was written into " << EscapeControls(report.into)
            << "; nothing was sent to any printer.\n";
}

}  // namespace quav::cli
