#pragma once

// Text conversions between the host's UTF-16 strings and the engine's 8-bit (UTF-8) texts.

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/vst3/types.h"

namespace AM_VST3_Text
{
// UTF-16 (up to the first zero or `capacity` units) to UTF-8; broken surrogates become
// U+FFFD, as do malformed sequences on the way back.
std::string toUtf8(const Steinberg::char16* text, std::size_t capacity);
std::u16string toUtf16(std::string_view utf8);
// Writes text into a fixed UTF-16 array of `capacity` units, cut and zero-terminated.
void copyTo(Steinberg::char16* out, std::size_t capacity, std::string_view utf8);
std::string lowerCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
} // namespace AM_VST3_Text
