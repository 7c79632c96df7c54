/*
 * Gathers failure texts in call order, keeping the first apart.
 */
#include "download/failure_message.h"

namespace quav {

void FailureMessage::Add(const std::string& text, const std::string& textDetail)
{
    if (message.empty()) {
        message = text;
        detail = textDetail;
        return;
    }
    // The newline only separates lines, so an empty detail gets none.
    detail += (detail.empty() ? "" : "\n") + text + (textDetail.empty() ? "" : ": " + textDetail);
}

}  // namespace quav
