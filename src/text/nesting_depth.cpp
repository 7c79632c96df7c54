/*
 * Scans text once, without recursion, to find where it nests too deep for a recursive parser. Both
 * functions step over quoted text, so that brackets inside it do not count.
 */
#include "text/nesting_depth.h"

#include <string>

namespace quav {

int TomlLineNestedTooDeep(std::string_view text, int deepest)
{
    int line = 1;
    // Dots are counted per line, while open carries across lines because arrays may span them.
    int dots = 0;
    int open = 0;
    char quote = 0;
    bool multiLine = false;
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            dots = 0;
            comment = false;
            if (!multiLine)
                quote = 0;
            continue;
        }
        if (comment)
            continue;
        const bool tripled = text.substr(i, 3) == std::string(3, c);
        if (quote) {
            // Only double-quoted TOML text has escapes; in single quotes a backslash is an
            // ordinary character.
            if (c == '\\' && quote == '"') {
                ++i;
            } else if (c == quote && (!multiLine || tripled)) {
                i += multiLine ? 2 : 0;
                quote = 0;
            }
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            multiLine = tripled;
            // Skips two quotes of an opening triple, and the loop steps over the third. An empty
            // "" is not a triple, so its second quote simply closes it.
            i += tripled ? 2 : 0;
            break;
        case '#':
            comment = true;
            break;
        case '.':
            ++dots;
            break;
        case '[':
        case '{':
            ++open;
            break;
        case ']':
        case '}':
            open = open > 0 ? open - 1 : 0;
            break;
        default:
            break;
        }
        // With deepest 2, a.b.c.d is refused at its third dot.
        if (dots > deepest || open > deepest)
            return line;
    }
    return 0;
}

int JsonLineNestedTooDeep(std::string_view text, int deepest)
{
    int line = 1;
    int open = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n')
            ++line;
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++open;
        else if ((c == ']' || c == '}') && open > 0)
            --open;
        if (open > deepest)
            return line;
    }
    return 0;
}

}  // namespace quav
