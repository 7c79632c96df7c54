/*
 * Keeps the rows, the current row, the example face and the chosen font of a font dialog, and
 * splits face names into family and style. Refill makes a source and passes it to Fill, which
 * swaps in new rows only after the whole list was built. Selecting a row sets the example, while
 * the chosen font changes only when ChooseCurrent copies the current row or something clears it.
 */
#include "window/font_dialog_model.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <initializer_list>
#include <string_view>

namespace quav::window {
namespace {

constexpr std::string_view kTrueTypeMark = "(TrueType)";

// Finds the wanted words anywhere in the text, so "Semibold" counts as "bold". Only the text is
// lowered; the wanted words must be lower case already.
bool HasWord(const std::string& words, std::initializer_list<std::string_view> wanted)
{
    std::string lower(words);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(wanted.begin(), wanted.end(),
                       [&lower](std::string_view word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

FaceStyle SplitFace(const std::string& face, const std::vector<std::string>& families)
{
    FaceStyle split{face, {}, false, false};
    for (const std::string& family : families) {
        // The face must be at least two characters longer than the family, so that a match leaves
        // a style of one character or more after the blank.
        const bool prefix = face.size() > family.size() + 1 && face.compare(0, family.size(), family) == 0 &&
                            face[family.size()] == ' ';
        // An empty style means no match yet; without that test the whole face, the starting
        // family, would be longer than each match. With "DejaVu" and "DejaVu Sans", the face
        // "DejaVu Sans Bold" ends as "DejaVu Sans" and "Bold" in either order.
        if (prefix && (split.style.empty() || family.size() > split.family.size())) {
            split.family = family;
            split.style = face.substr(family.size() + 1);
        }
    }
    split.bold = HasWord(split.style, {"bold", "black", "heavy"});
    split.italic = HasWord(split.style, {"italic", "oblique"});
    return split;
}

int FontDialogModel::ColumnWidth(int column, const std::function<int(const std::string&)>& textWidth) const
{
    if (column < 0 || column >= kColumns)
        return 0;
    int width = kColumnWidths[column];
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        width = std::max(width, textWidth(Cell(row, column)));
    return width;
}

std::string FontDialogModel::Fill(FontSource& source)
{
    ClearChosen();
    std::optional<std::vector<FontRow>> rows;
    try {
        rows = BuildFontList(source);
    } catch (const std::exception& error) {
        return error.what();
    }
    if (!rows)
        return kCantOpenFont;
    rows_ = std::move(*rows);
    return {};
}

FontDialogModel::FillOutcome FontDialogModel::Refill(const SourceFactory& makeSource)
{
    // Cleared here as well as in Fill, because makeSource may throw before Fill runs and the old
    // choice would survive.
    ClearChosen();
    FillOutcome outcome;
    try {
        const std::unique_ptr<FontSource> source = makeSource();
        outcome.message = Fill(*source);
    } catch (const std::exception& error) {
        outcome.message = error.what();
        return outcome;
    }
    outcome.rowsChanged = outcome.message.empty();
    // Fill reports both kinds of failure as text, so a key that did not open is recognised by
    // comparing the message.
    outcome.awaitChoice = outcome.message.empty() || outcome.message == kCantOpenFont;
    return outcome;
}

std::string FontDialogModel::Cell(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    const FontRow& font = rows_[static_cast<std::size_t>(row)];
    switch (column) {
    case 0:
        return font.name;
    case 1:
        return font.file;
    case 2:
        return font.SizeText();
    default:
        return {};
    }
}

void FontDialogModel::SelectRow(int row)
{
    currentRow_ = row;
    const std::string text = Cell(row, 0);
    const std::size_t mark = text.find(kTrueTypeMark);
    // "Arial (TrueType)" gives the caption "Arial " and, below, the face "Arial". A mark at the
    // very start gives an empty caption.
    exampleCaption_ = mark != std::string::npos && mark > 0 ? text.substr(0, mark) : std::string();
    if (exampleCaption_.size() > 1)
        exampleFace_ = exampleCaption_.substr(0, exampleCaption_.size() - 1);
}

void FontDialogModel::ChooseCurrent()
{
    // The grid shows one row even when there are no fonts, so the current row can be 0 with
    // nothing behind it.
    if (currentRow_ >= 0 && currentRow_ < static_cast<int>(rows_.size())) {
        const FontRow& font = rows_[static_cast<std::size_t>(currentRow_)];
        chosen_ = {font.name, font.file, font.path};
    } else {
        chosen_ = {};
    }
}

}  // namespace quav::window
