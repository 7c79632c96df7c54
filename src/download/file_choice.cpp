#include "download/file_choice.h"

#include <string>

#include "download/send_messages.h"
#include "text/utf8_path.h"

namespace quav {
namespace {

FailureReason ReasonOf(ImageFailure failure)
{
    switch (failure) {
    case ImageFailure::TooLarge:
        return FailureReason::FileTooLarge;
    case ImageFailure::Stopped:
        return FailureReason::Cancelled;
    case ImageFailure::Changed:
        return FailureReason::ReadFailed;
    case ImageFailure::None:
    case ImageFailure::Unreadable:
        break;
    }
    return FailureReason::FileUnreadable;
}

}  // namespace

bool OpenImage(ActionContext& context, const std::filesystem::path& path, ImageSource& image, ActionResult& result,
               std::uint64_t largest)
{
    using Outcome = ActionResult::Outcome;
    SendQuestions& ask = context.ask;
    ReadRules rules;
    rules.largest = largest;
    rules.keepGoing = [&ask, &path] { return !ask.StopRequested() && ask.KeepReading(path); };
    rules.silenceLimit = ask.ReadSilenceLimit();
    if (context.checked ? image.Open(*context.checked, Utf8Path(path), rules) : image.Open(path, rules))
        return true;
    result.outcome = image.cancelled() ? Outcome::Cancelled : Outcome::Refused;
    result.reason = ReasonOf(image.failure());
    if (image.failure() == ImageFailure::TooLarge && largest == kDlModeSizeLimit)
        TellMessage(context, result, "DL MODE SHOW LESS THEN 128KByte", image.error());
    else if (image.cancelled())
        TellMessage(context, result, "Send cancelled", image.error());
    else
        TellMessage(context, result, image.error(), "");
    return false;
}

bool ChooseImage(ActionContext& context, const FileRequest& request, ImageSource& image, ActionResult& result,
                 std::uint64_t largest)
{
    const auto path = context.ask.ChooseFile(request);
    if (!path) {
        result.outcome = ActionResult::Outcome::NothingChosen;
        result.reason = FailureReason::NothingChosen;
        return false;
    }
    return OpenImage(context, *path, image, result, largest);
}

}  // namespace quav
