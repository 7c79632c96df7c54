// Looks at a running program's window from outside, as the smoke test needs:
//   window_probe shown TITLE CAPTION   exit 0 when TITLE's window has a visible
//                                      control captioned CAPTION, 1 when not
//   window_probe close TITLE           asks TITLE's window to close
// Exit 2 when no window has that title. Controls are no windows of the
// display's own, so only a program on the same Wine server can see them.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

struct Search {
    std::wstring caption;
    bool found = false;
};

BOOL CALLBACK Visit(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (search->caption == text && IsWindowVisible(child))
        search->found = true;
    return TRUE;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 3)
        return 3;
    const std::wstring command = argv[1];
    const HWND window = FindWindowW(nullptr, argv[2]);
    if (!window)
        return 2;
    if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command != L"shown" || count < 4)
        return 3;
    Search search{argv[3]};
    EnumChildWindows(window, Visit, reinterpret_cast<LPARAM>(&search));
    return search.found ? 0 : 1;
}
