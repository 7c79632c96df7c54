#pragma once

#include <cstdint>
#include <filesystem>

#include "download/actions.h"
#include "download/image_source.h"

namespace quav {

// Opens a file to send; false (with the outcome set and the reason told) when
// nothing is to be sent.
bool OpenImage(ActionContext& context, const std::filesystem::path& path, ImageSource& image, ActionResult& result,
               std::uint64_t largest = kLargestSendableFile);

// Asks for the file, then opens it; false when nothing is to be sent.
bool ChooseImage(ActionContext& context, const FileRequest& request, ImageSource& image, ActionResult& result,
                 std::uint64_t largest = kLargestSendableFile);

}  // namespace quav
