#include "session/job_resume.h"

#include <algorithm>
#include <optional>
#include <set>

#include "checksum/sha256.h"
#include "session/report_text.h"

namespace quav::session {
namespace {


constexpr const char* kNotThisJob = "it is not the report of this job: ";

// A report is refused whole: a fault anywhere means it is not one a run of
// this job wrote, and nothing in it can be trusted to leave steps out.
struct Refused {
    std::string why;
};

const Json& Member(const Json& object, const char* key, Json::value_t type, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw Refused{where + "." + key + " is missing"};
    // Every whole number nlohmann reads is one of these two.
    const bool sameType = found->type() == type || (type == Json::value_t::number_integer && found->is_number_unsigned());
    if (!sameType)
        throw Refused{where + "." + key + " must be " +
                      (type == Json::value_t::string   ? "a text"
                       : type == Json::value_t::array  ? "a list"
                       : type == Json::value_t::object ? "an object"
                       : type == Json::value_t::boolean ? "true or false"
                                                        : "a whole number")};
    return *found;
}

// A key that a report may leave out, of the type it must have when present.
const Json* Optional(const Json& object, const char* key, Json::value_t type, const std::string& where)
{
    return object.contains(key) ? &Member(object, key, type, where) : nullptr;
}

std::string Text(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, Json::value_t::string, where).get<std::string>();
}

// One step as the report tells it.
struct ReportedStep {
    long long index = 0;
    std::string kind;
    std::optional<std::string> file;  // the file or font it sent; older reports do not say
    bool ok = false;
};

// One printer as the report tells it.
struct ReportedPrinter {
    std::string name;
    std::string port;
    std::optional<std::string> device;  // older reports do not say
    std::vector<ReportedStep> steps;
};

ReportedPrinter ReadPrinter(const Json& printer, const std::string& where)
{
    if (!printer.is_object())
        throw Refused{where + " must be an object"};
    ReportedPrinter read;
    read.name = Text(printer, "name", where);
    read.port = Text(printer, "port", where);
    if (const Json* device = Optional(printer, "device", Json::value_t::string, where))
        read.device = device->get<std::string>();
    Optional(printer, "outcome", Json::value_t::string, where);
    const Json& steps = Member(printer, "steps", Json::value_t::array, where);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string at = where + ".steps[" + std::to_string(i) + "]";
        const Json& step = steps[i];
        if (!step.is_object())
            throw Refused{at + " must be an object"};
        ReportedStep entry;
        entry.index = Member(step, "index", Json::value_t::number_integer, at).get<long long>();
        entry.kind = Text(step, "kind", at);
        for (const char* key : {"file", "font"})
            if (const Json* file = Optional(step, key, Json::value_t::string, at))
                entry.file = file->get<std::string>();
        entry.ok = Text(step, "outcome", at) == "ok";
        read.steps.push_back(std::move(entry));
    }
    return read;
}

std::string StepText(std::string_view kind, const std::string& file)
{
    return std::string(kind) + (file.empty() ? "" : " \"" + file + "\"");
}

// Why the steps the report lists are not this plan's; empty when they are.
// A report may list fewer steps than the plan (a run stopped as it wrote it),
// never other ones.
std::string StepsDiffer(const ReportedPrinter& printer, const job::Plan& plan)
{
    if (printer.steps.size() > plan.steps.size())
        return "that run had " + std::to_string(printer.steps.size()) + " steps, this job has " +
               std::to_string(plan.steps.size());
    for (std::size_t i = 0; i < printer.steps.size(); ++i) {
        const ReportedStep& theirs = printer.steps[i];
        const job::PlannedStep& ours = plan.steps[i];
        const std::string ourFile = ours.file ? ours.file->id : std::string();
        if (theirs.index != static_cast<long long>(i) || theirs.kind != job::StepKindKey(ours.kind) ||
            (theirs.file && *theirs.file != ourFile))
            return "step " + std::to_string(i + 1) + " of that run was " + StepText(theirs.kind, theirs.file.value_or("")) +
                   ", this job's is " + StepText(job::StepKindKey(ours.kind), ourFile);
    }
    return {};
}

// Why the printer is not the device it was; empty when it is. A report that
// does not record the device is compared by what `port` said.
std::string ConnectionDiffers(const ReportedPrinter& printer, const job::PlannedPrinter& planned)
{
    if (printer.device) {
        if (*printer.device != planned.connection.device)
            return "it reached " + *printer.device + " in that run and reaches " + planned.connection.device + " now";
        return {};
    }
    if (printer.port != planned.port)
        return "its port was \"" + printer.port + "\" in that run and is \"" + planned.port + "\" now";
    return {};
}

std::string NoteFor(const std::vector<std::string>& names, const std::string& why)
{
    constexpr std::size_t kNamed = 5;
    std::string who;
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
        who += (i ? ", \"" : "\"") + names[i] + "\"";
    if (names.size() > kNamed)
        who += " and " + std::to_string(names.size() - kNamed) + " more";
    return (names.size() == 1 ? "printer " + who + " starts" : "printers " + who + " start") +
           " from the first step, though the report had steps done: " + why;
}

void Read(std::string_view text, const job::Plan& plan, ResumePoints& points)
{
    ParsedReport parsed = ParseReport(text);
    if (!parsed.error.empty())
        throw Refused{parsed.error};
    const Json& report = parsed.report;
    Optional(report, "finished", Json::value_t::boolean, "the report");
    // What a rehearsal wrote into files no printer received: resuming from it
    // would leave out printers that were never sent anything.
    if (const Json* into = Optional(report, "into", Json::value_t::string, "the report"))
        throw Refused{"it is the report of a rehearsal into " + into->get<std::string>() +
                      ", which sent nothing to any printer"};

    const std::string job = Text(report, "job", "the report");
    if (job != plan.job.name)
        throw Refused{"it is the report of the job \"" + job + "\", not \"" + plan.job.name + "\""};

    const Json& files = Member(report, "files", Json::value_t::array, "the report");
    std::set<std::pair<std::string, std::string>> theirs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string at = "files[" + std::to_string(i) + "]";
        if (!files[i].is_object())
            throw Refused{at + " must be an object"};
        theirs.emplace(Text(files[i], "id", at), Text(files[i], "sha256", at));
    }
    std::set<std::pair<std::string, std::string>> ours;
    for (const auto& file : plan.files)
        ours.emplace(file->id, Sha256::Hex(file->pin.digest));
    if (theirs != ours)
        throw Refused{"its files' SHA-256 hashes differ from the job's: the files changed since that run"};

    const Json& printers = Member(report, "printers", Json::value_t::array, "the report");
    std::vector<ReportedPrinter> read;
    std::set<std::string> names;
    for (std::size_t i = 0; i < printers.size(); ++i) {
        read.push_back(ReadPrinter(printers[i], "printers[" + std::to_string(i) + "]"));
        if (!names.insert(read.back().name).second)
            throw Refused{"the printer \"" + read.back().name + "\" is listed twice"};
    }

    // One note per reason, naming every printer it holds for.
    std::vector<std::pair<std::string, std::vector<std::string>>> startOver;
    for (const ReportedPrinter& printer : read) {
        int first = 0;
        while (first < static_cast<int>(printer.steps.size()) && printer.steps[static_cast<std::size_t>(first)].ok)
            ++first;
        const auto planned = std::find_if(plan.printers.begin(), plan.printers.end(),
                                          [&](const job::PlannedPrinter& p) { return p.name == printer.name; });
        if (first == 0 || planned == plan.printers.end())
            continue;
        std::string why = StepsDiffer(printer, plan);
        if (why.empty())
            why = ConnectionDiffers(printer, *planned);
        if (why.empty()) {
            points.startAt[printer.name] = first;
            continue;
        }
        auto same = std::find_if(startOver.begin(), startOver.end(), [&](const auto& e) { return e.first == why; });
        if (same == startOver.end())
            same = startOver.insert(startOver.end(), {why, {}});
        same->second.push_back(printer.name);
    }
    for (const auto& [why, who] : startOver)
        points.notes.push_back(NoteFor(who, why));
}

}  // namespace

ResumePoints ReadResumePoints(std::string_view report, const job::Plan& plan)
{
    ResumePoints points;
    try {
        Read(report, plan, points);
    } catch (const Refused& refused) {
        points = {};
        points.error = kNotThisJob + refused.why;
    }
    return points;
}

ResumePoints ReadResumeFile(const std::string& name, const job::Plan& plan)
{
    std::string error;
    const auto text = ReadReportText(name, error);
    if (!text) {
        ResumePoints points;
        points.error = error;
        return points;
    }
    return ReadResumePoints(*text, plan);
}

}  // namespace quav::session
