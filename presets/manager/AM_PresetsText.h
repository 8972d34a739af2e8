#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets
{

// The pieces of the text between the matches of the separator (a regular expression), each
// trimmed of white space. A separator at the start or two in a row give an empty piece; one
// at the very end gives none. An empty text gives no pieces. A separator that is no valid
// expression throws std::regex_error.
std::vector<std::string> splitAndTrim(std::string_view text, const std::string& separator);

} // namespace AM_Presets
