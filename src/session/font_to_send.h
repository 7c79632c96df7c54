#pragma once

#include <string>
#include <vector>

#include "fonts/font_list.h"
#include "job/job_plan.h"

namespace quav::session {

// The installed font a user names, as `quav font` and a job's font step both
// take it: found in the list as this system compares font names, its name in
// the settings' code page, to be sent under `letter`. A name that is not
// listed or cannot be encoded comes back with the reason and its text.
job::FoundFont FindFontToSend(const std::vector<FontRow>& rows, const std::string& name, const std::string& codePage,
                              char letter = 'A');

}  // namespace quav::session
