#pragma once

#include "windows_api.h"

#include <functional>
#include <memory>
#include <string>

#include "fonts/font_list.h"
#include "window/dialogs.h"
#include "window/font_dialog_model.h"
#include "window_target.h"

namespace quav::win {

using ChosenFont = window::ChosenFont;

// "Select Font": lists the installed TrueType fonts, shows the highlighted one
// drawn in its own face, and hands the chosen one to the font download. Not
// modal; closing it only hides it. Draws its model and forwards the user's
// choices to it.
class FontDialog : public WindowTarget {
public:
    using SourceFactory = window::FontDialogModel::SourceFactory;
    enum Control : int { kFontGrid = 201, kExampleBox, kExampleLabel, kOkButton, kCancelButton };

    // `dialogs` shows why a fill failed.
    FontDialog(HWND owner, window::Dialogs& dialogs, SourceFactory makeSource = MakeSystemFontSource);
    ~FontDialog();
    FontDialog(const FontDialog&) = delete;
    FontDialog& operator=(const FontDialog&) = delete;

    static void Register(HINSTANCE instance);

    // Empties the chosen font, centres the dialog and rebuilds the list. False
    // when a value of the font list could not be read (the reason has been
    // shown); the grid then keeps its rows.
    bool FillFontList();

    // Shows the dialog, fills it and returns once the user has chosen with OK,
    // cancelled, closed it or activated another window.
    void ChooseFont();

    const ChosenFont& Chosen() const { return model_.Chosen(); }
    void ClearChosen() { model_.ClearChosen(); }
    void SetSourceFactory(SourceFactory makeSource) { makeSource_ = std::move(makeSource); }

    HWND hwnd() const { return hwnd_; }
    HWND Item(Control id) const { return GetDlgItem(hwnd_, id); }
    std::string ExampleText() const;
    // The face the example is drawn in.
    const std::string& ExampleFace() const { return model_.ExampleFace(); }

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ChooseHighlighted();
    void CancelChoice();
    void EndChoice();
    void RenderRows();
    void RenderExample();
    void PlaceControls();
    int CurrentRow() const;

    window::FontDialogModel model_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    window::Dialogs& dialogs_;
    SourceFactory makeSource_;
    HFONT dialogFont_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HFONT exampleFont_ = nullptr;
    std::string drawnFace_;  // the face exampleFont_ was made with
    bool waiting_ = false;
    bool filling_ = false;
};

}  // namespace quav::win
