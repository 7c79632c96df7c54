#include "window/font_dialog_model.h"

#include <exception>

namespace quav::window {
namespace {

constexpr std::string_view kTrueTypeMark = "(TrueType)";

}  // namespace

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
    exampleCaption_ = mark != std::string::npos && mark > 0 ? text.substr(0, mark) : std::string();
    if (exampleCaption_.size() > 1)
        exampleFace_ = exampleCaption_.substr(0, exampleCaption_.size() - 1);
}

void FontDialogModel::ChooseCurrent()
{
    if (currentRow_ >= 0 && currentRow_ < static_cast<int>(rows_.size())) {
        const FontRow& font = rows_[static_cast<std::size_t>(currentRow_)];
        chosen_ = {font.name, font.file, font.path};
    } else {
        chosen_ = {};
    }
}

}  // namespace quav::window
