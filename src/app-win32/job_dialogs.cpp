/*
 * Shows the system's file choosers and message boxes over whichever window was last set as owner.
 * Both ways of choosing an existing file meet in ChooseExisting, which differs from the save
 * dialog in its flags and in starting without a name. Open and save share the last folder, so each
 * dialog starts where the previous successful choice was made. Every call blocks in the dialog's
 * own message loop, during which the program's timers and windows go on working.
 */
#include "job_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "dialogs.h"
#include "job_window_title.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

// Room for the longest path the system takes.
constexpr std::size_t kPathRoom = 32768;

}  // namespace

std::optional<std::filesystem::path> SystemJobDialogs::ChooseJobFile()
{
    return ChooseExisting("Job files (*.toml)|*.toml|All files (*.*)|*.*", {});
}

std::optional<std::filesystem::path> SystemJobDialogs::ChooseFileToSend(const std::string& kind)
{
    return ChooseExisting("All files (*.*)|*.*", "File to send: " + kind);
}

std::optional<std::filesystem::path> SystemJobDialogs::ChooseExisting(const std::string& filter,
                                                                      const std::string& title)
{
    // The dialog structure holds bare pointers, so filter, title, folder and path buffer are
    // locals that live until the call returns.
    const std::wstring filterText = OpenDialogFilter(filter);
    const std::wstring titleText = WideFromUtf8(title);
    // Filled with zeros because the dialog reads the buffer first: a zero at its start means no
    // name is offered.
    std::vector<wchar_t> file(kPathRoom, L'\0');
    const std::wstring folder = lastFolder_.wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filterText.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = titleText.empty() ? nullptr : titleText.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // False for a failure of the dialog as well as for a cancel; either way the remembered folder
    // stays as it was.
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    std::filesystem::path chosen(file.data());
    lastFolder_ = chosen.parent_path();
    return chosen;
}

std::optional<std::filesystem::path> SystemJobDialogs::ChooseSaveFile(const std::string& what,
                                                                      const std::string& filter,
                                                                      const std::string& suggested)
{
    const std::wstring filterText = OpenDialogFilter(filter);
    const std::wstring title = WideFromUtf8("Save " + what);
    std::vector<wchar_t> file(kPathRoom, L'\0');
    const std::wstring offered = WideFromUtf8(suggested);
    // Puts the suggested name in the edit field. The zeros behind it end the string, so the name
    // has to be shorter than the buffer.
    std::copy(offered.begin(), offered.end(), file.begin());
    const std::wstring folder = lastFolder_.wstring();
    // The extension of the filter's first pattern is added to a name given
    // without one.
    const std::wstring extension = std::filesystem::path(offered).extension().wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filterText.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The dialog wants the extension without its dot: "line-report.json" gives ".json", and one
    // character on, "json". A suggested name with no extension, or just a dot, passes null and
    // nothing is added.
    dialog.lpstrDefExt = extension.size() > 1 ? extension.c_str() + 1 : nullptr;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    std::filesystem::path chosen(file.data());
    lastFolder_ = chosen.parent_path();
    return chosen;
}

bool SystemJobDialogs::AskYesNo(const std::string& text)
{
    // Only Yes counts as consent; a box that could not be shown returns 0 and so reads as No.
    return MessageBoxW(owner_, WideFromUtf8(text).c_str(), WideFromUtf8(kJobWindowTitle).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void SystemJobDialogs::Warn(const std::string& text)
{
    MessageBoxW(owner_, WideFromUtf8(text).c_str(), WideFromUtf8(kJobWindowTitle).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace quav::win
