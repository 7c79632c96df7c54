#pragma once

#include "windows_api.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quav::win {

// The modal dialogs of the job window, behind an interface so that its tests
// answer them without a modal loop.
class JobDialogs {
public:
    virtual ~JobDialogs() = default;

    // The window the dialogs are shown over, disabled while one is up: the
    // job window, or the dialog a new job is made in while that is open.
    virtual void SetOwner(HWND owner) = 0;
    // The job file to open; empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseJobFile() = 0;
    // The file a step sends; `kind` names the step in the dialog's title
    // ("firmware"). Empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFileToSend(const std::string& kind) = 0;
    // Where to save a file: `what` names it in the dialog's title ("report"),
    // `filter` as OpenDialogFilter takes it, `suggested` the name offered.
    virtual std::optional<std::filesystem::path> ChooseSaveFile(const std::string& what, const std::string& filter,
                                                                const std::string& suggested) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A box with the text and OK, with a warning icon.
    virtual void Warn(const std::string& text) = 0;
};

// The system's dialogs, owned by the job window.
class SystemJobDialogs : public JobDialogs {
public:
    void SetOwner(HWND owner) override { owner_ = owner; }

    std::optional<std::filesystem::path> ChooseJobFile() override;
    std::optional<std::filesystem::path> ChooseFileToSend(const std::string& kind) override;
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string& what, const std::string& filter,
                                                        const std::string& suggested) override;
    bool AskYesNo(const std::string& text) override;
    void Warn(const std::string& text) override;

private:
    std::optional<std::filesystem::path> ChooseExisting(const std::string& filter, const std::string& title);

    HWND owner_ = nullptr;
    std::filesystem::path lastFolder_;
};

}  // namespace quav::win
