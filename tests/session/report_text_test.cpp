/*
 * Feeds report texts to ParseReport and checks both halves of its answer: a refused text gives an
 * error and a null report, an accepted one an empty error and the parsed JSON.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/report_text.h"

namespace quav::session {
namespace {

// What every reader of a report file refuses before it trusts any of it.
TEST(ReportText, RefusesWhatNoRunWrote)
{
    // The cases run from text that cannot be parsed to JSON of the wrong shape or format. The
    // cut-off object is 12 bytes long, so its error points at byte 13, just past the end.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string(40, '[') + std::string(40, ']'), "line 1 is nested more than 32 levels deep; a report never is"},
        {"{\"job\": \"a\",", "it is not JSON (at byte 13)"},
        {"1e999", "it is not JSON this program reads (a number out of range)"},
        {"[]", "it is not the report of a quav job (--report FILE.json)"},
        {R"({"job": "a", "files": []})", "it is not the report of a quav job (--report FILE.json)"},
        {R"({"format": 2, "job": "a", "files": [], "printers": []})",
         "it is written in format 2, and this version reads format 1"},
        {R"({"format": "1", "job": "a", "files": [], "printers": []})", "the report.format must be a whole number"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const ParsedReport parsed = ParseReport(text);
        EXPECT_EQ(parsed.error, error);
        EXPECT_TRUE(parsed.report.is_null());
    }
}

// A missing format is accepted just like format 1; only another number or another type is refused.
TEST(ReportText, TakesAReportWithOrWithoutItsFormat)
{
    for (const std::string format : {"\"format\": 1, ", ""}) {
        const ParsedReport parsed = ParseReport("{" + format + R"("job": "a", "files": [], "printers": []})");
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.report["job"], "a");
    }
}

}  // namespace
}  // namespace quav::session
