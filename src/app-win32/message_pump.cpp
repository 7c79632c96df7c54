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

void MessagePump::Post(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(work));
    }
    if (window_)
        PostMessageW(window_, kRunPosted, 0, 0);
}

void MessagePump::RunPosted()
{
    std::deque<std::function<void()>> due;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        due.swap(posted_);
    }
    for (const auto& work : due)
        work();
}

int RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchOne(message);
    return static_cast<int>(message.wParam);
}

}  // namespace quav::win
