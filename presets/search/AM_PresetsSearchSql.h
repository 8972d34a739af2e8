#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The search language of the preset browser turned into SQL over main.presets.
//
// Terms are separated by blanks and joined by AND; "AND", "OR", "NOT" (upper case, whole
// tokens) and parentheses work as in SQL; double quotes keep blanks in a term; "key:value"
// searches one column for a part, "key=pattern" matches a column against a pattern with "*"
// and "?". Every term is tried in both Unicode normal forms, so an accent typed composed finds
// names stored decomposed and the other way round.
//
// The conditions carry "?" where a pattern goes and append the pattern to `params`, in the
// order of the placeholders: what the user typed shapes only the structure of the statement
// (operators, parentheses, columns), never its literals.
namespace AM_Presets
{

// Recognised only in this order: "NOT" is the first entry.
extern const std::array<std::string_view, 5> searchOperators;
// Lower-case column key to field code: 1 all five text columns, 2 name, 3 author, 4 bank,
// 5 description, 6 usage.
extern const std::map<std::string, std::int32_t, std::less<>> searchFieldCodes;

// Blank-separated tokens; keys keep their ":" or "=". Malformed text gives no tokens at all:
// unbalanced parentheses, a ")" before its "(", a key followed by a parenthesis or by
// another key.
std::vector<std::string> tokenizeSearchText(std::string_view text);
// The WHERE text over main.presets' columns. A term next to a parenthesis is joined by AND
// like two terms are, so "(a OR b) c" means "(a OR b) AND c".
std::string searchTextCondition(const std::vector<std::string>& tokens, std::vector<std::string>& params);
// The column contains the value; a quoted value loses its quotes.
std::string containsCondition(std::int32_t fieldCode, std::string_view value, std::vector<std::string>& params);
// The column matches the value with "*" for any text and "?" for one character.
std::string patternCondition(std::int32_t fieldCode, std::string_view value, std::vector<std::string>& params);
// LIKE in both normal forms (NFC first), or the single form when they are the same.
std::string normalizedLikeCondition(std::int32_t fieldCode, const std::string& pattern,
                                    std::vector<std::string>& params);
std::string likeCondition(std::int32_t fieldCode, const std::string& pattern, std::vector<std::string>& params);
// The text as a literal part of a LIKE pattern under ESCAPE '\': "%", "_", "\" and "'" get a
// backslash before them.
std::string escapeLikeText(std::string_view text);

// NFC and NFD of UTF-8 text; empty for text that is not valid UTF-8.
std::string toNFC(const std::string& text);
std::string toNFD(const std::string& text);

} // namespace AM_Presets
