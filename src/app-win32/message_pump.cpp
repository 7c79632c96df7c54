/*
 * Dispatches the thread's messages, both for the main loop and for waits nested inside a running
 * action. A nested pump that meets WM_QUIT posts it again and stops, so the request passes outward
 * until GetMessageW in RunMessageLoop returns 0 for it.
 */
#include "message_pump.h"

namespace quav::win {

void DispatchOne(MSG& message)
{
    const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogMessageW(root, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool PumpPendingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        DispatchOne(message);
    }
    return true;
}

void WaitPumping(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        if (!PumpPendingMessages())
            return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        // An arriving message ends this wait early, so each pass works out the rest anew: of 20 ms
        // with 8 gone, at most 12 are waited.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

int RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchOne(message);
    return static_cast<int>(message.wParam);
}

}  // namespace quav::win
