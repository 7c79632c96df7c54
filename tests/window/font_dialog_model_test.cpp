/*
 * Feeds FontDialogModel from a list in memory and checks the path from font source to chosen font.
 * Fill reads the source into sorted rows and returns an error text, empty on success; SelectRow
 * moves the current row and its example, and ChooseCurrent makes that row the choice. Refill does
 * the same with a source it has made for it, and also says whether the dialog should go on
 * waiting. The splitting of a face name and the column widths are checked on their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "window/font_dialog_model.h"

namespace quav::window {
namespace {

// A font key the test fills; `failure` makes reading its values fail.
class ListedFonts : public FontSource {
public:
    bool opens = true;
    std::vector<FontValue> values;
    // Empty means that the values can be read. Otherwise the text is thrown, and Fill is expected
    // to return it unchanged instead of letting the exception out.
    std::string failure;

    bool Open() override { return opens; }
    std::vector<FontValue> Values() override
    {
        if (!failure.empty())
            throw std::runtime_error(failure);
        return values;
    }
    // The directory does not exist, so no size can be read and the size column shows "-1 Bytes".
    std::filesystem::path PathOf(const FontValue& value) const override { return "/nonexistent/" + value.file; }
};

TEST(FontDialogModel, ListsRowsAndChoosesTheCurrentOne)
{
    FontDialogModel model;
    ListedFonts fonts;
    fonts.values = {{"Zeta (TrueType)", "zeta.ttf"}, {"alpha (TrueType)", "ALPHA.TTF"}, {"Coll (TrueType)", "c.ttc"}};
    EXPECT_EQ(model.Fill(fonts), "");
    // Three values give two rows: "c.ttc" is left out because of its file, as its name carries the
    // same mark as the others. "ALPHA.TTF" stays, so the case of the ending does not matter.
    ASSERT_EQ(model.RowCount(), 2);
    // Sorting ignores case; by byte value 'Z' would come before 'a'.
    EXPECT_EQ(model.Cell(0, 0), "alpha (TrueType)");
    EXPECT_EQ(model.Cell(0, 1), "ALPHA.TTF");
    EXPECT_EQ(model.Cell(0, 2), "-1 Bytes");
    // A row past the end gives an empty text rather than an error.
    EXPECT_EQ(model.Cell(2, 0), "");

    model.SelectRow(1);
    model.ChooseCurrent();
    EXPECT_EQ(model.Chosen().name, "Zeta (TrueType)");
    EXPECT_EQ(model.Chosen().path, "/nonexistent/zeta.ttf");
    EXPECT_EQ(model.Fill(fonts), "");  // a fill empties the choice
    EXPECT_TRUE(model.Chosen().empty());
}

TEST(FontDialogModel, AFailedFillKeepsTheRows)
{
    FontDialogModel model;
    ListedFonts fonts;
    fonts.values = {{"Arial (TrueType)", "arial.ttf"}};
    model.Fill(fonts);
    fonts.opens = false;
    EXPECT_EQ(model.Fill(fonts), "Can't open font");
    fonts.opens = true;
    fonts.failure = "Fonts\\Broken: not a text value";
    EXPECT_EQ(model.Fill(fonts), fonts.failure);
    EXPECT_EQ(model.Cell(0, 0), "Arial (TrueType)");
    // No row was selected, so this takes the row that the first fill made current.
    model.ChooseCurrent();
    EXPECT_EQ(model.Chosen().file, "arial.ttf");  // OK on rows of an earlier fill works
}

TEST(FontDialogModel, AnEmptyListLeavesOneRowThatOffersNoFont)
{
    FontDialogModel model;
    ListedFonts fonts;
    fonts.values = {{"Arial (TrueType)", "arial.ttf"}};
    model.Fill(fonts);
    fonts.values = {{"Some OpenType", "x.otf"}};
    EXPECT_EQ(model.Fill(fonts), "");
    // This fill succeeded, so unlike a failed one it replaces the old rows. One blank row remains
    // instead of none, and choosing it must not bring Arial back.
    EXPECT_EQ(model.RowCount(), 1);
    EXPECT_EQ(model.Cell(0, 0), "");
    model.ChooseCurrent();
    EXPECT_TRUE(model.Chosen().empty());
}

TEST(FontDialogModel, ExampleIsTheNameBeforeTheMarkInItsFace)
{
    struct Case {
        std::string name;
        std::string caption;
        std::string face;  // "kept": the face of the row before
    };
    // The caption is what stands before "(TrueType)", its blank included, and the face is the
    // caption without its last character. "Arial " gives "Arial", while "X" would give nothing, so
    // the earlier face stays.
    const Case cases[] = {
        {"Arial (TrueType)", "Arial ", "Arial"},
        {"Arial Bold (TrueType) extra", "Arial Bold ", "Arial Bold"},
        {"TrueType Sans", "", "kept"},  // no "(TrueType)": empty caption, face kept
        {"(TrueType)", "", "kept"},     // nothing before the mark
        {"X(TrueType)", "X", "kept"},   // a caption of one character gives no face
        {"Ärger (TrueType)", "Ärger ", "Ärger"},
    };
    for (const Case& c : cases) {
        FontDialogModel model;
        ListedFonts fonts;
        fonts.values = {{"Before (TrueType)", "a.ttf"}, {c.name, "b.ttf"}};
        model.Fill(fonts);
        // Sorting decides where the case lands: "Arial" goes before "Before" and "X" after it, so
        // the row is looked up by name.
        const int row = model.Cell(0, 0) == c.name ? 0 : 1;
        // The other row goes first, so that the face is known to be "Before" and a kept face can
        // be told from a new one.
        model.SelectRow(1 - row);
        ASSERT_EQ(model.ExampleFace(), "Before");
        model.SelectRow(row);
        EXPECT_EQ(model.ExampleCaption(), c.caption) << c.name;
        EXPECT_EQ(model.ExampleFace(), c.face == "kept" ? "Before" : c.face) << c.name;
    }
}

TEST(FontDialogModel, ShowingFollowsTheCurrentRowNotTheRefill)
{
    FontDialogModel model;
    ListedFonts fonts;
    fonts.values = {{"Arial (TrueType)", "arial.ttf"}};
    model.Shown();  // first opening: rows not filled yet, the example is empty
    EXPECT_EQ(model.ExampleCaption(), "");
    model.Fill(fonts);
    EXPECT_EQ(model.ExampleCaption(), "");
    // Filling left the example alone; it is Shown that takes it from the current row, here the
    // first one.
    model.Shown();
    EXPECT_EQ(model.ExampleCaption(), "Arial ");
}

// How a fill ends, as both dialogs act on it: a key that does not open keeps
// the rows and still offers them; a value that cannot be read, or a source
// that cannot be made, ends the choice with its reason.
TEST(FontDialogModel, RefillSaysWhatToShowAndWhetherToWait)
{
    const struct {
        const char* what;
        bool opens;
        const char* valueFailure;
        const char* sourceFailure;
        const char* message;
        bool rowsChanged, awaitChoice;
    } cases[] = {
        {"filled", true, "", "", "", true, true},
        {"the key does not open", false, "", "", "Can't open font", false, true},
        {"a value cannot be read", true, "value Arial is not text", "", "value Arial is not text", false, false},
        {"no source", true, "", "registry unreadable", "registry unreadable", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontDialogModel model;
        ListedFonts fonts;
        fonts.values = {{"Zeta (TrueType)", "zeta.ttf"}};
        ASSERT_EQ(model.Fill(fonts), "");
        // A choice is made first, so that the empty choice expected below shows that each outcome
        // clears it, the failures included.
        model.ChooseCurrent();
        fonts.opens = c.opens;
        fonts.failure = c.valueFailure;
        const std::string sourceFailure = c.sourceFailure;
        // The source is made inside Refill, so an exception thrown while making it also ends up in
        // the outcome's message. The copy carries the opens and failure values set just above.
        const auto outcome = model.Refill([&]() -> std::unique_ptr<FontSource> {
            if (!sourceFailure.empty())
                throw std::runtime_error(sourceFailure);
            return std::make_unique<ListedFonts>(fonts);
        });
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.rowsChanged, c.rowsChanged);
        EXPECT_EQ(outcome.awaitChoice, c.awaitChoice);
        EXPECT_TRUE(model.Chosen().empty());
        EXPECT_EQ(model.Cell(0, 0), "Zeta (TrueType)");  // kept, or filled again
    }
}

TEST(FontDialogModel, SplitsAFaceIntoFamilyAndStyle)
{
    // "DejaVu Sans" comes before the longer "DejaVu Sans Mono", so taking the first family that
    // fits would split "DejaVu Sans Mono Oblique" into "DejaVu Sans" and "Mono Oblique".
    const std::vector<std::string> families{"DejaVu Sans", "DejaVu Sans Mono", "Arial"};
    const struct {
        const char* face;
        const char* family;
        const char* style;
        bool bold, italic;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans", "", false, false},
        {"DejaVu Sans Bold", "DejaVu Sans", "Bold", true, false},
        {"DejaVu Sans Bold Oblique", "DejaVu Sans", "Bold Oblique", true, true},
        {"DejaVu Sans Mono Oblique", "DejaVu Sans Mono", "Oblique", false, true},  // the longest family
        {"Arial Black", "Arial", "Black", true, false},
        {"Arialic", "Arialic", "", false, false},  // a family is followed by a blank
        {"Lucida Italic", "Lucida Italic", "", false, false},  // no family known: the name as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const FaceStyle split = SplitFace(c.face, families);
        EXPECT_EQ(split.family, c.family);
        EXPECT_EQ(split.style, c.style);
        EXPECT_EQ(split.bold, c.bold);
        EXPECT_EQ(split.italic, c.italic);
    }
}

TEST(FontDialogModel, AColumnWidensForItsLongestText)
{
    FontDialogModel model;
    ListedFonts fonts;
    fonts.values = {{"A (TrueType)", "DejaVuSans-BoldOblique.ttf"}, {"B (TrueType)", "b.ttf"}};
    ASSERT_EQ(model.Fill(fonts), "");
    const auto sevenPerLetter = [](const std::string& text) { return static_cast<int>(text.size()) * 7; };
    // The name has 12 letters and needs only 84, so the column keeps its 280. The file name below
    // has 26 letters and gets exactly 182, with nothing added; "-1 Bytes" needs 56 and leaves 150.
    EXPECT_EQ(model.ColumnWidth(0, sevenPerLetter), 280);
    EXPECT_EQ(model.ColumnWidth(1, sevenPerLetter), 26 * 7);
    EXPECT_EQ(model.ColumnWidth(2, sevenPerLetter), 150);
}

}  // namespace
}  // namespace quav::window
