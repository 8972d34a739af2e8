#include "platform/AM_LogicalCompare.h"

#include <utf8cpp/utf8.h>

namespace
{

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Simple case folding for the scripts file names of our users mostly use: ASCII,
// Latin-1, and the paired upper/lower letters of Latin Extended-A, Greek and Cyrillic.
char16_t fold(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c < 0xC0) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149)
    {
        // Latin Extended-A pairs an upper-case letter with the next code point, with
        // the parity flipping between U+0139 and U+0148 and from U+0179 to U+017E.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if (oddUpper ? (c & 1) : !(c & 1)) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

} // namespace

int compareLogicalWide(std::u16string_view a, std::u16string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        if (isDigit(a[i]) && isDigit(b[j]))
        {
            // Compare the runs by value: skip leading zeros, then the longer run is the
            // larger number, and equal lengths compare digit by digit.
            std::size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == u'0')
                ++is;
            while (js + 1 < je && b[js] == u'0')
                ++js;
            if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
            for (; is < ie; ++is, ++js)
                if (a[is] != b[js]) return a[is] < b[js] ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        const char16_t x = fold(a[i]), y = fold(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int compareLogical(std::string_view a, std::string_view b)
{
    std::u16string wa, wb;
    utf8::utf8to16(a.begin(), a.end(), std::back_inserter(wa));
    utf8::utf8to16(b.begin(), b.end(), std::back_inserter(wb));
    return compareLogicalWide(wa, wb);
}
