#include "AM_View/objects/AM_NameField.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_NameField
{

std::size_t wholeCharacterLength(const char* text, std::size_t limit)
{
    if (!text) return 0;
    std::size_t n = 0;
    while (n < limit && text[n])
        ++n;
    if (!text[n]) return n;
    // text[n] is the first byte left out: while it continues a character, that character
    // started inside the prefix and goes too.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
        --n;
    return n;
}

void copy(char* field, std::size_t capacity, const char* text)
{
    if (!field || capacity == 0) return;
    const std::size_t n = wholeCharacterLength(text, capacity - 1);
    if (n) std::memmove(field, text, n);
    std::memset(field + n, 0, capacity - n);
}

namespace
{
// Collects the formatter's output without a bound; the field cut comes after.
struct StringSink
{
    std::string out;

    void ordinary(char c) { out.push_back(c); }
    void text(const char* s) { out.append(s); }
    void number(const char* s, int len) { out.append(s, static_cast<std::size_t>(len)); }
    void real(double v, int decimals)
    {
        char digits[64];
        out.append(digits, static_cast<std::size_t>(AM_STD::DtoA(digits, v, decimals)));
    }
    void floats(const float*) {}
    void wide(const AM_String* s) { out.append(AM_STD::detail::wideToAnsi(s)); }
};
} // namespace

void format(char* field, std::size_t capacity, const char* format, ...)
{
    if (!field || capacity == 0) return;
    if (!format)
    {
        copy(field, capacity, "");
        return;
    }
    AM_STD::ArgList args;
    va_list ap;
    va_start(ap, format);
    args.collect(format, ap, false);
    va_end(ap);
    StringSink sink;
    try
    {
        AM_STD::detail::renderFormat(format, args, sink);
    }
    catch (const std::exception& e)
    {
        // A format asking for more arguments than were collected: keep what was written.
        AM_STD::logPrintf("ERROR(AM_NameField::format): %s", e.what());
    }
    copy(field, capacity, sink.out.c_str());
}

} // namespace AM_NameField
