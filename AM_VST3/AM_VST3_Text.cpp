#include "AM_VST3/AM_VST3_Text.h"

#include <cctype>

namespace AM_VST3_Text
{
namespace
{
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string toUtf8(const Steinberg::char16* text, std::size_t capacity)
{
    std::string out;
    if (!text) return out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
    {
        const char32_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u < 0xE000)
            out += '?';
        else
            appendUtf8(out, u);
    }
    return out;
}

std::u16string toUtf16(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();)
    {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = '?';
        std::size_t n = 1;
        if (b < 0x80)
            c = b;
        else if ((b & 0xE0) == 0xC0)
            n = 2, c = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            n = 3, c = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            n = 4, c = b & 0x07;
        if (n > 1)
        {
            if (i + n > s.size())
                n = 1, c = '?';
            else
                for (std::size_t k = 1; k < n; ++k)
                {
                    const auto f = static_cast<unsigned char>(s[i + k]);
                    if ((f & 0xC0) != 0x80)
                    {
                        n = 1, c = '?';
                        break;
                    }
                    c = (c << 6) | (f & 0x3F);
                }
        }
        i += n;
        if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

void copyTo(Steinberg::char16* out, std::size_t capacity, std::string_view utf8)
{
    if (!out || capacity == 0) return;
    const std::u16string wide = toUtf16(utf8);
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
