#pragma once

#include <string>

#include "download/actions.h"

namespace quav {

// Tells the front end a message and keeps it in the result: the first
// message is the result's, later ones join its detail.
void TellMessage(ActionContext& context, ActionResult& result, const std::string& text, const std::string& detail);

// The action is over: the front end is told its result, which is returned.
ActionResult TellEnded(ActionContext& context, ActionResult result);

}  // namespace quav
