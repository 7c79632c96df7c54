/*
 * Checks how printers get into a job from lists, first at the level of CSV text and then through
 * whole job files. The CsvRows tests call ReadCsvRows alone and look at the line, fields and
 * problem of the records. The PrinterListTest tests put CSV texts into a map, which the fixture
 * hands to ParseJobFile as its file reader, so no list is read from disk. They then look either at
 * the printers that result, or at the one refusal text, which may name many rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "job/csv_rows.h"
#include "job/job_file.h"

namespace quav::job {
namespace {

using Fields = std::vector<std::string>;

// The three vectors run side by side, one entry per record. A record with a problem still takes a
// place in rows, as {}, so that the records after it keep their index.
struct CsvCase {
    const char* what;
    std::string text;
    std::vector<int> lines;     // of each record
    std::vector<Fields> rows;   // the fields of each record that reads
    std::vector<std::string> problems;  // of each record, "" when it reads
};

TEST(CsvRows, QuotingLineEndsAndBadRecords)
{
    const std::vector<CsvCase> cases = {
        {"plain", "a,b\nc,d\n", {1, 2}, {{"a", "b"}, {"c", "d"}}, {"", ""}},
        {"no final line end", "a,b\nc,d", {1, 2}, {{"a", "b"}, {"c", "d"}}, {"", ""}},
        {"CRLF", "a,b\r\nc,d\r\n", {1, 2}, {{"a", "b"}, {"c", "d"}}, {"", ""}},
        {"byte order mark", "\xEF\xBB\xBFname,port\n", {1}, {{"name", "port"}}, {""}},
        {"quoted comma", "\"a,1\",b\n", {1}, {{"a,1", "b"}}, {""}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {1}, {{"say \"hi\"", "\""}}, {""}},
        {"empty quoted and trailing empty", "\"\",x,\n", {1}, {{"", "x", ""}}, {""}},
        {"quoted CRLF then CRLF", "\"a\"\r\n\"b\",c\r\n", {1, 2}, {{"a"}, {"b", "c"}}, {"", ""}},
        {"line break in quotes counts", "\"a\nb\",c\nd,e\n", {1, 3}, {{"a\nb", "c"}, {"d", "e"}}, {"", ""}},
        {"blank lines skipped", "a\n\n\r\nb\n\n", {1, 4}, {{"a"}, {"b"}}, {"", ""}},
        {"quote inside a plain field", "ab\"c,d\ne,f\n", {1, 2}, {{}, {"e", "f"}},
         {"a quote inside a field that does not start with one", ""}},
        {"text after the closing quote", "\"a\"b,c\ne\n", {1, 2}, {{}, {"e"}}, {"text after the closing quote", ""}},
        {"unclosed quote", "a,b\nc,\"d\ne,f\n", {1, 2}, {{"a", "b"}, {}}, {"", "the quote opened on line 2 is never closed"}},
        {"lone carriage return kept", "a\rb\n", {1}, {{"a\rb"}}, {""}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CsvRow> rows = ReadCsvRows(c.text);
        ASSERT_EQ(rows.size(), c.lines.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].line, c.lines[i]) << "record " << i;
            if (c.problems[i].empty()) {
                EXPECT_EQ(rows[i].problem, "") << "record " << i;
                EXPECT_EQ(rows[i].fields, c.rows[i]) << "record " << i;
            } else {
                EXPECT_NE(rows[i].problem.find(c.problems[i]), std::string::npos) << rows[i].problem;
            }
        }
    }
}

// Any bytes, cut anywhere: the reader ends, and every record starts on a line the text has.
TEST(CsvRows, EveryPrefixOfTrickyTextReads)
{
    const std::string text = "\xEF\xBB\xBFname,port\r\n\"a,\"\"b\"\"\nc\",tcp:1\r\n\"open,x\n,,\n\"z\"q\n";
    // Six line ends, so seven lines: the last is the empty one after the final line end.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (const CsvRow& row : ReadCsvRows(std::string_view(text).substr(0, cut))) {
            EXPECT_GE(row.line, 1);
            EXPECT_LE(row.line, lines);
        }
    }
}

// Paths in messages are in the system's separators; the cases are written
// with slashes.
std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

class PrinterListTest : public ::testing::Test {
protected:
    JobFile Job(const std::string& body)
    {
        return ParseJobFile("version = 1\n[[step]]\ninit = true\n" + body, "/jobs/job.toml",
                            [this](const std::filesystem::path& path) {
                                const auto found = files_.find(path.generic_string());
                                // An absent file has to throw as a failed read would; the parser
                                // puts the list's own line and key in front of this text.
                                if (found == files_.end())
                                    throw JobFileError(path.generic_string() + ": No such file or directory");
                                return found->second;
                            });
    }

    // Gives the refusal's text for the tests to search. A job that is accepted is recorded as a
    // failure and gives an empty text, so the test goes on to its other cases.
    std::string Refusal(const std::string& body)
    {
        try {
            Job(body);
        } catch (const JobFileError& error) {
            return Slashed(error.what());
        }
        ADD_FAILURE() << "accepted";
        return {};
    }

    // File texts by full path. Each test gets a fixture of its own, so none sees another's files.
    std::map<std::string, std::string> files_;
};

TEST_F(PrinterListTest, ListsJoinPrintersInTheFilesOrderEachWithItsSource)
{
    files_["/jobs/lists/line3.csv"] =
        "\xEF\xBB\xBFport,name,uuid\r\n"
        "tcp:127.0.0.1:9101,\"line \"\"3\"\" left\",8A3F1C2E-5B7D-4E9A-B1C6-0D2E4F6A8B9C\r\n"
        "\r\n"
        " tcp:127.0.0.1:9102 , right ,\r\n";
    const JobFile job = Job("[[printer]]\nname = \"first\"\nport = \"tcp:127.0.0.1:9100\"\n"  // 4
                            "[[printer_list]]\ncsv = \"lists/line3.csv\"\n"                   // 7
                            "[[printer]]\nname = \"last\"\nport = \"file:x\"\n"              // 9
                            "[[printer_list]]\nrange = { name = \"dock-{n}\", port = \"tcp:10.0.3.{n}:{n}\", from = 8, to = 9 }\n");
    std::vector<std::string> seen;
    // A printer without a UUID leaves two spaces before the @. The UUID from the list is expected
    // in lower case, and {n} is filled in wherever it stands, so dock-8 has its number twice in
    // the port.
    for (const JobPrinter& p : job.printers)
        seen.push_back(p.name + " " + p.port + " " + p.uuid + " @ " + Slashed(p.source));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "first tcp:127.0.0.1:9100  @ /jobs/job.toml:4",
                        "line \"3\" left tcp:127.0.0.1:9101 8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c @ /jobs/lists/line3.csv:2",
                        "right tcp:127.0.0.1:9102  @ /jobs/lists/line3.csv:4",
                        "last file:x  @ /jobs/job.toml:9",
                        "dock-8 tcp:10.0.3.8:8  @ /jobs/job.toml:12 (n = 8)",
                        "dock-9 tcp:10.0.3.9:9  @ /jobs/job.toml:12 (n = 9)",
                    }));
}

TEST_F(PrinterListTest, EveryBadRowIsNamedByFileAndLineAtOnce)
{
    files_["/jobs/line3.csv"] = "name,port,uuid\n"
                                "a,tcp:1,\n"
                                ",tcp:2,\n"            // 3: no name
                                "b,,\n"                // 4: no port
                                "a,tcp:3,\n"           // 5: a twice
                                "c,tcp:4\n"            // 6: a field short
                                "d,tcp:5,not-a-uuid\n" // 7
                                "f\"g,tcp:7,\n"         // 8: a stray quote
                                "\"e,tcp:6,\n";        // 9: never closed
    const std::string text = Refusal("[[printer_list]]\ncsv = \"line3.csv\"\n");
    for (const std::string& expected : {
             std::string("/jobs/line3.csv:3: name: is empty"),
             std::string("/jobs/line3.csv:4: port: is empty"),
             std::string("/jobs/line3.csv:5: name: \"a\" is given twice (first on line 2)"),
             std::string("/jobs/line3.csv:6: has 2 fields, but the header row names 3 columns"),
             std::string("/jobs/line3.csv:7: uuid: must be a UUID"),
             std::string("/jobs/line3.csv:8: a quote inside a field"),
             std::string("/jobs/line3.csv:9: the quote opened on line 9 is never closed"),
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
    EXPECT_EQ(text.find(":2:"), std::string::npos) << text;
}

// A row's time-outs are the printer's own, as a [[printer]]'s are; an empty
// cell leaves it to the command line and [run].
TEST_F(PrinterListTest, ARowMaySetThePrintersOwnTimeOuts)
{
    files_["/jobs/line3.csv"] = "name,port,stall_timeout,net_timeout,cts_timeout\n"
                                "a,tcp:1,120,2.5,\n"
                                "b,tcp:2,,,45\n";
    const JobFile job = Job("[[printer_list]]\ncsv = \"line3.csv\"\n");
    ASSERT_EQ(job.printers.size(), 2u);
    // An unset optional is unequal to any number, so this also checks that the value was set.
    EXPECT_EQ(job.printers[0].settings.stallTimeout, 120.0);
    EXPECT_EQ(job.printers[0].settings.netTimeout, 2.5);
    EXPECT_FALSE(job.printers[0].settings.ctsTimeout.has_value());
    EXPECT_FALSE(job.printers[1].settings.stallTimeout.has_value());
    EXPECT_EQ(job.printers[1].settings.ctsTimeout, 45.0);

    // Zero is refused like a word that is no number, and the first bad cell does not keep the
    // second from being told.
    files_["/jobs/bad.csv"] = "name,port,stall_timeout\na,tcp:1,soon\nb,tcp:2,0\n";
    const std::string text = Refusal("[[printer_list]]\ncsv = \"bad.csv\"\n");
    for (const char* line : {"/jobs/bad.csv:2: stall_timeout: must be a number of seconds",
                             "/jobs/bad.csv:3: stall_timeout: must be a number of seconds"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

TEST_F(PrinterListTest, ListsThatCannotBeUsedAreRefused)
{
    files_["/jobs/settings.csv"] = "name,port,colour\na,tcp:1,5\n";
    files_["/jobs/twice.csv"] = "name,port,name\n";
    files_["/jobs/noport.csv"] = "name\na\n";
    // Just a byte order mark and a line end: no record at all, which is told apart from a header
    // without rows.
    files_["/jobs/empty.csv"] = "\xEF\xBB\xBF\r\n";
    files_["/jobs/header.csv"] = "name,port\n";
    files_["/jobs/one.csv"] = "name,port\nshared,tcp:1\n";
    // The bounds of a range have to be checked before its size: from -1 to the largest signed
    // 64-bit number, the difference would overflow. The range 1 to 100000 lies within the bounds
    // and fails on its size, 100000 against 4096.
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    } const cases[] = {
        {"a column no printer has", "[[printer_list]]\ncsv = \"settings.csv\"\n",
         "/jobs/settings.csv:1: column \"colour\": unknown column"},
        {"a column twice", "[[printer_list]]\ncsv = \"twice.csv\"\n", "/jobs/twice.csv:1: column \"name\" is given twice"},
        {"no port column", "[[printer_list]]\ncsv = \"noport.csv\"\n", "names no \"port\" column"},
        {"nothing at all", "[[printer_list]]\ncsv = \"empty.csv\"\n", "/jobs/empty.csv: is empty"},
        {"a header only", "[[printer_list]]\ncsv = \"header.csv\"\n", "/jobs/header.csv: has a header row but no printer"},
        {"a missing file", "[[printer_list]]\ncsv = \"gone.csv\"\n",
         "/jobs/job.toml:5: printer_list.csv: /jobs/gone.csv: No such file"},
        {"a name in a list and a [[printer]]",
         "[[printer]]\nname = \"shared\"\nport = \"file:x\"\n[[printer_list]]\ncsv = \"one.csv\"\n",
         "/jobs/one.csv:2: printer.name: \"shared\" is given twice (first at /jobs/job.toml:4)"},
        {"a name in two ranges",
         "[[printer_list]]\nrange = { name = \"d{n}\", port = \"tcp:a{n}\", from = 1, to = 3 }\n"
         "[[printer_list]]\nrange = { name = \"d{n}\", port = \"tcp:b{n}\", from = 3, to = 4 }\n",
         "/jobs/job.toml:6 (n = 3): printer.name: \"d3\" is given twice (first at /jobs/job.toml:4 (n = 3))"},
        {"csv and range", "[[printer_list]]\ncsv = \"one.csv\"\nrange = { name = \"d{n}\", port = \"p{n}\", from = 1, to = 2 }\n",
         "printer_list.range: a printer list has either csv or range"},
        {"neither", "[[printer_list]]\n", "printer_list.csv: is missing"},
        {"an unknown key", "[[printer_list]]\ncsv = \"one.csv\"\nuuid = \"x\"\n", "printer_list.uuid: unknown key"},
        {"a range without {n} in the name", "[[printer_list]]\nrange = { name = \"d\", port = \"p{n}\", from = 1, to = 2 }\n",
         "/jobs/job.toml:5: printer_list.range: name must hold {n}"},
        {"a range without {n} in the port", "[[printer_list]]\nrange = { name = \"d{n}\", port = \"p\", from = 1, to = 2 }\n",
         "port must hold {n}"},
        {"a range backwards", "[[printer_list]]\nrange = { name = \"d{n}\", port = \"p{n}\", from = 70, to = 21 }\n",
         "from (70) must be at most to (21)"},
        {"a range too large", "[[printer_list]]\nrange = { name = \"d{n}\", port = \"p{n}\", from = 1, to = 100000 }\n",
         "gives 100000 printers; a range gives at most 4096"},
        {"a range past its numbers",
         "[[printer_list]]\nrange = { name = \"d{n}\", port = \"p{n}\", from = -1, to = 9223372036854775807 }\n",
         "from and to must be from 0 to 999999"},
        {"a range without to", "[[printer_list]]\nrange = { name = \"d{n}\", port = \"p{n}\", from = 1 }\n",
         "printer_list.range.to: is missing"},
        {"a range of names with commas", "[[printer_list]]\nrange = { name = \"d,{n}\", port = \"p{n}\", from = 1, to = 1 }\n",
         "/jobs/job.toml:4 (n = 1): printer_list.range.name: \"d,1\" must hold no comma"},
        {"a range as text", "[[printer_list]]\nrange = \"1-5\"\n", "printer_list.range: must be a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Refusal(c.body);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

TEST_F(PrinterListTest, AJobWithOnlyEmptyListsNamesNoPrinter)
{
    // An empty body leaves the version and one step, with no printer from any table.
    EXPECT_NE(Refusal("").find("the job names no printer"), std::string::npos);
}

}  // namespace
}  // namespace quav::job
