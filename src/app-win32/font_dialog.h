#pragma once

#include "windows_api.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_list.h"

namespace quav::win {

// The font the user picked. Either text empty means no font was chosen.
struct ChosenFont {
    std::string name;
    std::string file;
    std::filesystem::path path;  // where its bytes are read from
    bool empty() const { return name.empty() || file.empty(); }
};

// "Select Font": lists the installed TrueType fonts, shows the highlighted one
// drawn in its own face, and hands the chosen one to the font download. Not
// modal; closing it only hides it.
class FontDialog {
public:
    using SourceFactory = std::function<std::unique_ptr<FontSource>()>;
    // A message box with the application's title and OK.
    using Message = std::function<void(HWND owner, const std::string& text, const std::string& detail)>;
    enum Control : int { kFontGrid = 201, kExampleBox, kExampleLabel, kOkButton, kCancelButton };

    FontDialog(HWND owner, Message message, SourceFactory makeSource = MakeSystemFontSource);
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

    const ChosenFont& Chosen() const { return chosen_; }
    void ClearChosen() { chosen_ = {}; }
    void SetSourceFactory(SourceFactory makeSource) { makeSource_ = std::move(makeSource); }

    HWND hwnd() const { return hwnd_; }
    HWND Item(Control id) const { return GetDlgItem(hwnd_, id); }
    std::string ExampleText() const;
    std::wstring ExampleFace() const { return exampleFace_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ChooseHighlighted();
    void CancelChoice();
    void EndChoice();
    void SetExample(int row);
    void PlaceControls();
    int CurrentRow() const;

    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    Message message_;
    SourceFactory makeSource_;
    ChosenFont chosen_;
    std::vector<FontRow> rows_;  // parallel to the grid's rows
    HFONT dialogFont_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HFONT exampleFont_ = nullptr;
    std::wstring exampleFace_;
    bool waiting_ = false;
    bool filling_ = false;
};

}  // namespace quav::win
