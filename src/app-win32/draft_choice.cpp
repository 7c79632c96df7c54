#include "draft_choice.h"

#include <system_error>

#include "text/utf8_path.h"

namespace quav::win {

bool StepSendsAFile(job::StepKind kind)
{
    return kind == job::StepKind::Firmware || kind == job::StepKind::DlFirmware || kind == job::StepKind::Binary;
}

std::string StepLine(std::size_t index, const window::JobDraft::Step& step)
{
    std::string line = std::to_string(index + 1) + ". " + std::string(job::StepKindKey(step.kind));
    if (!step.file.empty())
        line += "  " + step.file;
    return line;
}

window::JobDraft DraftOfChoice(const std::string& name, const std::vector<window::JobDraft::Step>& steps,
                               const std::vector<AnnouncedPrinter>& found, const std::vector<bool>& checked)
{
    window::JobDraft draft{name, steps, {}};
    for (std::size_t i = 0; i < found.size() && i < checked.size(); ++i)
        if (checked[i])
            draft.printers.push_back(found[i]);
    return draft;
}

std::string RefuseJobFileOverAStep(const std::filesystem::path& jobFile,
                                   const std::vector<window::JobDraft::Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].file.empty())
            continue;
        std::error_code ec;
        // Only an existing job file can be a step's: a new one is no file yet.
        if (std::filesystem::equivalent(jobFile, PathFromUtf8(steps[i].file), ec))
            return Utf8Path(jobFile) + ": this is the file step " + std::to_string(i + 1) + " (" +
                   std::string(job::StepKindKey(steps[i].kind)) +
                   ") sends; the job file would replace it. Choose another name for the job file.";
    }
    return {};
}

}  // namespace quav::win
