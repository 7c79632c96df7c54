#include "draft_choice.h"

#include <system_error>

#include "text/utf8_path.h"

namespace quav::win {

bool StepSendsAFile(job::StepKind kind)
{
    return window::JobDraft::SendsAFile(kind);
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

}  // namespace quav::win
