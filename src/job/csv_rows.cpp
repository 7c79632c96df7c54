/*
 * Cuts comma-separated text into records in one forward pass. ReadCsvRows drives a CsvScanner that
 * holds the position and the current line number, skipping blank lines and asking Next for one
 * record at a time. Next calls ReadField until a line end, the end of the text or a fault in the
 * quoting. After a fault the scanner moves past the next line break, so the loop carries on with a
 * fresh record.
 */
#include "job/csv_rows.h"

namespace quav::job {
namespace {

class CsvScanner {
public:
    explicit CsvScanner(std::string_view text) : text_(text)
    {
        // Left in place, the mark would become part of the first field, and a quoted first field
        // would be refused for a quote in its middle.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            at_ = 3;
    }

    bool AtEnd() const { return at_ >= text_.size(); }

    // Text ending in "a," gives two fields: after the comma ReadField finds the end at once and
    // yields an empty one.
    CsvRow Next()
    {
        CsvRow row;
        row.line = line_;
        for (;;) {
            std::string field;
            if (!ReadField(field, row)) {
                SkipRestOfLine();
                return row;
            }
            row.fields.push_back(std::move(field));
            if (AtEnd())
                return row;
            const char c = text_[at_++];
            if (c == '\n') {
                ++line_;
                return row;
            }
            // Only a comma can follow a field here: ReadField stops at nothing else.
        }
    }

    // A line holding nothing at all, or only a carriage return.
    bool SkipBlankLine()
    {
        std::size_t end = at_;
        if (end < text_.size() && text_[end] == '\r')
            ++end;
        if (end < text_.size() && text_[end] == '\n') {
            at_ = end + 1;
            ++line_;
            return true;
        }
        // A lone carriage return as the very last character also counts as blank.
        if (end == text_.size() && end != at_) {
            at_ = end;
            return true;
        }
        return false;
    }

private:
    // Reads up to the comma, line end or end of text after the field.
    bool ReadField(std::string& field, CsvRow& row)
    {
        if (!AtEnd() && text_[at_] == '"')
            return ReadQuoted(field, row);
        while (!AtEnd()) {
            const char c = text_[at_];
            if (c == ',' || c == '\n')
                break;
            // Only a carriage return right before a line feed is dropped; one elsewhere stays in
            // the field.
            if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
                ++at_;
                break;
            }
            if (c == '"') {
                row.problem = "a quote inside a field that does not start with one; put the whole field in "
                              "quotes and double the quotes inside it";
                return false;
            }
            field += c;
            ++at_;
        }
        return true;
    }

    bool ReadQuoted(std::string& field, CsvRow& row)
    {
        // Kept apart because line_ moves on with each line break inside the quotes.
        const int opened = line_;
        ++at_;
        for (;;) {
            if (AtEnd()) {
                row.problem = "the quote opened on line " + std::to_string(opened) + " is never closed";
                return false;
            }
            const char c = text_[at_++];
            if (c == '"') {
                // "a""b" in the text gives a"b in the field.
                if (!AtEnd() && text_[at_] == '"') {
                    field += '"';
                    ++at_;
                    continue;
                }
                break;
            }
            if (c == '\n')
                ++line_;
            field += c;
        }
        if (!AtEnd() && text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')
            ++at_;
        if (AtEnd() || text_[at_] == ',' || text_[at_] == '\n')
            return true;
        row.problem = "text after the closing quote of a field; a comma or the line end must follow it";
        return false;
    }

    void SkipRestOfLine()
    {
        while (!AtEnd() && text_[at_] != '\n')
            ++at_;
        if (!AtEnd()) {
            ++at_;
            ++line_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

std::vector<CsvRow> ReadCsvRows(std::string_view text)
{
    std::vector<CsvRow> rows;
    CsvScanner scanner(text);
    while (!scanner.AtEnd()) {
        if (scanner.SkipBlankLine())
            continue;
        rows.push_back(scanner.Next());
    }
    return rows;
}

}  // namespace quav::job
