/*
 * Cuts a text at the matches of a regular expression and strips the white space around each piece.
 */
#include "presets/manager/AM_PresetsText.h"

#include <regex>

namespace AM_Presets
{

namespace
{
std::string trimmed(std::string_view piece)
{
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = piece.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(piece.substr(first, piece.find_last_not_of(kSpace) - first + 1));
}
} // namespace

std::vector<std::string> splitAndTrim(std::string_view text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    const std::regex pattern(separator);
    using Iterator = std::regex_token_iterator<std::string_view::const_iterator>;
    // Index -1 walks the stretches between the matches. With separator ",", "a,b" gives "a" and
    // "b", while "a, " gives "a" and an empty piece, as a blank still follows the last match.
    for (Iterator it(text.begin(), text.end(), pattern, -1), last; it != last; ++it)
        pieces.push_back(trimmed(it->str()));
    return pieces;
}

} // namespace AM_Presets
