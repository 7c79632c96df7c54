/*
 * Turns a job report into ordered JSON. ReportJson walks the files, then the printers, their steps
 * and each step's attempts, and finishes every inner list before the object that holds it. A
 * step's first keys come from StepJson, the totals from SummaryJson and the times from UtcText.
 * Optional facts are shown by leaving a key out, so a reader must expect missing keys.
 */
#include "session/report_json.h"

#include <ctime>

namespace quav::session {

std::string UtcText(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // Only the thread that runs the job writes times.
    const std::tm* utc = std::gmtime(&seconds);
    // Starts as an empty text, so a time gmtime cannot convert comes back as "".
    char text[32] = "";
    if (utc)
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

Json StepJson(int index, job::StepKind kind)
{
    return Json{{"index", index}, {"kind", job::StepKindKey(kind)}};
}

Json SummaryJson(const job::JobReport& report)
{
    const auto summary = report.Summarize();
    // The doubled braces matter: the library reads a list of pairs that each begin with a string
    // as an object, while {"skipped", 3} alone would become an array of two.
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
    // An explicit array, as a default Json is null and a job without files would then not be
    // written as [].
    Json files = Json::array();
    for (const job::FileHash& file : report.files)
        files.push_back({{"id", file.id}, {"file", file.file}, {"size", file.size}, {"sha256", file.sha256}});
    Json printers = Json::array();
    for (const job::PrinterReport& printer : report.printers) {
        Json steps = Json::array();
        for (const job::StepReport& step : printer.steps) {
            Json entry = StepJson(step.index, step.kind);
            // A step without a file gets neither key, and the page then names none.
            if (!step.file.empty())
                entry[step.kind == job::StepKind::Font ? "font" : "file"] = step.file;
            entry["outcome"] = job::OutcomeCode(step.outcome);
            entry["reason"] = FailureReasonCode(step.reason);
            // Follows from the reason alone, not from how many attempts were made.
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
        // back() is the printer just added, so this has to come after the push_back.
        if (printer.wave > 0)
            printers.back()["wave"] = printer.wave;
    }
    // An ordered_json writes its keys in the order given here; "end" is null until the job has
    // finished.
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

}  // namespace quav::session
