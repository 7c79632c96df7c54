/*
 * Builds an HTML page from a report's JSON by appending one section after another to a single
 * string. At and List look values up and put null or an empty list in place of what is absent or
 * of the wrong type, so the sections need no checks of their own. Values then become text through
 * Html or Figure, a class through OutcomeClass, or a length through Seconds. The header must come
 * first, since it closes the head, and the sort script last, since it looks for the step table as
 * soon as it runs.
 */
#include "session/report_page.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "session/html_text.h"

namespace quav::session {
namespace {

// The page reads a report file as well as a run's own: any key may be
// missing or of another type, and nothing in it may break the page.
const Json& At(const Json& object, const char* key)
{
    // Static because a reference to it is returned. Being null, it can be passed to At again, so
    // At(At(summary, "steps"), "skipped") gives null when either key is missing.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// An absent list and a value that is no array both read as a list without entries, so loops over
// the result simply do not run.
const Json& List(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const Json& found = At(object, key);
    return found.is_array() ? found : empty;
}

// A text as it stands; any other value as the report's JSON writes it.
std::string TextOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    // The -1 keeps the value on one line. With the replace handler, bytes that are not valid UTF-8
    // turn into replacement characters; the default handler would throw and no page would be made.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The result is ready for the page and must not go through HtmlText again. It is placed in element
// text only; attributes get fixed words, numbers made here or a class from OutcomeClass.
std::string Html(const Json& value) { return HtmlText(TextOf(value)); }

// A figure exactly as the report writes it, so that the page and the file
// never disagree; anything that is no number shows as it is.
std::string Figure(const Json& value) { return Html(value); }

// For drawing only; the figures people read go through Figure. What is no number, or not above 0,
// counts as 0, so a bar never has a negative length.
double Seconds(const Json& value)
{
    if (!value.is_number())
        return 0;
    const double seconds = value.get<double>();
    return seconds > 0 ? seconds : 0;
}

// The outcomes the report knows, as the page's classes; an unknown one is
// drawn as none of them rather than let a report's text into a class.
std::string_view OutcomeClass(const Json& outcome)
{
    // The view returned is of a literal in the list below, never of this local text, which is gone
    // once the function returns. The words have to match both the report's outcome codes and the
    // class names in kStyle.
    const std::string text = TextOf(outcome);
    for (std::string_view known : {"ok", "failed", "cancelled", "skipped", "not-started", "running"})
        if (text == known)
            return known;
    return "other";
}

// "2 firmware "fw24"": numbered from 1, as every other output of a job
// counts steps, where the report's index counts from 0.
std::string StepName(const Json& step)
{
    const Json& index = At(step, "index");
    // The bounds keep the + 1 from overflowing. Index 1 shows as "2", while -3 or 1000000 is shown
    // just as the report has it.
    const bool counted = index.is_number_integer() && index.get<long long>() >= 0 && index.get<long long>() < 1000000;
    // The number has to stand first: the sort script reads this cell with parseFloat, which takes
    // 10 from "10 firmware" and so puts step 10 after step 9.
    std::string name = counted ? std::to_string(index.get<long long>() + 1) : Figure(index);
    name += " " + Html(At(step, "kind"));
    for (const char* key : {"file", "font"})
        if (const Json& file = At(step, key); !file.is_null())
            name += " &quot;" + Html(file) + "&quot;";
    // Holds only for the JSON value true; a missing key, 1 or "true" does not count.
    if (At(step, "earlier_run") == true)
        name += " (earlier run)";
    return name;
}

// The step that ended a printer, as the runner decides it: its first failed
// or cancelled one; nullptr when none did (a printer not started or running).
const Json* FailedStep(const Json& printer)
{
    // The pointer returned leads into the report itself, so it is good only while the report
    // stands unchanged.
    for (const Json& step : List(printer, "steps")) {
        const std::string_view outcome = OutcomeClass(At(step, "outcome"));
        if (outcome == "failed" || outcome == "cancelled")
            return &step;
    }
    return nullptr;
}

// The format must take exactly one double.
std::string Formatted(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Fixed(double value) { return Formatted("%.1f", value); }

// The report's outcome words serve as class names here, once as a background for rows and once as
// a fill for bars. The step table's cells carry no class, so nth-child(n+5) aligns them by
// position, from "File bytes" onwards; a column added before the fifth needs that number changed.
constexpr const char* kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.15em;margin:1.6em 0 .4em}"
    "table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:.15em .5em;text-align:left;"
    "vertical-align:top;unicode-bidi:isolate}"
    "th{background:#eee}td.n,#files th.n,#steps td:nth-child(n+5),#steps th:nth-child(n+5){text-align:right}"
    "th button{font:inherit;font-weight:bold;border:0;background:none;padding:0;cursor:pointer}"
    "th[aria-sort=ascending] button::after{content:\" \\25B2\"}th[aria-sort=descending] button::after{content:\" \\25BC\"}"
    "code,.h{font-family:ui-monospace,monospace;font-size:.9em}.h{word-break:break-all}"
    ".sum span{display:inline-block;margin-right:1em;padding:.1em .5em;border-radius:3px}"
    ".ok{background:#d7f0d2}.failed{background:#f7c9c5}.cancelled{background:#fbe0b5}"
    ".skipped,.not-started{background:#eee}.running{background:#cfe3f7}.other{background:#fff}"
    "rect{stroke:#fff;stroke-width:1}rect.ok{fill:#3a9a3a}rect.failed{fill:#c9302c}rect.cancelled{fill:#e8912d}rect.skipped{fill:#aaa}"
    "rect.not-started{fill:#ddd}rect.running{fill:#3b7dd8}rect.other{fill:#777}"
    "svg text{font-size:11px;fill:#222}.detail{white-space:pre-wrap}"
    ".key span{display:inline-block;margin-right:.8em}.key i{display:inline-block;width:.9em;height:.9em;"
    "margin-right:.3em;vertical-align:-.1em}"
    ".key i.ok{background:#3a9a3a}.key i.failed{background:#c9302c}.key i.cancelled{background:#e8912d}"
    ".key i.skipped{background:#aaa}.key i.not-started{background:#ddd}.key i.running{background:#3b7dd8}";

// Sorts the step table by the heading clicked; without scripts the table
// stands in the report's order. "#sort=KEY" or "#sort=-KEY" in the address
// sorts it so on opening, which is how a test sees the sort without a click.
constexpr const char* kSortScript =
    "(function(){var t=document.getElementById('steps'),b=t.tBodies[0],h=t.tHead.rows[0].cells;"
    "function sort(i,down){var n=h[i].classList.contains('n'),r=Array.prototype.slice.call(b.rows);"
    "r.sort(function(x,y){var a=x.cells[i].textContent,c=y.cells[i].textContent,"
    "d=n?(parseFloat(a)||0)-(parseFloat(c)||0):a.localeCompare(c);return down?-d:d});"
    "r.forEach(function(x){b.appendChild(x)});"
    "for(var j=0;j<h.length;j++)h[j].removeAttribute('aria-sort');"
    "h[i].setAttribute('aria-sort',down?'descending':'ascending');"
    "t.setAttribute('data-sorted',(down?'-':'')+h[i].getAttribute('data-k'))}"
    "Array.prototype.forEach.call(h,function(c,i){var k=document.createElement('button');k.type='button';"
    "k.textContent=c.textContent;c.textContent='';c.appendChild(k);"
    "k.onclick=function(){sort(i,c.getAttribute('aria-sort')==='ascending')}});"
    "t.setAttribute('data-sortable','');"
    "var m=/^#sort=(-?)([a-z_]+)$/.exec(location.hash);"
    "if(m)Array.prototype.forEach.call(h,function(c,i){if(c.getAttribute('data-k')===m[2])sort(i,m[1]==='-')})})();";

void AppendHeader(std::string& page, const Json& report)
{
    const std::string job = Html(At(report, "job"));
    // Ends the head that ReportPage began and opens the body, so this section has to be the first.
    page += "<title>Job report: " + job + "</title><style>" + kStyle + "</style></head><body>";
    page += "<h1>" + job + "</h1><p>Started <time>" + Html(At(report, "start")) + "</time>, ";
    // The end of an unfinished report is null, so the word "unfinished" takes its place.
    if (At(report, "finished") == true)
        page += "ended <time>" + Html(At(report, "end")) + "</time>";
    else
        page += "<strong>unfinished</strong>";
    page += ".</p>";
    if (const Json& into = At(report, "into"); !into.is_null())
        page += "<p><strong>A rehearsal into " + Html(into) + ": nothing was sent to any printer.</strong></p>";
}

void AppendFiles(std::string& page, const Json& report)
{
    page += "<h2>Files</h2><table id=\"files\"><thead><tr><th>Id<th>File<th class=\"n\">Size (bytes)"
            "<th>SHA-256</thead><tbody>";
    // HTML lets the end tags of rows and cells be left out: each new <td> or <tr> closes the one
    // before.
    for (const Json& file : List(report, "files"))
        page += "<tr>\n<td>" + Html(At(file, "id")) + "<td>" + Html(At(file, "file")) + "<td class=\"n\">" +
                Figure(At(file, "size")) + "<td class=\"h\">" + Html(At(file, "sha256"));
    page += "</tbody></table>";
}

void AppendSummary(std::string& page, const Json& report)
{
    const Json& summary = At(report, "summary");
    const Json& printers = At(summary, "printers");
    page += "<h2>Summary</h2><p class=\"sum\" id=\"summary\">";
    const std::pair<const char*, const char*> counts[] = {{"ok", "ok"},
                                                          {"failed", "failed"},
                                                          {"cancelled", "cancelled"},
                                                          {"not_started", "not started"},
                                                          {"running", "running"}};
    for (const auto& [key, words] : counts) {
        // The report's key is written with an underscore and the style class with a hyphen.
        // Comparing through string_view compares the characters, not the pointers.
        const std::string outcome = key == std::string_view("not_started") ? "not-started" : key;
        page += "<span class=\"" + outcome + "\" data-k=\"" + key + "\">" + words + ": " +
                Figure(At(printers, key)) + "</span>";
    }
    // Counts steps where the others count printers, so it stands apart and has no outcome class.
    page += "<span data-k=\"skipped\">steps skipped: " + Figure(At(At(summary, "steps"), "skipped")) + "</span></p>";
}

void AppendFailures(std::string& page, const Json& report)
{
    std::string rows;
    for (const Json& printer : List(report, "printers")) {
        // Lists any printer whose outcome is not "ok", so one that is still running or was not
        // started appears too.
        if (OutcomeClass(At(printer, "outcome")) == "ok")
            continue;
        const Json* step = FailedStep(printer);
        const std::string outcome(OutcomeClass(At(printer, "outcome")));
        rows += "<tr class=\"" + outcome + "\">\n<td>" + Html(At(printer, "name")) + "<td>" +
                Html(At(printer, "outcome"));
        // Either branch must fill the last four of the six columns: step, reason, message and
        // detail. Without a step that ended the printer, the first shows a dash and the rest stay
        // blank.
        if (step)
            rows += "<td>" + StepName(*step) + "<td><code>" + Html(At(*step, "reason")) + "</code><td>" +
                    Html(At(*step, "message")) + "<td class=\"detail\">" + Html(At(*step, "detail"));
        else
            rows += "<td>\xE2\x80\x94<td><td><td>";
    }
    page += "<h2>Failures</h2>";
    // The rows were gathered first so that a sentence can stand in for an empty table; both carry
    // the id "failures".
    if (rows.empty()) {
        page += "<p id=\"failures\">Every printer completed every step.</p>";
        return;
    }
    page += "<table id=\"failures\"><thead><tr><th>Printer<th>Outcome<th>Failed step<th>Reason<th>Message<th>Detail"
            "</thead><tbody>" +
            rows + "</tbody></table>";
}

void AppendSteps(std::string& page, const Json& report)
{
    // The script sorts columns marked "n" as numbers and the others as text. Each data-k is the
    // name "#sort=" uses, and the script's pattern admits only small letters and underscores in
    // it.
    page += "<h2>Printers and steps</h2><table id=\"steps\"><thead><tr><th data-k=\"printer\">Printer"
            "<th data-k=\"step\" class=\"n\">Step<th data-k=\"outcome\">Outcome<th data-k=\"reason\">Reason"
            "<th data-k=\"file_bytes\" class=\"n\">File bytes<th data-k=\"wire_bytes\" class=\"n\">Wire bytes"
            "<th data-k=\"duration\" class=\"n\">Duration (s)<th data-k=\"wave\" class=\"n\">Wave"
            "<th data-k=\"attempts\" class=\"n\">Attempts</thead><tbody>";
    for (const Json& printer : List(report, "printers")) {
        const std::string name = Html(At(printer, "name"));
        // Wave belongs to the printer, so each of its step rows repeats it.
        const std::string wave = Figure(At(printer, "wave"));
        const Json& steps = List(printer, "steps");
        // A printer without steps still gets a row, with its own outcome and duration. The row has
        // all nine cells, as the script reads a cell of every row by its column number.
        if (steps.empty())
            page += "<tr class=\"" + std::string(OutcomeClass(At(printer, "outcome"))) + "\">\n<td>" + name +
                    "<td><td>" + Html(At(printer, "outcome")) + "<td><td><td><td>" + Figure(At(printer, "duration")) +
                    "<td>" + wave + "<td>";
        for (const Json& step : steps) {
            const Json& attempts = At(step, "attempts");
            page += "<tr class=\"" + std::string(OutcomeClass(At(step, "outcome"))) + "\">\n<td>" + name + "<td>" +
                    StepName(step) + "<td>" + Html(At(step, "outcome")) + "<td>" + Html(At(step, "reason")) +
                    "<td>" + Figure(At(step, "file_bytes")) + "<td>" + Figure(At(step, "wire_bytes")) + "<td>" +
                    Figure(At(step, "duration")) + "<td>" + wave + "<td>" +
                    (attempts.is_array() ? std::to_string(attempts.size()) : std::string());
        }
    }
    page += "</tbody></table>";
}

// The report gives each step's duration, not when it began: the bars of a
// printer follow one another from its start, every printer on one scale.
void AppendTimeline(std::string& page, const Json& report)
{
    constexpr int kLabel = 180;
    constexpr int kWidth = 720;
    constexpr int kRow = 16;
    const Json& printers = List(report, "printers");
    double longest = 0;
    for (const Json& printer : printers) {
        double total = 0;
        for (const Json& step : List(printer, "steps"))
            total += Seconds(At(step, "duration"));
        // A printer's own duration can differ from the sum of its steps or be missing. Taking the
        // larger keeps the bars within the full width.
        longest = std::max({longest, total, Seconds(At(printer, "duration"))});
    }
    // Pixels for each second. If the longest printer took 36 s, the scale is 20, and steps of 10 s
    // and 20 s are 200 and 400 wide, starting at x 180 and 380. With no durations at all it is 0,
    // which avoids a division by zero.
    const double scale = longest > 0 ? kWidth / longest : 0;
    // Three printers give 3 * 16 + 4 = 52; their bars start at y 2, 18 and 34 and are 12 high.
    const std::size_t height = printers.size() * kRow + 4;

    page += "<h2>Timeline</h2><p class=\"key\">";
    for (std::string_view outcome : {"ok", "failed", "cancelled", "skipped", "not-started", "running"})
        page += "<span><i class=\"" + std::string(outcome) + "\"></i>" + std::string(outcome) + "</span>";
    page += "</p><p id=\"timeline-note\">Each printer's steps are drawn end to end from its own start, each as long "
            "as its duration: the report gives how long a step took, not when it began, nor when each printer "
            "started. Every row has one scale: the full width is " +
            Formatted("%.3g", longest) + " s.</p>";
    page += "<svg id=\"timeline\" role=\"img\" aria-label=\"Steps of each printer by duration\" width=\"" +
            std::to_string(kLabel + kWidth + 10) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
            std::to_string(kLabel + kWidth + 10) + " " + std::to_string(height) + "\">";
    std::size_t row = 0;
    for (const Json& printer : printers) {
        const int y = static_cast<int>(row++) * kRow + 2;
        const std::string name = Html(At(printer, "name"));
        // The title holds the full name and duration, which browsers show when the pointer rests
        // on the row.
        page += "<g><title>" + name + ": " + Figure(At(printer, "duration")) + " s</title><text x=\"0\" y=\"" +
                std::to_string(y + 11) + "\">" + HtmlText(TextOf(At(printer, "name")), 26) + "</text>";
        double offset = 0;
        for (const Json& step : List(printer, "steps")) {
            const double seconds = Seconds(At(step, "duration"));
            // A step of no length draws nothing, but a very short one is at least half a pixel
            // wide: 0.01 s at 20 pixels a second would be 0.2 and is drawn as 0.5.
            if (seconds > 0)
                page += "<rect class=\"" + std::string(OutcomeClass(At(step, "outcome"))) + "\" x=\"" +
                        Fixed(kLabel + offset * scale) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                        Fixed(std::max(seconds * scale, 0.5)) + "\" height=\"12\"/>";
            // Moves on by the real duration, not by the width drawn, so widened bars do not push
            // later ones out of scale.
            offset += seconds;
        }
        page += "</g>";
    }
    page += "</svg>";
}

}  // namespace

std::string ReportPage(const Json& report)
{
    // The charset stands ahead of any text from the report, so the browser knows the encoding
    // before it reads a name.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width\">";
    AppendHeader(page, report);
    AppendFiles(page, report);
    AppendSummary(page, report);
    AppendFailures(page, report);
    AppendSteps(page, report);
    AppendTimeline(page, report);
    // The script adds the heading buttons itself, so none stand idle where scripts are off. A
    // first click sorts upwards, a second on the same heading downwards. It goes in unescaped and
    // so must never contain "</script".
    page += "<script>";
    page += kSortScript;
    page += "</script></body></html>\n";
    return page;
}

}  // namespace quav::session
