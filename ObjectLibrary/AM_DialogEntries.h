#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The entries of a dialog request that pre-set one of its fields, as the skin's dialogs
// read them: the field's name followed by "Text" holds the text the field starts with (and
// carries the entered text back), followed by "Size" the longest text it takes.
inline std::pair<std::string, std::string> makeTextEntry(const std::string& prefix, const std::string& text)
{
    return {prefix + "Text", text};
}

inline std::pair<std::string, std::string> makeSizeEntry(const std::string& prefix, std::uint32_t size)
{
    return {prefix + "Size", std::to_string(size)};
}
