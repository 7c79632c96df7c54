#include "download/send_messages.h"

namespace quav {

void TellMessage(ActionContext& context, ActionResult& result, const std::string& text, const std::string& detail)
{
    if (result.message.empty()) {
        result.message = text;
        result.detail = detail;
    } else {
        result.detail += (result.detail.empty() ? "" : "\n") + text + (detail.empty() ? "" : ": " + detail);
    }
    SendEvent event;
    event.kind = SendEvent::Kind::Message;
    event.text = text;
    event.detail = detail;
    context.tell.On(event);
}

ActionResult TellEnded(ActionContext& context, ActionResult result)
{
    SendEvent event;
    event.kind = SendEvent::Kind::Ended;
    event.result = &result;
    context.tell.On(event);
    return result;
}

}  // namespace quav
