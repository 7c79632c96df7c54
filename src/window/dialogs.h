#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/send_questions.h"

namespace quav::window {

// The modal dialogs a desktop window runs, lent by its toolkit and owned by
// the window in front. Behind an interface so that tests can answer them
// without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The open-file dialog. Empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) = 0;
    // A box with the application's title, the text, the detail below it and OK.
    virtual void Message(const std::string& text, const std::string& detail) = 0;
    // A Yes/No question with a warning icon. True for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

// A toolkit's event loop, run between the slices of a send and while a port
// waits, so that the windows stay live.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Handles the events waiting now.
    virtual void ProcessEvents() = 0;
    // Sleeps in the event loop for about `duration`, handling events as they
    // come, so that a wait keeps the windows live without spinning.
    virtual void WaitProcessingEvents(std::chrono::milliseconds duration) = 0;
    // Runs `work` on the loop's thread at its next turn; safe to call from
    // any thread while the loop exists. Work still waiting when the loop
    // goes is dropped, never run.
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace quav::window
