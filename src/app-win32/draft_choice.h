#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "window/job_draft.h"

namespace quav::win {

// The kinds of step a new job is made of, in the order the dialog offers them.
inline constexpr job::StepKind kDraftStepKinds[] = {job::StepKind::Firmware, job::StepKind::DlFirmware,
                                                    job::StepKind::Binary, job::StepKind::Init,
                                                    job::StepKind::ChangeMode};

// Whether a step of this kind sends a file the user chooses.
bool StepSendsAFile(job::StepKind kind);

// A step as the dialog's list shows it: "2. firmware  C:\fw\2.4.bin".
std::string StepLine(std::size_t index, const window::JobDraft::Step& step);

// The draft of the dialog's choice: the printers checked, in the order found,
// and the steps in the order the user built them.
window::JobDraft DraftOfChoice(const std::string& name, const std::vector<window::JobDraft::Step>& steps,
                               const std::vector<AnnouncedPrinter>& found, const std::vector<bool>& checked);

}  // namespace quav::win
