#pragma once

#include <string>
#include <string_view>

// The natural order in which file and folder lists are sorted: letters compare without
// regard to case, runs of decimal digits compare by their value ("Preset 2" before
// "Preset 10"), everything else by code unit. Results are -1, 0 or 1.
//
// compareLogical converts both UTF-8 texts to UTF-16 first and throws utf8::exception
// on malformed input.
int compareLogical(std::string_view a, std::string_view b);
int compareLogicalWide(std::u16string_view a, std::u16string_view b);
