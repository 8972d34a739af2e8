/*
 * Converts between UTF-16 arrays of a fixed capacity and UTF-8, and folds case byte by byte. The
 * encoding itself is left to AM_STD; the code here bounds what is read and written.
 */
#include "AM_VST3/AM_VST3_Text.h"

#include <cctype>

#include "ObjectLibrary/AM_STD_String.h"

namespace AM_VST3_Text
{
std::string toUtf8(const Steinberg::char16* text, std::size_t capacity)
{
    if (!text) return {};
    std::size_t n = 0;
    // The capacity is tested first, so an array filled to its last unit without a zero is not read
    // past its end.
    while (n < capacity && text[n] != 0)
        ++n;
    return AM_STD::wideToUtf8(std::u16string_view(text, n));
}

std::u16string toUtf16(std::string_view utf8) { return AM_STD::utf8ToWideLenient(utf8); }

void copyTo(Steinberg::char16* out, std::size_t capacity, std::string_view utf8)
{
    if (!out || capacity == 0) return;
    const std::u16string wide = toUtf16(utf8);
    // One unit is kept for the zero: with a capacity of 4, abcdef becomes abc and the zero lands
    // at index 3.
    std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    // Never end on the first half of a pair.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] < 0xDC00) --n;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = wide[i];
    out[n] = 0;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace AM_VST3_Text
