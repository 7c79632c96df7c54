/*
 * Turns the TOML text of a job into a JobFile, or throws a JobFileError that says where the fault
 * is and which key it concerns. LoadJobFile reads the bytes under a size limit and hands them to
 * ParseJobFile, which parses them and runs one function per section, all filling the same JobFile.
 * Later sections look up what earlier ones stored, so the order of those calls matters. Reader
 * holds the shared checks and builds the messages, and the first fault ends the reading. The
 * conversions at the end work on the finished values, such as the wait before another try.
 */
#include "job/job_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <toml++/toml.h>

#include "job/printer_list.h"
#include "text/nesting_depth.h"
#include "text/open_file.h"
#include "text/utf8_path.h"
#include "text/uuid_text.h"

namespace quav::job {
namespace {

// In seconds, one day. Seconds spells the same number out in its message, so the two must change
// together.
constexpr double kLongestWait = 86400;

// The keys that name a step's action, in the order the format lists them.
constexpr StepKind kActions[] = {StepKind::Firmware, StepKind::DlFirmware,    StepKind::Binary,
                                 StepKind::Font,     StepKind::Init,          StepKind::ChangeMode,
                                 StepKind::Wait,     StepKind::WaitReachable};

// Reads one job file's tables, naming the file and line of every fault.
class Reader {
public:
    // The UTF-8 form of the path is made once here, as it begins each message and each printer's
    // source.
    explicit Reader(const std::filesystem::path& path) : path_(path), name_(Utf8Path(path)) {}

    // Since this never returns, callers test a pointer, call Fail and then use the pointer without
    // an else. A message reads like "a.toml:12: run.parallel: must be from 1 to 4096".
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& key, const std::string& why) const
    {
        std::string text = name_;
        if (where.begin.line > 0)
            text += ":" + std::to_string(where.begin.line);
        throw JobFileError(text + ": " + key + ": " + why);
    }

    // Without this a misspelled key would be passed over and its default used in silence. It looks
    // at one table only, so a nested table such as retry needs a call of its own.
    void RejectUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                           const std::string& prefix) const
    {
        for (const auto& [key, value] : table) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                Fail(key.source(), prefix + std::string(key.str()), "unknown key");
        }
    }

    // An absent key gives nullopt, while a value of another type is a fault. An empty text is
    // returned as it is; RequiredText is the one that refuses it.
    std::optional<std::string> Text(const toml::table& table, std::string_view key, const std::string& prefix) const
    {
        const toml::node* node = table.get(key);
        if (!node)
            return std::nullopt;
        const auto* text = node->as_string();
        if (!text)
            Fail(node->source(), prefix + std::string(key), "must be a text in quotes");
        return text->get();
    }

    std::string RequiredText(const toml::table& table, std::string_view key, const std::string& prefix) const
    {
        auto text = Text(table, key, prefix);
        if (!text)
            Fail(table.source(), prefix + std::string(key), "is missing");
        // The key is known to exist here, because Text has just returned its value, so get cannot
        // give null.
        if (text->empty())
            Fail(table.get(key)->source(), prefix + std::string(key), "must not be empty");
        return *text;
    }

    // The key must be present, as the result of Text is used without a test. Both callers look for
    // the key first.
    std::string Sha256(const toml::table& table, std::string_view key, const std::string& prefix) const
    {
        std::string text = *Text(table, key, prefix);
        // Capital digits are accepted and stored in lower case, so that one hash has one spelling
        // throughout the job.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text.size() != 64 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
            Fail(table.get(key)->source(), prefix + std::string(key),
                 "must be a SHA-256 in 64 hexadecimal digits, as sha256sum prints it");
        return text;
    }

    // Takes whole and real numbers alike, so 5 and 5.0 give the same result.
    double Seconds(const toml::node& node, const std::string& key) const
    {
        double seconds = 0;
        if (const auto* whole = node.as_integer())
            seconds = static_cast<double>(whole->get());
        else if (const auto* real = node.as_floating_point())
            seconds = real->get();
        else
            Fail(node.source(), key, "must be a number of seconds");
        // TOML can write inf and nan. A nan would pass both comparisons, as each is false for it,
        // so isfinite has to catch it.
        if (!std::isfinite(seconds) || seconds <= 0 || seconds > kLongestWait)
            Fail(node.source(), key, "must be a number of seconds above 0 and at most 86400");
        return seconds;
    }

    // An array of tables ([[file]]); an empty view when it is absent.
    const toml::array* Tables(const toml::table& root, std::string_view key) const
    {
        const toml::node* node = root.get(key);
        if (!node)
            return nullptr;
        // Callers use as_table() on each element without a test, and this check is what allows it.
        const toml::array* array = node->as_array();
        if (!array || !array->is_array_of_tables())
            Fail(node->source(), std::string(key), "must be written as [[" + std::string(key) + "]] tables");
        return array;
    }

    const std::filesystem::path& path() const { return path_; }
    const std::string& name() const { return name_; }

private:
    // Kept beside the text form because relative paths in the job are resolved against its parent
    // folder.
    std::filesystem::path path_;
    std::string name_;
};

// max_failed = 2, or "5%".
FailureBudget ReadFailureBudget(const Reader& reader, const toml::node& node)
{
    const std::string key = "run.max_failed";
    if (const auto* count = node.as_integer()) {
        // TOML integers have 64 bits; the upper bound keeps the cast to int below from losing any.
        if (count->get() < 1 || count->get() > 100000)
            reader.Fail(node.source(), key, "must be a number of printers from 1, or a percentage such as \"5%\"");
        return {static_cast<int>(count->get()), false};
    }
    const auto* text = node.as_string();
    // A value that is neither a whole number nor a text becomes an empty string here, leaves
    // percent at 0 and fails the range check.
    const std::string given = text ? text->get() : std::string();
    int percent = 0;
    // The first character that is no digit must be the last one, so "5%%", "-5%" and "2.5%" are
    // refused. At most three digits reach stoi, which therefore cannot overflow; "0%" and "999%"
    // get through to the range check and fail there.
    if (given.size() >= 2 && given.size() <= 4 && given.back() == '%' &&
        given.find_first_not_of("0123456789") == given.size() - 1)
        percent = std::stoi(given.substr(0, given.size() - 1));
    if (percent < 1 || percent > 100)
        reader.Fail(node.source(), key, "must be a number of printers from 1, or a percentage from \"1%\" to \"100%\"");
    return {percent, true};
}

// retry = { attempts = 3, backoff = 5, backoff_max = 60 }
RetryPolicy ReadRetry(const Reader& reader, const toml::node& node, const std::string& key)
{
    // attempts is required once a retry table is given, while the two waits may be left out and
    // then keep the defaults of RetryPolicy.
    const toml::table* table = node.as_table();
    if (!table)
        reader.Fail(node.source(), key, "must be a table such as { attempts = 3, backoff = 5, backoff_max = 60 }");
    reader.RejectUnknownKeys(*table, {"attempts", "backoff", "backoff_max"}, key + ".");
    RetryPolicy retry;
    const toml::node* attempts = table->get("attempts");
    if (!attempts)
        reader.Fail(node.source(), key + ".attempts", "is missing: how many tries in all, the first included");
    if (!attempts->as_integer() || attempts->as_integer()->get() < 1 || attempts->as_integer()->get() > 100)
        reader.Fail(attempts->source(), key + ".attempts", "must be a whole number of tries from 1 to 100");
    retry.attempts = static_cast<int>(attempts->as_integer()->get());
    if (const toml::node* backoff = table->get("backoff"))
        retry.backoff = reader.Seconds(*backoff, key + ".backoff");
    // Raises the default maximum when the job gives only a larger backoff, so that its first wait
    // is not cut short. A backoff_max in the job replaces this value and is refused if it is below
    // backoff, which is why backoff has to be read first.
    retry.backoffMax = std::max(retry.backoff, retry.backoffMax);
    if (const toml::node* most = table->get("backoff_max")) {
        retry.backoffMax = reader.Seconds(*most, key + ".backoff_max");
        if (retry.backoffMax < retry.backoff)
            reader.Fail(most->source(), key + ".backoff_max", "must be at least backoff");
    }
    return retry;
}

// Serves both [run] and [[printer]], with the prefix telling them apart in messages. Nothing is
// merged here: a key the table leaves out keeps the default of PrinterSettings. Unknown keys are
// the caller's to refuse, since the two tables allow different ones.
PrinterSettings ReadSettings(const Reader& reader, const toml::table& table, const std::string& prefix)
{
    PrinterSettings settings;
    if (const toml::node* retry = table.get("retry"))
        settings.retry = ReadRetry(reader, *retry, prefix + "retry");
    if (const toml::node* node = table.get("stall_timeout"))
        settings.stallTimeout = reader.Seconds(*node, prefix + "stall_timeout");
    if (const toml::node* node = table.get("net_timeout"))
        settings.netTimeout = reader.Seconds(*node, prefix + "net_timeout");
    if (const toml::node* node = table.get("cts_timeout"))
        settings.ctsTimeout = reader.Seconds(*node, prefix + "cts_timeout");
    return settings;
}

void ReadRun(const Reader& reader, const toml::table& root, JobFile& job)
{
    // A job without [run] is valid and keeps the defaults of JobFile.
    const toml::node* node = root.get("run");
    if (!node)
        return;
    const toml::table* run = node->as_table();
    if (!run)
        reader.Fail(node->source(), "run", "must be a table: [run]");
    reader.RejectUnknownKeys(
        *run, {"parallel", "on_failure", "max_failed", "retry", "stall_timeout", "net_timeout", "cts_timeout"}, "run.");
    job.run = ReadSettings(reader, *run, "run.");
    if (const toml::node* parallel = run->get("parallel")) {
        const auto* count = parallel->as_integer();
        if (!count)
            reader.Fail(parallel->source(), "run.parallel", "must be a whole number of printers");
        // Checked on the 64-bit value, before the cast could wrap a huge number into the range.
        if (count->get() < 1 || count->get() > 4096)
            reader.Fail(parallel->source(), "run.parallel", "must be from 1 to 4096");
        job.parallel = static_cast<int>(count->get());
    }
    if (const auto mode = reader.Text(*run, "on_failure", "run.")) {
        if (*mode == "continue")
            job.onFailure = OnFailure::Continue;
        else if (*mode == "stop")
            job.onFailure = OnFailure::Stop;
        else
            reader.Fail(run->get("on_failure")->source(), "run.on_failure", "must be \"continue\" or \"stop\"");
    }
    if (const toml::node* budget = run->get("max_failed")) {
        // The test is for the key and not its value, so on_failure = "continue" beside max_failed
        // is refused as well.
        if (run->get("on_failure"))
            reader.Fail(budget->source(), "run.max_failed",
                        "and run.on_failure are both given: on_failure = \"stop\" is max_failed = 1, keep one");
        job.maxFailed = ReadFailureBudget(reader, *budget);
    } else if (job.onFailure == OnFailure::Stop) {
        // Stored as the same budget that max_failed = 1 gives.
        job.maxFailed = {1, false};
    }
}

// Only records the entries: the files themselves are neither opened nor hashed here, so a missing
// one is no fault at this stage.
void ReadFiles(const Reader& reader, const toml::table& root, JobFile& job)
{
    const toml::array* files = reader.Tables(root, "file");
    if (!files)
        return;
    for (const toml::node& node : *files) {
        const toml::table& table = *node.as_table();
        reader.RejectUnknownKeys(table, {"id", "path", "sha256"}, "file.");
        JobFileEntry entry;
        entry.line = static_cast<int>(table.source().begin.line);
        entry.id = reader.RequiredText(table, "id", "file.");
        const std::string path = reader.RequiredText(table, "path", "file.");
        // Tested here both because Sha256 needs the key to exist and because the message can then
        // name the entry.
        if (!table.get("sha256"))
            reader.Fail(table.source(), "file.sha256",
                        "is missing for \"" + entry.id + "\": every file is pinned by its SHA-256 (sha256sum FILE)");
        entry.sha256 = reader.Sha256(table, "sha256", "file.");
        const std::filesystem::path given = PathFromUtf8(path);
        // Relative paths start from the job file's folder, not the working directory: "fw/a.bin"
        // in /srv/jobs/x.toml becomes /srv/jobs/fw/a.bin.
        entry.path = given.is_absolute() ? given : reader.path().parent_path() / given;
        // Runs before the entry is added, as it would otherwise find itself. Unique ids let a step
        // name its file without doubt.
        if (std::any_of(job.files.begin(), job.files.end(), [&](const auto& f) { return f.id == entry.id; }))
            reader.Fail(table.get("id")->source(), "file.id", "\"" + entry.id + "\" is given twice");
        job.files.push_back(std::move(entry));
    }
}

// Taking each byte as unsigned keeps UTF-8 bytes from 0x80 up from turning negative and passing
// for controls. Tabs and line breaks do count as controls.
bool HasControls(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Fills job.printers from the [[printer]] tables alone; ReadPrinterLists adds to the same vector
// afterwards.
void ReadPrinters(const Reader& reader, const toml::table& root, JobFile& job)
{
    const toml::array* printers = reader.Tables(root, "printer");
    if (!printers)
        return;
    for (const toml::node& node : *printers) {
        const toml::table& table = *node.as_table();
        reader.RejectUnknownKeys(
            table, {"name", "port", "uuid", "stall_timeout", "net_timeout", "cts_timeout", "retry"}, "printer.");
        JobPrinter printer;
        printer.line = static_cast<int>(table.source().begin.line);
        // The place is kept as text because a clash of names is reported later, when the table is
        // no longer at hand.
        printer.source = reader.name() + ":" + std::to_string(printer.line);
        printer.name = reader.RequiredText(table, "name", "printer.");
        if (const auto problem = PrinterNameProblem(printer.name))
            reader.Fail(table.get("name")->source(), "printer.name", *problem);
        printer.port = reader.RequiredText(table, "port", "printer.");
        printer.settings = ReadSettings(reader, table, "printer.");
        if (const auto uuid = reader.Text(table, "uuid", "printer.")) {
            // The normalized form is stored rather than the text as written.
            const auto normal = NormalUuid(*uuid);
            if (!normal)
                reader.Fail(table.get("uuid")->source(), "printer.uuid",
                            "must be a UUID such as \"8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c\", as the printer announces it");
            printer.uuid = *normal;
        }
        // Catches a repeat among the [[printer]] tables, where the fault can point at the name key
        // itself. Clashes with printers from lists are found in CheckPrinters.
        if (std::any_of(job.printers.begin(), job.printers.end(), [&](const auto& p) { return p.name == printer.name; }))
            reader.Fail(table.get("name")->source(), "printer.name", "\"" + printer.name + "\" is given twice");
        job.printers.push_back(std::move(printer));
    }
}

// A wave's printers are a count, a percentage ("10%") or a list of names;
// a name belongs to one wave and must be a printer of the job.
void ReadWaves(const Reader& reader, const toml::table& root, JobFile& job)
{
    const toml::array* waves = reader.Tables(root, "wave");
    if (!waves)
        return;
    // Shared by all waves of the job, so it catches a name repeated in another wave as well as one
    // repeated within a single list.
    std::set<std::string> named;
    for (const toml::node& node : *waves) {
        const toml::table& table = *node.as_table();
        reader.RejectUnknownKeys(table, {"printers", "pause"}, "wave.");
        JobWave wave;
        wave.line = static_cast<int>(table.source().begin.line);
        const toml::node* printers = table.get("printers");
        if (!printers)
            reader.Fail(table.source(), "wave.printers", "is missing: a count, a percentage such as \"10%\" or a list of names");
        const std::string why = "must be a count of printers from 1, a percentage from \"1%\" to \"100%\" or a list of names";
        // Size is not set for a plain count, which leaves it as JobWave initializes it.
        if (const auto* count = printers->as_integer()) {
            if (count->get() < 1 || count->get() > 100000)
                reader.Fail(printers->source(), "wave.printers", why);
            wave.count = static_cast<int>(count->get());
        } else if (const auto* text = printers->as_string()) {
            const std::string given = text->get();
            int percent = 0;
            // The same test as in ReadFailureBudget; a change to what a percentage may look like
            // belongs in both.
            if (given.size() >= 2 && given.size() <= 4 && given.back() == '%' &&
                given.find_first_not_of("0123456789") == given.size() - 1)
                percent = std::stoi(given.substr(0, given.size() - 1));
            if (percent < 1 || percent > 100)
                reader.Fail(printers->source(), "wave.printers", why);
            // count now holds the percentage: "10%" is stored as Percent with 10, and is not
            // turned into a number of printers here.
            wave.size = JobWave::Size::Percent;
            wave.count = percent;
        } else if (const auto* list = printers->as_array()) {
            wave.size = JobWave::Size::Names;
            if (list->empty())
                reader.Fail(printers->source(), "wave.printers", why);
            for (const toml::node& item : *list) {
                const auto* name = item.as_string();
                if (!name)
                    reader.Fail(item.source(), "wave.printers", "names printers by their names, in quotes");
                // This needs the complete list of printers, those from CSV files and ranges
                // included.
                if (std::none_of(job.printers.begin(), job.printers.end(),
                                 [&](const auto& p) { return p.name == name->get(); }))
                    reader.Fail(item.source(), "wave.printers", "\"" + name->get() + "\" is no printer of this job");
                if (!named.insert(name->get()).second)
                    reader.Fail(item.source(), "wave.printers",
                                "\"" + name->get() + "\" is named by two waves; a printer runs in one");
                wave.names.push_back(name->get());
            }
        } else {
            reader.Fail(printers->source(), "wave.printers", why);
        }
        if (const toml::node* pause = table.get("pause")) {
            // A text can only be "ask" and sets the flag; anything else goes to Seconds, which
            // refuses what is no number. So ask and pause are not both set by one wave.
            if (const auto* text = pause->as_string()) {
                if (text->get() != "ask")
                    reader.Fail(pause->source(), "wave.pause", "must be a number of seconds or \"ask\"");
                wave.ask = true;
            } else {
                wave.pause = reader.Seconds(*pause, "wave.pause");
            }
        }
        job.waves.push_back(std::move(wave));
    }
}

// Returns the full 64-bit value without judging its size, because from and to are only meaningful
// together and RangeProblem checks them as a pair.
long long RangeNumber(const Reader& reader, const toml::table& range, std::string_view key)
{
    const toml::node* node = range.get(key);
    if (!node)
        reader.Fail(range.source(), "printer_list.range." + std::string(key), "is missing");
    const auto* number = node->as_integer();
    if (!number)
        reader.Fail(node->source(), "printer_list.range." + std::string(key), "must be a whole number");
    return number->get();
}

// line is that of the [[printer_list]] table and not of the range key, and it is passed on for the
// printers made here.
std::vector<JobPrinter> ReadRange(const Reader& reader, const toml::node& node, int line)
{
    const toml::table* range = node.as_table();
    if (!range)
        reader.Fail(node.source(), "printer_list.range",
                    "must be a table such as { name = \"dock-{n}\", port = \"tcp:10.0.3.{n}\", from = 21, to = 70 }");
    reader.RejectUnknownKeys(*range, {"name", "port", "from", "to"}, "printer_list.range.");
    PrinterRange given;
    given.name = reader.RequiredText(*range, "name", "printer_list.range.");
    given.port = reader.RequiredText(*range, "port", "printer_list.range.");
    given.from = RangeNumber(reader, *range, "from");
    given.to = RangeNumber(reader, *range, "to");
    // Asked before any printer is made, so that a bad range is reported against the job file and
    // never expanded.
    if (const auto problem = RangeProblem(given))
        reader.Fail(node.source(), "printer_list.range", *problem);
    return PrintersFromRange(given, reader.name() + ":" + std::to_string(line), line);
}

void ReadPrinterLists(const Reader& reader, const toml::table& root, JobFile& job, const ListFileReader& readList)
{
    const toml::array* lists = reader.Tables(root, "printer_list");
    if (!lists)
        return;
    for (const toml::node& node : *lists) {
        const toml::table& table = *node.as_table();
        reader.RejectUnknownKeys(table, {"csv", "range"}, "printer_list.");
        const int line = static_cast<int>(table.source().begin.line);
        const toml::node* range = table.get("range");
        // A table with neither key takes the csv branch below, where RequiredText reports csv as
        // missing.
        if (range && table.get("csv"))
            reader.Fail(range->source(), "printer_list.range", "a printer list has either csv or range, not both");
        std::vector<JobPrinter> printers;
        if (range) {
            printers = ReadRange(reader, *range, line);
        } else {
            const std::string given = reader.RequiredText(table, "csv", "printer_list.");
            const std::filesystem::path relative = PathFromUtf8(given);
            // In the system's own separators, as a person types the name there.
            const std::filesystem::path path =
                (relative.is_absolute() ? relative : reader.path().parent_path() / relative).lexically_normal();
            std::string text;
            // A reader given by the caller takes the place of ReadListFile, so the text need not
            // come from the disk. A JobFileError from either is raised again through Fail, which
            // puts the job file's name and the line of the csv key in front. PrintersFromCsv stays
            // outside the try, so its own errors pass through unchanged.
            try {
                text = readList ? readList(path) : ReadListFile(path);
            } catch (const JobFileError& error) {
                reader.Fail(table.get("csv")->source(), "printer_list.csv", error.what());
            }
            printers = PrintersFromCsv(text, Utf8Path(path), line);
        }
        // Moves the strings over instead of copying them; the local vector is not used again.
        job.printers.insert(job.printers.end(), std::make_move_iterator(printers.begin()),
                            std::make_move_iterator(printers.end()));
    }
}

// Printers from lists take their places among the [[printer]] tables, in the
// file's order; a name is one printer's, wherever it is given.
void CheckPrinters(const Reader& reader, const toml::table& root, JobFile& job)
{
    // Checked after both sources have been read, since a job may have lists and no [[printer]] at
    // all.
    if (job.printers.empty())
        reader.Fail(root.source(), "printer",
                    "the job names no printer: add a [[printer]] with a name and a port, or a [[printer_list]]");
    // Printers were added tables first and lists second, so sorting by line restores the order of
    // the file. The sort is stable, so printers with the same line keep the order in which they
    // were added.
    std::stable_sort(job.printers.begin(), job.printers.end(),
                     [](const JobPrinter& a, const JobPrinter& b) { return a.line < b.line; });
    // Holds views and pointers into job.printers, so the vector must not grow or be reordered
    // while this map is in use. That is also why the sort comes first.
    std::map<std::string_view, const JobPrinter*> first;
    for (const JobPrinter& printer : job.printers) {
        const auto [known, added] = first.emplace(printer.name, &printer);
        // Thrown directly and not through Fail because printer.source already holds the place. The
        // later printer is the one at fault, and the message also says where the first stands.
        if (!added)
            throw JobFileError(printer.source + ": printer.name: \"" + printer.name + "\" is given twice (first at " +
                               known->second->source + ")");
    }
}

// Reads one [[step]]. job must already hold its files, as the file ids are looked up there.
JobStep ReadStep(const Reader& reader, const toml::table& table, const JobFile& job)
{
    reader.RejectUnknownKeys(table,
                             {"firmware", "dl_firmware", "binary", "font", "letter", "sha256", "init", "change_mode",
                              "wait", "wait_reachable"},
                             "step.");
    JobStep step;
    step.line = static_cast<int>(table.source().begin.line);
    // All actions are collected before any is judged, so that a step with two can be told which
    // one came first.
    std::vector<StepKind> actions;
    for (StepKind kind : kActions)
        if (table.get(StepKindKey(kind)))
            actions.push_back(kind);
    // The second action is the one written later.
    std::stable_sort(actions.begin(), actions.end(), [&table](StepKind a, StepKind b) {
        return table.get(StepKindKey(a))->source().begin < table.get(StepKindKey(b))->source().begin;
    });
    if (actions.empty())
        reader.Fail(table.source(), "step",
                    "has no action: give one of firmware, dl_firmware, binary, font, init, change_mode, wait, "
                    "wait_reachable");
    if (actions.size() > 1)
        reader.Fail(table.get(StepKindKey(actions[1]))->source(), "step." + std::string(StepKindKey(actions[1])),
                    "a step has exactly one action, and this one already has " +
                        std::string(StepKindKey(actions[0])) + ": write a [[step]] for each");
    step.kind = actions[0];
    const std::string key = "step." + std::string(StepKindKey(step.kind));
    // The key was found in the loop above, so get cannot return null here.
    const toml::node& action = *table.get(StepKindKey(step.kind));

    // Without this a sha256 on a firmware step would be ignored, though its author might count on
    // it being checked.
    if (step.kind != StepKind::Font) {
        for (std::string_view fontOnly : {"letter", "sha256"})
            if (const toml::node* extra = table.get(fontOnly))
                reader.Fail(extra->source(), "step." + std::string(fontOnly), "belongs to a font step only");
    }

    switch (step.kind) {
    case StepKind::Firmware:
    case StepKind::DlFirmware:
    case StepKind::Binary: {
        // The value is an id from a [[file]] table and not a path.
        step.fileId = reader.RequiredText(table, StepKindKey(step.kind), "step.");
        if (std::none_of(job.files.begin(), job.files.end(), [&](const auto& f) { return f.id == step.fileId; }))
            reader.Fail(action.source(), key, "\"" + step.fileId + "\" is no [[file]] id of this job");
        break;
    }
    case StepKind::Font: {
        // Unlike the file steps, the text is not looked up among the [[file]] ids, and its sha256
        // is optional.
        step.font = reader.RequiredText(table, "font", "step.");
        if (const auto letter = reader.Text(table, "letter", "step.")) {
            // A text of any other length becomes '\0', which fails the range check below along
            // with digits and signs. "b" is stored as 'B'.
            char c = letter->size() == 1 ? (*letter)[0] : '\0';
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c < 'A' || c > 'Z')
                reader.Fail(table.get("letter")->source(), "step.letter", "must be one letter from A to Z");
            step.letter = c;
        }
        if (table.get("sha256"))
            step.sha256 = reader.Sha256(table, "sha256", "step.");
        break;
    }
    case StepKind::Init:
    case StepKind::ChangeMode: {
        // init = false is refused rather than taken as a step that does nothing.
        const auto* flag = action.as_boolean();
        if (!flag || !flag->get())
            reader.Fail(action.source(), key, "must be true");
        break;
    }
    case StepKind::Wait:
    case StepKind::WaitReachable:
        // Both kinds share the limits of Seconds, so a wait of 0 is refused.
        step.seconds = reader.Seconds(action, key);
        break;
    }
    return step;
}

}  // namespace

// Doubles the wait after each further try, up to the maximum. With backoff 5 and backoffMax 60 the
// waits after tries 1 to 5 are 5, 10, 20, 40 and 60, the last cut down from 80. The loop ends once
// the maximum is reached, so a large tried cannot make the number run away.
double RetryPolicy::WaitAfter(int tried) const
{
    double wait = backoff;
    for (int i = 1; i < tried && wait < backoffMax; ++i)
        wait *= 2;
    return std::min(wait, backoffMax);
}

// Gives the budget as a number of printers. A plain count is returned as it is, even when it
// exceeds the printers there are.
int FailureBudget::For(std::size_t printers) const
{
    if (!percent)
        return count;
    // Rounded up: 5% of 10 printers stops at the first failure, never at none.
    return static_cast<int>((printers * static_cast<std::size_t>(count) + 99) / 100);
}

// These are the keys as written in the job file, and ReadStep uses them for lookup as well as in
// messages. A new kind needs its key here, in kActions and in the list of known keys in ReadStep.
// The views refer to literals and stay valid for the whole run.
std::string_view StepKindKey(StepKind kind)
{
    switch (kind) {
    case StepKind::Firmware:
        return "firmware";
    case StepKind::DlFirmware:
        return "dl_firmware";
    case StepKind::Binary:
        return "binary";
    case StepKind::Font:
        return "font";
    case StepKind::Init:
        return "init";
    case StepKind::ChangeMode:
        return "change_mode";
    case StepKind::Wait:
        return "wait";
    case StepKind::WaitReachable:
        return "wait_reachable";
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so compilers
    // can warn when a kind is left out.
    return "step";
}

JobFile ParseJobFile(std::string_view text, const std::filesystem::path& path, const ListFileReader& readList)
{
    const Reader reader(path);
    // Runs on the raw text before the parser sees it. Zero means nothing to report; any other
    // result is the line for the message.
    if (const int line = TomlLineNestedTooDeep(text))
        throw JobFileError(Utf8Path(path) + ":" + std::to_string(line) + ": nested more than " +
                           std::to_string(kDeepestNesting) + " levels deep; a job file never is");
    toml::table root;
    // Turns the parser's own exception into a JobFileError, so that callers handle a syntax fault
    // like any other fault of the job.
    try {
        root = toml::parse(text, Utf8Path(path));
    } catch (const toml::parse_error& error) {
        reader.Fail(error.source(), "TOML", std::string(error.description()));
    }
    reader.RejectUnknownKeys(root, {"version", "name", "run", "file", "printer", "printer_list", "step", "wave"}, "");

    JobFile job;
    job.path = path;
    const toml::node* version = root.get("version");
    if (!version)
        reader.Fail(root.source(), "version", "is missing: a job file begins with version = 1");
    // The type is tested first, so version = "1" and version = 1.0 are refused too.
    if (!version->as_integer() || version->as_integer()->get() != 1)
        reader.Fail(version->source(), "version", "must be 1, the only version of the job format");
    if (const auto name = reader.Text(root, "name", "")) {
        if (HasControls(*name))
            reader.Fail(root.get("name")->source(), "name", "must hold no control characters");
        job.name = *name;
    }
    // Steps look up file ids and waves look up printer names, so both come after what they refer
    // to. The lists follow the [[printer]] tables, and CheckPrinters needs the two together.
    ReadRun(reader, root, job);
    ReadFiles(reader, root, job);
    ReadPrinters(reader, root, job);
    ReadPrinterLists(reader, root, job, readList);
    CheckPrinters(reader, root, job);
    // Waves name printers, wherever the job gives them.
    ReadWaves(reader, root, job);

    const toml::array* steps = reader.Tables(root, "step");
    // The steps keep the order of the file.
    if (!steps || steps->empty())
        reader.Fail(root.source(), "step", "the job has no step: add a [[step]] such as init = true");
    for (const toml::node& node : *steps)
        job.steps.push_back(ReadStep(reader, *node.as_table(), job));
    return job;
}

// Reads the whole file into memory and parses it, passing the path along so that messages and
// relative paths refer to it.
JobFile LoadJobFile(const std::filesystem::path& path)
{
    const std::string name = Utf8Path(path);
    std::error_code ec;
    // On some systems a folder can be opened like a file and fails only when read, so it gets its
    // own message first. With ec the call does not throw; if it fails, opening the file reports
    // the reason.
    if (std::filesystem::is_directory(path, ec))
        throw JobFileError(name + ": is a folder, not a job file");
    // Closes the file on every way out, including the throws below. The deleter is not called for
    // a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
    if (!file)
        throw JobFileError(name + ": " + std::strerror(errno));
    // One byte more than allowed: a file of exactly the limit fills all but that byte, and a
    // larger one fills it too, which the test on got detects without asking for the file's size.
    std::string text(kLargestJobFile + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    // A short read means either the end or an error, so this must be settled before got is
    // trusted. errno may be 0 even then, and EIO stands in for it.
    if (std::ferror(file.get()))
        throw JobFileError(name + ": " + std::strerror(errno ? errno : EIO));
    if (got > kLargestJobFile)
        throw JobFileError(name + ": larger than " + std::to_string(kLargestJobFile / (1024 * 1024)) +
                           " MiB; a job file is a few pages");
    text.resize(got);
    return ParseJobFile(text, path);
}

}  // namespace quav::job
