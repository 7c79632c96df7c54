#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_list.h"

namespace quav::window {

// The font the user picked. Either text empty means no font was chosen.
struct ChosenFont {
    std::string name;
    std::string file;
    std::filesystem::path path;  // where its bytes are read from
    bool empty() const { return name.empty() || file.empty(); }
};

// A face name told apart: the installed family it begins with and the style
// words after it, "DejaVu Sans Bold Oblique" as "DejaVu Sans" and "Bold
// Oblique", with what those words ask of the drawing.
struct FaceStyle {
    std::string family;
    std::string style;  // empty for the family's regular face
    bool bold = false;
    bool italic = false;
};

// The longest of `families` that the face begins with, followed by a blank,
// and the rest as its style; the whole face as the family when none is.
FaceStyle SplitFace(const std::string& face, const std::vector<std::string>& families);

// "Select Font" without a toolkit: the rows of the font list, the selected
// row, the example drawn in the highlighted face, and the chosen font.
class FontDialogModel {
public:
    using SourceFactory = std::function<std::unique_ptr<FontSource>()>;

    static constexpr int kOuterWidth = 659;
    static constexpr int kOuterHeight = 414;
    static constexpr int kColumns = 3;
    static constexpr int kColumnWidths[kColumns] = {280, 150, 150};

    // Empties the chosen font and rebuilds the rows from the source. Returns
    // the message to show, empty when there is none: "Can't open font" when
    // the key does not open, or the error of a value that cannot be read; in
    // both cases the rows stay as they were.
    std::string Fill(FontSource& source);

    // What a fill of the dialog came to.
    struct FillOutcome {
        std::string message;       // to show; empty when there is none
        bool rowsChanged = false;  // the grid is drawn again
        bool awaitChoice = false;  // the dialog waits for OK, Cancel or its closing
    };
    // Fill over a fresh source. A key that does not open keeps the rows and
    // still offers them; a value that cannot be read, or a source that cannot
    // be made, ends the choice with its reason.
    FillOutcome Refill(const SourceFactory& makeSource);

    const std::vector<FontRow>& Rows() const { return rows_; }
    // The grid never has fewer than one row; an empty one offers no font.
    int RowCount() const { return rows_.empty() ? 1 : static_cast<int>(rows_.size()); }
    // Name, file and "N Bytes"; empty outside the rows.
    std::string Cell(int row, int column) const;
    // A column's width: the designed one, or wider where a cell needs more,
    // so that no text is cut or wrapped. `textWidth` measures a text as the
    // grid draws it, the cell's margins included.
    int ColumnWidth(int column, const std::function<int(const std::string&)>& textWidth) const;

    // The user selected a row: the example follows it.
    void SelectRow(int row);
    // The grid's cursor moved without the user (a refill): no example change.
    void SetCurrentRow(int row) { currentRow_ = row; }
    int CurrentRow() const { return currentRow_; }
    // The dialog is shown: the example follows the current row.
    void Shown() { SelectRow(currentRow_); }

    // The name before "(TrueType)", its blank included; empty without the mark.
    const std::string& ExampleCaption() const { return exampleCaption_; }
    // The face to draw it in: the caption less its last character. Empty
    // until a row gave one; a row that gives none keeps the last face.
    const std::string& ExampleFace() const { return exampleFace_; }

    // OK: the current row becomes the chosen font (none on an empty row).
    void ChooseCurrent();
    // Cancel.
    void ClearChosen() { chosen_ = {}; }
    const ChosenFont& Chosen() const { return chosen_; }

private:
    std::vector<FontRow> rows_;
    int currentRow_ = 0;
    std::string exampleCaption_;
    std::string exampleFace_;
    ChosenFont chosen_;
};

}  // namespace quav::window
