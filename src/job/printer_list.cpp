/*
 * Builds printers from a CSV table or from a numbered range. ReadListFile loads a table's text
 * within a size limit; PrintersFromCsv maps the header to column positions, then checks the rows
 * against it and gathers their faults into one JobFileError. RangeProblem must pass a range before
 * PrintersFromRange expands it, because the expansion checks the finished names but neither the
 * bounds nor the placeholders. Both builders give each printer the caller's line and a source text
 * that tells where it came from.
 */
#include "job/printer_list.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "job/csv_rows.h"
#include "text/open_file.h"
#include "text/utf8_path.h"
#include "text/uuid_text.h"

namespace quav::job {
namespace {

// So many bad rows are named; the rest are counted.
constexpr std::size_t kNamedProblems = 50;

// Taking each byte as unsigned keeps UTF-8 bytes above 0x7F from counting as controls. Tabs and
// line breaks do count.
bool HasControls(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Spreadsheets pad cells; a name or port never starts or ends with a space.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // A cell of blanks alone becomes empty, so the callers' tests for empty cells cover it too.
    if (first == std::string::npos)
        return {};
    // The second search cannot fail, since a character that is not blank was just found. For " ab
    // " first is 1 and last is 2, so 2 - 1 + 1 = 2 characters are kept.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Replaced(std::string text, const std::string& number)
{
    // The search goes on after the inserted number, so each placeholder is replaced once:
    // "p{n}-{n}" with 12 gives "p12-12". The 3 is the length of "{n}".
    for (std::size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}", at + number.size()))
        text.replace(at, 3, number);
    return text;
}

// Positions in the header row, which hold for the data rows as well; -1 marks a column the header
// does not give.
struct Columns {
    int name = -1;
    int port = -1;
    int uuid = -1;
    int stallTimeout = -1;
    int netTimeout = -1;
    int ctsTimeout = -1;
};

// Returns the slot's address so that ReadHeader can test for a repeat and store the position after
// one lookup. Null means an unknown column; names must match exactly, case included.
int* ColumnSlot(Columns& columns, const std::string& column)
{
    if (column == "name")
        return &columns.name;
    if (column == "port")
        return &columns.port;
    if (column == "uuid")
        return &columns.uuid;
    if (column == "stall_timeout")
        return &columns.stallTimeout;
    if (column == "net_timeout")
        return &columns.netTimeout;
    if (column == "cts_timeout")
        return &columns.ctsTimeout;
    return nullptr;
}

// As long as a job's time-outs and waits may be.
constexpr double kLongestSeconds = 86400;

// A cell of seconds, as a [[printer]]'s time-outs are written; an empty one
// leaves the printer to the command line, [run] and the default.
std::optional<double> SecondsCell(const std::string& cell, const char* column, std::vector<std::string>& faults)
{
    if (cell.empty())
        return std::nullopt;
    double seconds = 0;
    std::size_t used = 0;
    try {
        seconds = std::stod(cell, &used);
    } catch (const std::exception&) {
        // stod throws when the cell starts with no number or the value is out of range. A count of
        // 0 never equals the size of this non-empty cell, so the check below refuses it.
        used = 0;
    }
    // stod stops at the first character it cannot use, so "30s" gives used = 2 against a size of 3
    // and is refused. It also accepts "nan", which would slip through both range comparisons
    // without the isfinite test.
    if (used != cell.size() || !std::isfinite(seconds) || seconds <= 0 || seconds > kLongestSeconds) {
        faults.push_back(std::string(column) + ": must be a number of seconds above 0 and at most 86400");
        return std::nullopt;
    }
    return seconds;
}

// Faults go into problems instead of being thrown. The result may be used for indexing only if
// none were added, since name or port may otherwise still be -1.
Columns ReadHeader(const CsvRow& header, const std::string& where, std::vector<std::string>& problems)
{
    Columns columns;
    if (!header.problem.empty()) {
        problems.push_back(where + ": " + header.problem);
        return columns;
    }
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string column = Trimmed(header.fields[i]);
        int* slot = ColumnSlot(columns, column);
        if (!slot)
            problems.push_back(where + ": column \"" + column +
                               "\": unknown column; a printer list has the columns name, port, uuid, stall_timeout, "
                               "net_timeout and cts_timeout");
        else if (*slot >= 0)
            problems.push_back(where + ": column \"" + column + "\" is given twice");
        else
            *slot = static_cast<int>(i);
    }
    for (const auto& [slot, column] : {std::pair{columns.name, "name"}, std::pair{columns.port, "port"}})
        if (slot < 0)
            problems.push_back(where + ": the header row names no \"" + std::string(column) +
                               "\" column; it names the columns, as in name,port,uuid");
    return columns;
}

}  // namespace

// An empty name passes here, so PrintersFromCsv tests for that itself beforehand.
std::optional<std::string> PrinterNameProblem(const std::string& name)
{
    if (HasControls(name) || name.size() > 100)
        return "must be at most 100 characters, with no control characters";
    if (name.find(',') != std::string::npos)
        return "must hold no comma (--only lists names with commas)";
    return std::nullopt;
}

std::string ReadListFile(const std::filesystem::path& path)
{
    const std::string name = Utf8Path(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before the open, because opening a named pipe can block until something writes to it.
    // If status itself fails, the open below gets to report the reason.
    if (!ec && status.type() != std::filesystem::file_type::regular)
        throw JobFileError(name + ": is not a plain file; a printer list is a CSV file");
    // The deleter closes the file on every way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
    if (!file)
        throw JobFileError(name + ": " + std::strerror(errno));
    // The one extra byte tells a file of exactly the limit, which passes, from a longer one, which
    // fills it, without reading any further.
    std::string text(kLargestJobFile + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    // fread need not set errno, so EIO stands in when it is zero.
    if (std::ferror(file.get()))
        throw JobFileError(name + ": " + std::strerror(errno ? errno : EIO));
    if (got > kLargestJobFile)
        throw JobFileError(name + ": larger than " + std::to_string(kLargestJobFile / (1024 * 1024)) +
                           " MiB; a printer list is a table of names and ports");
    text.resize(got);
    return text;
}

std::vector<JobPrinter> PrintersFromCsv(std::string_view text, const std::string& file, int line)
{
    const std::vector<CsvRow> rows = ReadCsvRows(text);
    if (rows.empty())
        throw JobFileError(file + ": is empty; a printer list begins with a header row such as name,port");
    std::vector<std::string> problems;
    const Columns columns = ReadHeader(rows[0], file + ":" + std::to_string(rows[0].line), problems);
    // Header faults end the work here, since the row checks index fields by the name and port
    // positions without testing them.
    if (!problems.empty()) {
        std::string all;
        for (const std::string& problem : problems)
            all += (all.empty() ? "" : "\n") + problem;
        throw JobFileError(all);
    }
    std::vector<JobPrinter> printers;
    std::map<std::string, int> lineOf;  // name -> the row that first gave it
    std::size_t badRows = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        const std::string where = file + ":" + std::to_string(row.line);
        // Holds all faults of one row, so a row with a bad port and a bad uuid gives two lines.
        std::vector<std::string> faults;
        if (!row.problem.empty())
            faults.push_back(row.problem);
        else if (row.fields.size() != rows[0].fields.size())
            faults.push_back("has " + std::to_string(row.fields.size()) + " fields, but the header row names " +
                             std::to_string(rows[0].fields.size()) + " columns");
        JobPrinter printer;
        printer.line = line;
        printer.source = where;
        // Fields are read only once their number matches the header's, which keeps every column
        // position in range.
        if (faults.empty()) {
            printer.name = Trimmed(row.fields[columns.name]);
            printer.port = Trimmed(row.fields[columns.port]);
            if (printer.name.empty())
                faults.push_back("name: is empty");
            else if (const auto problem = PrinterNameProblem(printer.name))
                faults.push_back("name: " + *problem);
            else if (const auto first = lineOf.find(printer.name); first != lineOf.end())
                faults.push_back("name: \"" + printer.name + "\" is given twice (first on line " +
                                 std::to_string(first->second) + ")");
            if (printer.port.empty())
                faults.push_back("port: is empty");
            else if (HasControls(printer.port))
                faults.push_back("port: must hold no control characters");
            if (columns.uuid >= 0) {
                const std::string uuid = Trimmed(row.fields[columns.uuid]);
                if (!uuid.empty()) {
                    // The form NormalUuid returns is stored, not the cell's own text. An empty
                    // cell is no fault and leaves the uuid unset by this row.
                    if (const auto normal = NormalUuid(uuid))
                        printer.uuid = *normal;
                    else
                        faults.push_back("uuid: must be a UUID such as 8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c, as the "
                                         "printer announces it");
                }
            }
            // A missing column counts like an empty cell. SecondsCell adds to this row's faults,
            // so these calls must come before the test that drops a faulty row.
            const auto seconds = [&](int column, const char* key) {
                return column >= 0 ? SecondsCell(Trimmed(row.fields[column]), key, faults) : std::nullopt;
            };
            printer.settings.stallTimeout = seconds(columns.stallTimeout, "stall_timeout");
            printer.settings.netTimeout = seconds(columns.netTimeout, "net_timeout");
            printer.settings.ctsTimeout = seconds(columns.ctsTimeout, "cts_timeout");
        }
        if (!faults.empty()) {
            // Every bad row is counted, but only the first 50 add their lines; with 53 bad rows
            // the closing line speaks of 3 more.
            if (++badRows <= kNamedProblems)
                for (const std::string& fault : faults)
                    problems.push_back(where + ": " + fault);
            continue;
        }
        // The name must be recorded before the move below, which may leave it empty.
        lineOf.emplace(printer.name, row.line);
        printers.push_back(std::move(printer));
    }
    if (!problems.empty()) {
        std::string all;
        for (const std::string& problem : problems)
            all += (all.empty() ? "" : "\n") + problem;
        if (badRows > kNamedProblems)
            all += "\n" + file + ": and " + std::to_string(badRows - kNamedProblems) + " more bad rows";
        throw JobFileError(all);
    }
    if (printers.empty())
        throw JobFileError(file + ": has a header row but no printer under it");
    return printers;
}

std::optional<std::string> RangeProblem(const PrinterRange& range)
{
    if (range.name.find("{n}") == std::string::npos)
        return "name must hold {n}, where each printer's number goes, so that every name differs";
    if (range.port.find("{n}") == std::string::npos)
        return "port must hold {n}, where each printer's number goes, so that no two printers share one";
    // Together with the order check that follows, this bounds both ends, so the subtraction
    // further down cannot overflow.
    if (range.from < 0 || range.to > kLargestRangeNumber)
        return "from and to must be from 0 to " + std::to_string(kLargestRangeNumber);
    if (range.from > range.to)
        return "from (" + std::to_string(range.from) + ") must be at most to (" + std::to_string(range.to) + ")";
    // Both ends belong to the range: 1 to 10 gives 10 - 1 + 1 = 10 printers.
    if (range.to - range.from + 1 > kLargestRange)
        return "gives " + std::to_string(range.to - range.from + 1) + " printers; a range gives at most " +
               std::to_string(kLargestRange);
    return std::nullopt;
}

std::vector<JobPrinter> PrintersFromRange(const PrinterRange& range, const std::string& where, int line)
{
    std::vector<JobPrinter> printers;
    for (long long n = range.from; n <= range.to; ++n) {
        const std::string number = std::to_string(n);
        JobPrinter printer;
        printer.name = Replaced(range.name, number);
        printer.port = Replaced(range.port, number);
        printer.line = line;
        printer.source = where + " (n = " + number + ")";
        // Checked with the number in place, since its digits change the length: a 100-character
        // pattern with one {n} gives 98 characters for 9 but 101 for 1000. The first bad name ends
        // the expansion.
        if (const auto problem = PrinterNameProblem(printer.name))
            throw JobFileError(printer.source + ": printer_list.range.name: \"" + printer.name + "\" " + *problem);
        printers.push_back(std::move(printer));
    }
    return printers;
}

}  // namespace quav::job
