#pragma once

#include "windows_api.h"

#include <filesystem>
#include <optional>
#include <string>

#include "window/dialogs.h"

namespace quav::win {

// The system's message boxes and open-file dialog, owned by this thread's
// active window, or else by the owner given.
class SystemDialogs : public window::Dialogs {
public:
    explicit SystemDialogs(std::filesystem::path programFolder);

    void SetOwner(HWND owner) { owner_ = owner; }

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    void Message(const std::string& text, const std::string& detail) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;

private:
    HWND Owner() const;

    HWND owner_ = nullptr;
    std::filesystem::path programFolder_;
    std::filesystem::path lastFolder_;
};

// "description|pattern|description|pattern" as the open-file dialog takes
// it: pairs of texts, each ended by a null, the list by a second null.
std::wstring OpenDialogFilter(const std::string& filter);

}  // namespace quav::win
