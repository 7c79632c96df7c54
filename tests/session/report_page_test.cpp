/*
 * Builds job reports in memory, turns them into JSON and then into one HTML string, and searches
 * that string for what a reader of the page should find. ARun gives a regular report of known
 * figures, and a test changes the few fields it is about before ReportJson and ReportPage run.
 * Rows and Count scan plain text and are no HTML parser, so they depend on how the page writes its
 * tags: the id comes first in a table tag, and cells have no closing tags. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job_report.h"
#include "session/html_text.h"
#include "session/report_json.h"
#include "session/report_page.h"

namespace quav::session {
namespace {

using namespace std::chrono_literals;

// A run of `count` printers of three steps each; every `failEvery`th printer
// fails at its firmware, which the runner reports with a device's message.
job::JobReport ARun(int count, int failEvery = 0)
{
    job::JobReport report;
    report.name = "Line 3";
    report.files = {{"fw24", "images/fw.bin", 70000, std::string(64, 'a')}};
    // A fixed instant rather than the clock, so that the same arguments give the same report on
    // each run.
    report.start = std::chrono::system_clock::time_point(1798000000s);
    report.end = report.start + 95s;
    report.finished = true;
    for (int i = 0; i < count; ++i) {
        job::PrinterReport printer;
        printer.name = "line3-" + std::to_string(1000 + i);
        printer.port = "tcp:127.0.0.1:" + std::to_string(9100 + i);
        // Whole-number division: printers 0 to 99 are wave 1, 100 to 199 wave 2, and with 256
        // printers the last 56 are wave 3.
        printer.wave = 1 + i / 100;
        // The test for above zero comes first because the default of 0 would otherwise be a
        // division by zero. Printer 0 fails whenever failEvery is set: ARun(3, 3) fails printer 0
        // alone, ARun(2, 1) fails both.
        const bool fails = failEvery > 0 && i % failEvery == 0;
        printer.outcome = fails ? job::Outcome::Failed : job::Outcome::Ok;
        const job::StepKind kinds[] = {job::StepKind::Firmware, job::StepKind::Font, job::StepKind::Init};
        for (int s = 0; s < 3; ++s) {
            job::StepReport step;
            step.index = s;
            step.kind = kinds[s];
            step.file = s == 0 ? "fw24" : s == 1 ? "DejaVu Sans (TrueType)" : "";
            // A failed printer has one Failed step, the first, and two Skipped ones after it; a
            // good printer has three Ok steps.
            step.outcome = fails ? (s == 0 ? job::Outcome::Failed : job::Outcome::Skipped) : job::Outcome::Ok;
            if (fails && s == 0) {
                step.reason = FailureReason::Stalled;
                step.message = "Send failed";
                step.detail = printer.port + ": the printer took nothing for 120 s";
                step.wireBytes = 4096;
            } else if (!fails) {
                step.fileBytes = s == 0 ? 70000 : s == 1 ? 756072 : 0;
                // The offset keeps the two byte counts apart in each good step, so a page that
                // swapped the columns would not pass. The init step gets 0 and 37.
                step.wireBytes = step.fileBytes + 37;
            }
            // Skipped steps must stay at exactly 0, since the count of timeline bars in the last
            // test relies on it. Elsewhere the time grows with step and printer: printer 2's font
            // step takes 0.2 + 0.0062 = 0.2062 s.
            step.seconds = fails && s > 0 ? 0 : 0.1 * (s + 1) + i * 0.0031;
            // Comes after the reason and message are set, because the attempt takes both from the
            // step. The init step is left without attempts, so the tables are also checked for a
            // step that has none.
            if (s < 2)
                step.attempts.push_back({report.start, step.reason, step.message});
            printer.steps.push_back(step);
        }
        printer.seconds = 0.7 + i * 0.01;
        report.printers.push_back(printer);
    }
    return report;
}

// The cells of the body rows of the page's table `id`, as the page writes
// them (one row a line, cells opened by <td>).
std::vector<std::vector<std::string>> Rows(const std::string& page, const std::string& id)
{
    std::vector<std::vector<std::string>> rows;
    // A missing table gives no rows rather than a failure here, so callers check the number of
    // rows before they index into them.
    const auto table = page.find("<table id=\"" + id + "\"");
    if (table == std::string::npos)
        return rows;
    // The 7 is the length of the opening tbody tag; the search for the closing tag starts behind
    // it and so stays within this table.
    const auto body = page.find("<tbody>", table) + 7;
    const std::string text = page.substr(body, page.find("</tbody>", body) - body);
    for (std::size_t row = text.find("<tr"); row != std::string::npos;) {
        const std::size_t next = text.find("<tr", row + 1);
        const std::string line = text.substr(row, next == std::string::npos ? std::string::npos : next - row);
        std::vector<std::string> cells;
        // A cell runs from the end of its opening tag, attributes skipped, to the next cell or the
        // end of the row. Any other markup in between stays in the value, which is why the
        // failures table's reason is compared with its code tags.
        for (std::size_t cell = line.find("<td"); cell != std::string::npos;) {
            const std::size_t start = line.find('>', cell) + 1;
            const std::size_t end = line.find("<td", start);
            std::string value = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The last cell of a row also takes in the line break before the next row.
            while (!value.empty() && value.back() == '\n')
                value.pop_back();
            cells.push_back(value);
            cell = end;
        }
        rows.push_back(cells);
        row = next;
    }
    return rows;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    // Moves on by one character, not by the length of the match, so overlapping matches would
    // count too.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Controls become their visible Unicode symbols, except newline and tab, which stay. Each byte
// that is not valid UTF-8 becomes one replacement character: the encoded surrogate ED A0 80 gives
// three. C2 85 is valid UTF-8 but a control character without such a symbol, so it gives one.
TEST(HtmlText, MarkupControlsAndBrokenUtf8BecomeVisibleText)
{
    const struct {
        std::string text;
        std::string html;
    } cases[] = {
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {std::string("a\0b", 3), "a\xE2\x90\x80" "b"},
        {"\x1B[31mred\x7F", "\xE2\x90\x9B[31mred\xE2\x90\xA1"},
        {"line\nnext\ttab\r", "line\nnext\ttab\xE2\x90\x8D"},
        {"M\xC3\xBCller \xE2\x80\xAE", "M\xC3\xBCller \xE2\x80\xAE"},
        {"\xFF\xC3(\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF\xC2\x85", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x96\xA8", "\xF0\x9F\x96\xA8"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(HtmlText(text), html) << text;
    // The limit counts characters, not bytes: six characters keep the seven bytes of the first
    // part, and an ellipsis marks the cut. The literal is split because a hex escape would
    // otherwise swallow the e.
    EXPECT_EQ(HtmlText("M\xC3\xBCllerstra\xC3\x9F" "e", 6), "M\xC3\xBCller\xE2\x80\xA6");
    // The limit applies to the text before escaping, so an entity is not cut in half.
    EXPECT_EQ(HtmlText("<<", 1), "&lt;\xE2\x80\xA6");
}

// Names, messages and the job's own name reach every part of the page
// (title, heading, tables, the timeline's labels) as text, never as markup.
TEST(ReportPage, HostileTextsStayText)
{
    // Both printers fail, so that their names and messages also reach the failures table.
    job::JobReport report = ARun(2, 1);
    const std::string hostile = "</title><script>alert(1)</script><img src=x onerror=\"a()\">&amp;\x1B\x01";
    report.name = hostile;
    report.files[0].file = hostile;
    report.printers[0].name = hostile;
    report.printers[1].name = "' onmouseover='x";
    report.printers[0].steps[0].message = hostile;
    report.printers[0].steps[0].detail = hostile + "\xFF";
    const std::string page = ReportPage(ReportJson(report));

    EXPECT_EQ(Count(page, "<script"), 1u);  // the page's own sort
    EXPECT_EQ(Count(page, "<title"), 1u + 2u);  // the page's and the two timeline rows'
    EXPECT_EQ(Count(page, "<img"), 0u);
    EXPECT_EQ(Count(page, "onmouseover='"), 0u);
    // Five fields hold the hostile text: the job's name, the file, and the first printer's name,
    // message and detail. The detail has one more byte behind it, which still leaves a match.
    EXPECT_GE(Count(page, HtmlText(hostile)), 5u);
    // Read as unsigned, because bytes of multi-byte characters would be negative in a signed char
    // and fail the comparison.
    for (const unsigned char c : page)
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << int(c);
    EXPECT_EQ(page.find('\xFF'), std::string::npos);
}

// Every figure of the tables is the report's own, as its JSON writes it:
// durations to their last digit, byte counts past 32 bits.
TEST(ReportPage, FiguresAreTheReportsOwn)
{
    job::JobReport report = ARun(3, 3);
    report.printers[1].steps[0].fileBytes = 5'000'000'000ULL;
    // This sum is not exactly 0.3 as a double, so a page that rounded durations would show a
    // different text.
    report.printers[1].steps[0].seconds = 0.1 + 0.2;
    const Json json = ReportJson(report);
    const std::string page = ReportPage(json);

    const auto rows = Rows(page, "steps");
    ASSERT_EQ(rows.size(), 9u);
    std::size_t row = 0;
    for (const Json& printer : json["printers"]) {
        for (const Json& step : printer["steps"]) {
            SCOPED_TRACE(row);
            // Rows are taken in the JSON's own order, printer by printer and step by step, so row
            // 3 is the first step of printer 1, the one changed above.
            const auto& cells = rows[row++];
            ASSERT_EQ(cells.size(), 9u);
            EXPECT_EQ(cells[0], printer["name"].get<std::string>());
            // The cell starts with the step's number counted from 1, followed by a space; the JSON
            // counts from 0.
            EXPECT_EQ(cells[1].substr(0, cells[1].find(' ')), std::to_string(step["index"].get<int>() + 1));
            EXPECT_EQ(cells[2], step["outcome"].get<std::string>());
            EXPECT_EQ(cells[3], step["reason"].get<std::string>());
            EXPECT_EQ(cells[4], step["file_bytes"].dump());
            EXPECT_EQ(cells[5], step["wire_bytes"].dump());
            EXPECT_EQ(cells[6], step["duration"].dump());
            EXPECT_EQ(cells[7], printer["wave"].dump());
            EXPECT_EQ(cells[8], step.contains("attempts") ? std::to_string(step["attempts"].size()) : "");
        }
    }
    EXPECT_EQ(rows[3][4], "5000000000");
    EXPECT_EQ(rows[3][6], "0.30000000000000004");

    const auto files = Rows(page, "files");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], (std::vector<std::string>{"fw24", "images/fw.bin", "70000", std::string(64, 'a')}));

    // Failures first: the one printer that failed, with its step and reason.
    EXPECT_LT(page.find("id=\"failures\""), page.find("id=\"steps\""));
    const auto failures = Rows(page, "failures");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0][0], "line3-1000");
    EXPECT_EQ(failures[0][2], "1 firmware &quot;fw24&quot;");
    EXPECT_EQ(failures[0][3], "<code>stalled</code>");
    EXPECT_EQ(failures[0][5], "tcp:127.0.0.1:9100: the printer took nothing for 120 s");

    // Printer 0 is the one that fails, and its font and init steps are the two skipped.
    for (const char* figure : {"ok: 2", "failed: 1", "cancelled: 0", "not started: 0", "running: 0", "steps skipped: 2"})
        EXPECT_NE(page.find(figure), std::string::npos) << figure;
    EXPECT_NE(page.find("ended <time>" + json["end"].get<std::string>() + "</time>"), std::string::npos);
}

// A report written while the run goes, or left by a killed one: no end, the
// printers under way and not begun among those not ok.
TEST(ReportPage, AnUnfinishedReportSaysSo)
{
    // Leaves printer 0 ok, printer 1 in the middle of its font step and printer 2 not begun, so
    // two of the three belong in the failures table.
    job::JobReport report = ARun(3);
    report.finished = false;
    report.printers[1].outcome = job::Outcome::Running;
    report.printers[1].steps[1].outcome = job::Outcome::Running;
    report.printers[1].steps[2].outcome = job::Outcome::NotStarted;
    report.printers[2].outcome = job::Outcome::NotStarted;
    for (job::StepReport& step : report.printers[2].steps)
        step.outcome = job::Outcome::NotStarted;
    const std::string page = ReportPage(ReportJson(report));

    EXPECT_NE(page.find("<strong>unfinished</strong>"), std::string::npos);
    // Searches the whole page, so any word containing these letters would fail it, whether in a
    // label or in the report's data.
    EXPECT_EQ(page.find("ended"), std::string::npos);
    const auto failures = Rows(page, "failures");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0][1], "running");
    EXPECT_EQ(failures[1][1], "not-started");
    EXPECT_NE(page.find("running: 1"), std::string::npos);
    EXPECT_NE(page.find("not started: 1"), std::string::npos);
}

// A report file that passed its reading may still hold anything where the
// page looks: the page is made all the same, from what is there.
TEST(ReportPage, AReportOfAnyShapeMakesAPage)
{
    // Each value has a type the page does not expect, such as a number for a printer or an object
    // for the steps. The index -9e300 is a number, but far outside what an int can hold.
    for (const char* text : {R"({"job": 5, "files": "x", "printers": [1, {"steps": {}}, {"steps": [2, {"index": -9e300}]}]})",
                             R"({"job": null, "files": [], "printers": [{"name": ["<a>"], "wave": {"x": "<b>"}}]})"}) {
        const std::string page = ReportPage(Json::parse(text));
        EXPECT_NE(page.find("</html>"), std::string::npos) << text;
        // The tags sit inside an array and an object; the page may leave them out or escape them,
        // but not copy them as they are.
        EXPECT_EQ(page.find("<a>"), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
    }
}

TEST(ReportPage, TwoHundredFiftySixPrintersFitUnder200KB)
{
    const std::string page = ReportPage(ReportJson(ARun(256, 40)));
    EXPECT_LT(page.size(), 200u * 1024u);
    EXPECT_EQ(Rows(page, "steps").size(), 768u);
    // Printers 0, 40, 80, 120, 160, 200 and 240 fail, which makes seven.
    EXPECT_EQ(Rows(page, "failures").size(), 7u);
    // 768 steps less the 14 skipped ones leave 754 bars.
    EXPECT_EQ(Count(page, "<rect "), 256u * 3u - 7u * 2u);  // skipped steps took no time
}

}  // namespace
}  // namespace quav::session
