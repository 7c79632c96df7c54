/*
 * Shows the system's dialogs and converts between UTF-8 text and the wide strings they take.
 * ChooseFile also remembers the folder of the last accepted file, where the next request starts
 * unless it asks for the program's folder.
 */
#include "dialogs.h"

#include <commdlg.h>

#include <algorithm>

#include <vector>

#include "text/win32/wide_text.h"
#include "window/app_title.h"

namespace quav::win {

SystemDialogs::SystemDialogs(std::filesystem::path programFolder) :
    programFolder_(std::move(programFolder)), lastFolder_(programFolder_)
{}

std::wstring OpenDialogFilter(const std::string& filter)
{
    std::wstring result = WideFromUtf8(filter);
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    // A list with an odd count of entries ends with an empty pattern.
    const auto parts = std::count(result.begin(), result.end(), L'\0') + 1;
    // "Text|*.txt|All" has three parts, so one more null gives "All" an empty pattern;
    // "Text|*.txt" has two and needs none.
    if (!result.empty() && parts % 2 == 1)
        result += L'\0';
    // One null ends the last text and one ends the list. An empty filter therefore comes out two
    // characters long, which ChooseFile takes as no filter.
    result += L'\0';
    result += L'\0';
    return result;
}

HWND SystemDialogs::Owner() const
{
    const HWND active = GetActiveWindow();
    return active ? active : owner_;
}

std::optional<std::filesystem::path> SystemDialogs::ChooseFile(const FileRequest& request)
{
    // Taken once, before the dialog opens, so the redraw afterwards starts from the same window.
    const HWND owner = Owner();
    const std::wstring filter = OpenDialogFilter(request.filter);
    // The leading null means no name is suggested; the dialog writes the chosen path here.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring folder = (request.startInProgramFolder ? programFolder_ : lastFolder_).wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.size() > 2 ? filter.c_str() : nullptr;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // OFN_NOCHANGEDIR keeps browsing from changing the process's current directory. No flag
    // demands an existing file, so a typed name may come back that is not there.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    const bool accepted = GetOpenFileNameW(&dialog) != FALSE;
    // The windows the dialog covered are drawn before anything else happens,
    // such as a send that lets messages through only now and then.
    if (owner)
        RedrawWindow(GetAncestor(owner, GA_ROOTOWNER), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!accepted)
        return std::nullopt;
    std::filesystem::path chosen(file.data());
    // Reached only on acceptance, so a cancelled dialog leaves the remembered folder as it was.
    lastFolder_ = chosen.parent_path();
    return chosen;
}

void SystemDialogs::Message(const std::string& text, const std::string& detail)
{
    const std::string body = detail.empty() ? text : text + "\n\n" + detail;
    MessageBoxW(Owner(), WideFromUtf8(body).c_str(), WideFromUtf8(window::kAppTitle).c_str(), MB_OK);
}

bool SystemDialogs::AskYesNo(const std::string& caption, const std::string& text)
{
    return MessageBoxW(Owner(), WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                       MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace quav::win
