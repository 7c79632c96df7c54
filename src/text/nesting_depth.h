#pragma once

#include <string_view>

namespace quav {

// Deeper than this no file of ours goes: settings, job files and reports.
// Their parsers descend once per level, so a hostile file could exhaust the
// stack before a parser had a word to say.
inline constexpr int kDeepestNesting = 32;

// The line (from 1) on which TOML text first nests deeper than `deepest`;
// 0 when it never does. Counts, line by line, the dots of dotted keys and the
// open brackets and braces outside quoted text and comments: every level of
// nesting needs one of them, so text under the limit here is under it in the
// parser too.
int TomlLineNestedTooDeep(std::string_view text, int deepest = kDeepestNesting);

// The same for JSON, where only brackets and braces outside strings nest.
int JsonLineNestedTooDeep(std::string_view text, int deepest = kDeepestNesting);

}  // namespace quav
