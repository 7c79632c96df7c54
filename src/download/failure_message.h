#pragma once

#include <string>

namespace quav {

// What a failed command or step tells the user when several things went
// wrong: the first text given is the message, with its detail; each later
// one joins the detail as a line of its own, "TEXT: DETAIL", so that nothing
// said is lost and the message stays the one that explains the failure.
struct FailureMessage {
    std::string message;
    std::string detail;

    void Add(const std::string& text, const std::string& textDetail = {});
};

}  // namespace quav
