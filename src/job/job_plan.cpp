/*
 * Turns a parsed job into a plan a run can follow, or into a list of what stands in its way.
 * BuildPlan reads and hashes the job's files first, then builds the steps, which point at those
 * files or at fonts found on the way, and last resolves the printers and compares the devices they
 * reach. A problem is noted and the check goes on, so one call can report several. A single
 * problem is enough for no plan to be returned.
 */
#include "job/job_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "checksum/sha256.h"
#include "download/image_source.h"
#include "download/seconds_text.h"
#include "text/utf8_path.h"

namespace quav::job {
namespace {

// Size asked of each read. A 600 KiB file read in full pieces takes three rounds, of 256, 256 and
// 88 KiB, and keepGoing is asked before each one.
constexpr std::size_t kHashPiece = 256 * 1024;

struct Checked {
    ContentPin pin;
    std::shared_ptr<const PrivateCopy> copy;
};

// Reads a file whole, as a send would, and pins its size and SHA-256; for a
// run it keeps the bytes it hashed in a copy of our own, which the printers
// are sent, so that no printer can get content other than the one checked.
// Only a regular file reads the same to a check and to a later run.
std::optional<Checked> ReadAndHash(const std::filesystem::path& path, const PlanSources& sources,
                                   std::vector<PlanProblem>& problems)
{
    const std::string name = Utf8Path(path);
    const auto& keepGoing = sources.keepGoing;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // status follows symbolic links, so a link to a regular file passes. When the status itself
    // cannot be read, the matter is left to Open below.
    if (!ec && status.type() != std::filesystem::file_type::regular) {
        problems.push_back({FailureReason::FileUnreadable,
                            name + ": " +
                                (status.type() == std::filesystem::file_type::directory
                                     ? "is a folder, not a file"
                                     : "is not a plain file; what one check of a job reads of it need not be what "
                                       "the next reads, so copy it into a file first")});
        return std::nullopt;
    }
    ImageSource image;
    ReadRules rules;
    rules.keepGoing = keepGoing;
    if (!image.Open(path, rules)) {
        problems.push_back({image.failure() == ImageFailure::TooLarge ? FailureReason::FileTooLarge
                                                                       : FailureReason::FileUnreadable,
                            image.error()});
        return std::nullopt;
    }
    const auto noCopy = [&](const std::string& why) {
        problems.push_back({FailureReason::JobInvalid,
                            name + ": a run sends the copy of each file its check makes, and none could be made in " +
                                why + "; make room there or set " + PrivateCopy::FolderVariable() +
                                " to a folder on a disk that has it"});
    };
    std::unique_ptr<PrivateCopy> copy;
    // Created before the first read, so that a folder that takes no copy is found out before a
    // large file has been hashed in vain.
    if (sources.keepCopies) {
        std::string why;
        copy = PrivateCopy::Create(why);
        if (!copy) {
            noCopy(why);
            return std::nullopt;
        }
    }
    Sha256 hash;
    std::uint64_t read = 0;
    while (read < image.size()) {
        if (keepGoing && !keepGoing()) {
            problems.push_back({FailureReason::Cancelled, name + ": the check was stopped"});
            return std::nullopt;
        }
        const auto piece = image.Next(kHashPiece);
        // Bytes are still due at this point, so an empty piece is a failed read and not the normal
        // end of the file.
        if (piece.empty()) {
            problems.push_back({FailureReason::FileUnreadable, image.error()});
            return std::nullopt;
        }
        hash.Update(piece);
        // Hash and copy take the same piece, so the digest describes the copy without a second
        // read of the file. With no copy wanted the test stops at the null pointer.
        if (std::string why; copy && !copy->Append(piece, why)) {
            noCopy(why);
            return std::nullopt;
        }
        read += piece.size();
    }
    // The copy holds what was hashed only if the file did not change while
    // both were made.
    if (!image.EndsHere()) {
        problems.push_back({FailureReason::FileUnreadable, image.error()});
        return std::nullopt;
    }
    // copy is null here when only a check was asked for. It becomes a shared pointer to const, so
    // nothing can be appended to it through the plan.
    return Checked{ContentPin{name, image.size(), hash.Finish()}, std::move(copy)};
}

std::string Where(const JobFile& job, int line)
{
    return Utf8Path(job.path) + ":" + std::to_string(line);
}

}  // namespace

// The kinds that send a file need `file` to be set, as fileText follows the pointer; a null one is
// fine for Init, ChangeMode and the waits, which do not call it.
std::string PlannedStep::Describe() const
{
    const std::string key(StepKindKey(kind));
    const auto fileText = [this] {
        return file->pin.file + ", " + std::to_string(file->pin.size) + " bytes, sha256 " + Sha256::Hex(file->pin.digest);
    };
    switch (kind) {
    case StepKind::Firmware:
    case StepKind::DlFirmware:
    case StepKind::Binary:
        return key + " " + file->id + " (" + fileText() + ")";
    case StepKind::Font:
        return "font \"" + file->id + "\" as " + std::string(1, font.letter) + " (" + fileText() + ")";
    case StepKind::Init:
    case StepKind::ChangeMode:
        return key;
    case StepKind::Wait:
    case StepKind::WaitReachable:
        return key + " " + SecondsText(seconds);
    }
    return key;
}

PlanResult BuildPlan(JobFile job, const PlanSources& sources, const std::vector<std::string>& only)
{
    PlanResult result;
    auto& problems = result.problems;
    Plan plan;

    // The files are held by unique_ptr, so these pointers, and the copies of them in the steps,
    // stay good while the vector grows and when the plan is moved out.
    std::map<std::string, const PlannedFile*> files;
    for (const JobFileEntry& entry : job.files) {
        auto checked = ReadAndHash(entry.path, sources, problems);
        if (!checked)
            continue;
        const ContentPin* pin = &checked->pin;
        const std::string actual = Sha256::Hex(pin->digest);
        // Compared as text, so both sides must be lower-case hexadecimal: a pin in capitals would
        // count as a mismatch.
        if (actual != entry.sha256) {
            problems.push_back({FailureReason::ChecksumMismatch,
                                pin->file + ": its SHA-256 is " + actual + ", but " + Where(job, entry.line) +
                                    " pins " + entry.sha256 + " for \"" + entry.id + "\""});
            continue;
        }
        // The pin and the copy are moved out here; `pin` points into `checked` and must not be
        // read after this.
        auto planned = std::make_unique<PlannedFile>(
            PlannedFile{entry.id, entry.path, std::move(checked->pin), std::move(checked->copy)});
        files[entry.id] = planned.get();
        plan.files.push_back(std::move(planned));
    }

    // A font sent by several steps is read and hashed once.
    std::map<std::string, const PlannedFile*> fonts;
    for (std::size_t i = 0; i < job.steps.size(); ++i) {
        const JobStep& step = job.steps[i];
        PlannedStep planned;
        // The runner uses this number to index a printer's step reports, so it has to equal the
        // step's position in plan.steps. A step passed over for a problem would leave a gap, but
        // then no plan is returned.
        planned.index = static_cast<int>(i);
        planned.kind = step.kind;
        planned.seconds = step.seconds;
        switch (step.kind) {
        case StepKind::Firmware:
        case StepKind::DlFirmware:
        case StepKind::Binary: {
            const auto found = files.find(step.fileId);
            if (found == files.end())
                continue;  // its file's problem is told already
            planned.file = found->second;
            // Tested for each step and not in the file loop, since only DL mode has this limit
            // here: the same file may also go out in a firmware step. A file of exactly
            // kDlModeSizeLimit bytes passes.
            if (step.kind == StepKind::DlFirmware && planned.file->pin.size > kDlModeSizeLimit)
                problems.push_back({FailureReason::FileTooLarge,
                                    "DL MODE SHOW LESS THEN 128KByte: " + planned.file->pin.file + " holds " +
                                        std::to_string(planned.file->pin.size) + " bytes; at most " +
                                        std::to_string(kDlModeSizeLimit) + " can be sent in DL mode (step at " +
                                        Where(job, step.line) + ")"});
            break;
        }
        case StepKind::Font: {
            FoundFont found = sources.findFont(step.font);
            if (!found.error.empty()) {
                problems.push_back({found.reason, Where(job, step.line) + ": " + found.error});
                continue;
            }
            // The letter belongs to the step, not to the font. One font sent as A and as B gives
            // two steps, each with its own letter, that share one PlannedFile.
            planned.font = found.font;
            planned.font.letter = step.letter;
            auto known = fonts.find(step.font);
            // Only a font that could be read enters the map. One that fails is read again, and
            // told again, for the next step that names it.
            if (known == fonts.end()) {
                auto checked = ReadAndHash(found.font.file, sources, problems);
                if (!checked)
                    continue;
                auto file = std::make_unique<PlannedFile>(
                    PlannedFile{step.font, found.font.file, std::move(checked->pin), std::move(checked->copy)});
                known = fonts.emplace(step.font, file.get()).first;
                plan.files.push_back(std::move(file));
            }
            planned.file = known->second;
            // Stands outside the branch above because a font already read still has to match this
            // step's own pin; two steps may pin the same font differently.
            if (step.sha256 && Sha256::Hex(planned.file->pin.digest) != *step.sha256)
                problems.push_back({FailureReason::ChecksumMismatch,
                                    planned.file->pin.file + " (font \"" + step.font + "\"): its SHA-256 is " +
                                        Sha256::Hex(planned.file->pin.digest) + ", but " + Where(job, step.line) +
                                        " pins " + *step.sha256});
            break;
        }
        default:
            break;
        }
        plan.steps.push_back(std::move(planned));
    }

    // Looked up among all the job's printers before the loop below filters them; a misspelt name
    // would otherwise just leave a printer out without a word.
    for (const std::string& name : only) {
        if (std::none_of(job.printers.begin(), job.printers.end(), [&](const auto& p) { return p.name == name; }))
            problems.push_back({FailureReason::Usage, "--only: the job has no printer named \"" + name + "\""});
    }
    std::map<std::string, std::string> devices;  // device -> the first printer that reaches it
    const auto cancelled = plan.cancelled;
    for (const JobPrinter& printer : job.printers) {
        if (!only.empty() && std::find(only.begin(), only.end(), printer.name) == only.end())
            continue;
        PlannedPrinter planned{printer.name, printer.port, {}, printer.source};
        // Holds shared pointers to the flag and the deadline by value, so it stays valid after
        // `plan` and `planned` are moved. The runner later stores a step's deadline in the same
        // atomic; until then it is time_point::max(), and only a cancel turns the answer to false.
        ResolvedPort port = sources.resolvePort(printer, [cancelled, deadline = planned.attemptDeadline] {
            return !*cancelled && std::chrono::steady_clock::now() < deadline->load();
        });
        if (!port.error.empty()) {
            problems.push_back(
                {port.reason, printer.source + ": printer \"" + printer.name + "\": " + port.error});
            continue;
        }
        std::vector<std::string> reaches{port.device};
        reaches.insert(reaches.end(), port.alsoReaches.begin(), port.alsoReaches.end());
        // One common device text is enough to refuse. If the first printer reaches d1 and d2 and
        // the second d2 and d3, d2 is found in the map and the second is turned down.
        const auto shared = std::find_if(reaches.begin(), reaches.end(), [&](const std::string& d) {
            const auto known = devices.find(d);
            return known != devices.end() && known->second != printer.name;
        });
        if (shared != reaches.end()) {
            problems.push_back({FailureReason::JobInvalid, printer.source + ": printers \"" +
                                                               devices[*shared] + "\" and \"" + printer.name +
                                                               "\" reach the same device, " + *shared +
                                                               "; two sends to one device ruin both"});
            continue;
        }
        // Entered only for a printer that was accepted, so the devices of a refused one cause no
        // further clashes with the printers after it.
        for (const std::string& device : reaches)
            devices.emplace(device, printer.name);
        planned.connection = std::move(port);
        plan.printers.push_back(std::move(planned));
    }

    // Has to come last, as the loops above read the job's steps and printers and the messages
    // quote its path. Planned steps point into plan.files, not into the job.
    plan.job = std::move(job);
    if (problems.empty())
        result.plan = std::move(plan);
    return result;
}

}  // namespace quav::job
