/*
 * Loads a report file and decides whether it is one this program can show. ReadReportText fetches
 * the bytes up to a size limit, and ParseReport checks nesting, syntax, the main keys and the
 * format number in that order. Both hand failures back as text instead of throwing.
 */
#include "session/report_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text/nesting_depth.h"
#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav::session {
namespace {

// A report of a thousand printers is a few hundred KiB.
constexpr std::size_t kLargestReport = 64 * 1024 * 1024;

}  // namespace

ParsedReport ParseReport(std::string_view text)
{
    ParsedReport parsed;
    // Runs before the parser sees the text; 0 means the nesting is fine, any other number is the
    // line to report.
    if (const int line = JsonLineNestedTooDeep(text)) {
        parsed.error = "line " + std::to_string(line) + " is nested more than " + std::to_string(kDeepestNesting) +
                       " levels deep; a report never is";
        return parsed;
    }
    try {
        parsed.report = Json::parse(text);
    } catch (const Json::parse_error& error) {
        parsed.error = "it is not JSON (at byte " + std::to_string(error.byte) + ")";
        return parsed;
    } catch (const Json::exception&) {
        // A number past what a double holds is no parse error to the library.
        parsed.error = "it is not JSON this program reads (a number out of range)";
        return parsed;
    }
    const Json& report = parsed.report;
    // Only the presence of these keys is checked, not their types.
    if (!report.is_object() || !report.contains("job") || !report.contains("files") || !report.contains("printers")) {
        parsed.error = "it is not the report of a quav job (--report FILE.json)";
    } else if (const auto format = report.find("format"); format != report.end()) {
        // Reports older than the number have none, and are format 1.
        if (!format->is_number_integer())
            parsed.error = "the report.format must be a whole number";
        else if (*format != kReportFormat)
            parsed.error = "it is written in format " + format->dump() + ", and this version reads format " +
                           std::to_string(kReportFormat);
    }
    // Whoever gets an error gets a null report with it. A parse that threw left it null already.
    if (!parsed.error.empty())
        parsed.report = Json();
    return parsed;
}

std::optional<std::string> ReadReportText(const std::string& name, std::string& error)
{
    // Closes the file on every way out.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(PathFromUtf8(name), "rb"), &std::fclose);
    if (!file) {
        error = name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char chunk[64 * 1024];
    // Reads at most one chunk past the limit, which is enough to tell a file that is too large;
    // one of exactly 64 MiB still passes.
    while (text.size() <= kLargestReport) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    // A short read ends the loop both at the end of the file and on an error, so only this tells
    // them apart.
    if (std::ferror(file.get())) {
        error = name + ": " + std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    if (text.size() > kLargestReport) {
        error = name + ": too large for a job report";
        return std::nullopt;
    }
    return text;
}

}  // namespace quav::session
