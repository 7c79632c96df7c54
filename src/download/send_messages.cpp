#include "download/send_messages.h"

#include "download/failure_message.h"

namespace quav {

void TellMessage(ActionContext& context, ActionResult& result, const std::string& text, const std::string& detail)
{
    FailureMessage told{std::move(result.message), std::move(result.detail)};
    told.Add(text, detail);
    result.message = std::move(told.message);
    result.detail = std::move(told.detail);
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
