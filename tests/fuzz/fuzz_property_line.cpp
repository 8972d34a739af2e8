// Random file contents through the property-line tokenizer, both over the whole buffer
// (as the skin reader does) and line by line from the line reader (as the preferences
// reader does): no write beyond the record's buffers, no read beyond the input.
#include "ObjectLibrary/AM_PropertyLine.h"
#include "ObjectLibrary/AM_STD_String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void check(const AM_Preferences::PropertyLine& p, std::int32_t length)
{
    using P = AM_Preferences::PropertyLine;
    if (length < 0 || length >= P::kTextSize || p.text[length] != 0) std::abort();
    if (p.furtherTokens < 0 || p.furtherTokens >= P::kMaxTokens) std::abort();
    for (std::int32_t i = 0; i <= p.furtherTokens; ++i)
        if (!p.token(i) || std::strlen(p.token(i)) > static_cast<std::size_t>(P::kTextSize - 1)) std::abort();
}

void attributes(AM_Preferences::PropertyLine& p)
{
    for (std::int32_t row = 0; row < AM_Preferences::kPropertyAttributeCount; ++row)
    {
        std::int32_t count = -1;
        const char* value = p.getAttribute(row, count);
        // A numeric value without numbers is found but converts none.
        if (count < 0 || count > AM_Preferences::PropertyLine::kNumberCount || (!value && count != 0))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    // An exact-size copy, so reading one byte too far is caught.
    std::vector<char> buffer(data, data + size);
    const auto length = static_cast<std::int32_t>(size);

    AM_Preferences::PropertyLine p;
    std::int32_t position = 0;
    while (position < length)
    {
        const std::int32_t before = position;
        p.reset();
        check(p, p.tokenize(position, buffer.data(), length));
        attributes(p);
        if (position <= before) std::abort(); // every call must make progress
    }

    std::vector<char> text(data, data + size);
    text.push_back(0);
    AM_STD::LineReader reader(text.data(), true);
    char line[256];
    for (std::int32_t n; (n = reader.nextLine(line, 255)) != 0;)
    {
        position = 0;
        while (position < n)
        {
            const std::int32_t before = position;
            p.reset();
            check(p, p.tokenize(position, line, n));
            attributes(p);
            if (position <= before) std::abort();
        }
    }
    return 0;
}
