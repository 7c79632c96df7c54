#pragma once

#include "windows_api.h"

#include <filesystem>
#include <optional>
#include <string>

#include "download/download_host.h"

namespace quav::win {

// The modal dialogs the windows run, behind an interface so that tests can
// answer them without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The open-file dialog. Empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(HWND owner, const FileRequest& request) = 0;

    // A box with the application's title, the text, the detail below it and OK.
    virtual void Message(HWND owner, const std::string& text, const std::string& detail) = 0;

    // A Yes/No question with a warning icon. True for Yes.
    virtual bool AskYesNo(HWND owner, const std::string& caption, const std::string& text) = 0;
};

// The system's message boxes and open-file dialog.
class SystemDialogs : public Dialogs {
public:
    explicit SystemDialogs(std::filesystem::path programFolder);

    std::optional<std::filesystem::path> ChooseFile(HWND owner, const FileRequest& request) override;
    void Message(HWND owner, const std::string& text, const std::string& detail) override;
    bool AskYesNo(HWND owner, const std::string& caption, const std::string& text) override;

private:
    std::filesystem::path programFolder_;
    std::filesystem::path lastFolder_;
};

// "description|pattern|description|pattern" as the open-file dialog takes
// it: pairs of texts, each ended by a null, the list by a second null.
std::wstring OpenDialogFilter(const std::string& filter);

}  // namespace quav::win
