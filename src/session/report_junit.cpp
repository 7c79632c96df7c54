/*
 * Writes a job report as JUnit XML, with one suite for each printer and one case for each of its
 * steps. Cases are gathered in a text of their own while the suite's failures and skips are
 * counted, because the opening tag that carries the counts comes before them. The suites and the
 * totals are held back from the root element in the same way. Report texts pass through Xml on
 * their way into the markup.
 */
#include "session/report_junit.h"

#include <cstdio>

#include "session/report_json.h"

namespace quav::session {
namespace {

// Three decimals, so 1.5 becomes "1.500".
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
    // Bytes are taken as unsigned, so those of a UTF-8 sequence (0x80 and up) are not mistaken for
    // control characters and pass through unchanged.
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
        // Written as references because an XML parser turns a raw line break or tab inside an
        // attribute into a space. A carriage return has no case here and becomes '?'.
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
    // The index counts from 0 and the name from 1: index 0 gives "step 1: " and the kind.
    return "step " + std::to_string(step.index + 1) + ": " + std::string(job::StepKindKey(step.kind));
}

}  // namespace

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
            // The testcase tag is still open at this point, so every outcome has to close it,
            // either with "/>" or with ">" and an end tag.
            switch (step.outcome) {
            case job::Outcome::Ok:
                cases += "/>\n";
                break;
            case job::Outcome::Failed:
            // A cancelled step counts as a failure, so a job broken off does not look like a pass.
            case job::Outcome::Cancelled:
                ++suiteFailures;
                cases += ">\n      <failure type=\"" + Xml(reason) + "\" message=\"" + Xml(reason + ": " + step.message) +
                         "\">" + Xml(step.detail) + "</failure>\n    </testcase>\n";
                break;
            case job::Outcome::Skipped:
            case job::Outcome::NotStarted:
            // JUnit has no state for a step still under way; it is counted as skipped, with
            // "running" in place of a reason.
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
        // The properties go ahead of the cases, where JUnit's schema has them. A printer without
        // steps still gets a suite, with tests="0".
        suites += "  <testsuite name=\"" + Xml(printer.name) + "\" tests=\"" + std::to_string(printer.steps.size()) +
                  "\" failures=\"" + std::to_string(suiteFailures) + "\" errors=\"0\" skipped=\"" +
                  std::to_string(suiteSkipped) + "\" time=\"" + Seconds(printer.seconds) + "\">\n" +
                  (printer.wave > 0 ? "    <properties>\n      <property name=\"wave\" value=\"" +
                                          std::to_string(printer.wave) + "\"/>\n    </properties>\n"
                                    : std::string()) +
                  cases +
                  "  </testsuite>\n";
    }
    // Time from the job's start to its end, not the sum of the suites, which would count printers
    // running side by side more than once.
    const double total = std::chrono::duration<double>(report.end - report.start).count();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + Xml(report.name) + "\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
           std::to_string(skipped) + "\" time=\"" + Seconds(total) + "\" timestamp=\"" + UtcText(report.start) +
           "\">\n" + suites + "</testsuites>\n";
}

}  // namespace quav::session
