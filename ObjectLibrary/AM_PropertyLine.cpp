/*
 * Splits one line of text into zero-ended tokens held in a fixed record, then finds values by
 * attribute name and turns them into numbers. tokenize must run on a freshly reset record, and
 * getAttribute works on the tokens it left. An attribute's value is simply the token after its
 * name: name='Author' id='0' becomes name, Author, id, 0. Returned pointers lead into the record's
 * own text, so they hold only until the next reset or tokenize.
 */
#include "ObjectLibrary/AM_PropertyLine.h"

#include "ObjectLibrary/AM_STD_Format.h"

#include <cstring>

namespace AM_Preferences
{

// Zeroing the raw bytes is allowed only while the members are plain data. Afterwards token(0) is
// an empty string and tokenCount is already 1, so a blank line shows only in tokenize returning 0.
void PropertyLine::reset()
{
    std::memset(this, 0, sizeof(*this));
}

const char* PropertyLine::token(std::int32_t i) const
{
    if (i < 0 || i > furtherTokens || i >= kMaxTokens) return nullptr;
    const std::int32_t start = tokenStarts[i];
    return start >= 0 && start < kTextSize ? text + start : nullptr;
}

std::int32_t PropertyLine::tokenize(std::int32_t& position, const char* line, std::int32_t length)
{
    std::int32_t written = 0;
    bool inQuote = false;
    bool tokenJustEnded = false;
    bool end = false;
    bool tokensFull = false; // the 32nd token has begun; the rest of the line is dropped
    tokenStarts[0] = 0;
    text[0] = 0;
    if (furtherTokens < 0 || furtherTokens >= kMaxTokens) furtherTokens = kMaxTokens - 1;

    const auto put = [&](char c)
    {
        if (!tokensFull && written < kTextSize - 1) text[written++] = c;
    };
    const auto endToken = [&]
    {
        if (tokensFull) return;
        if (written < kTextSize - 1) text[written++] = 0;
        if (furtherTokens >= kMaxTokens - 1)
        {
            tokensFull = true;
            return;
        }
        // With the text full, the start recorded is 1023, where the closing zero goes, so further
        // tokens read as empty.
        tokenStarts[1 + furtherTokens] = written;
        ++furtherTokens;
        tokenJustEnded = true;
    };

    if (!line || position < 0) length = 0;
    while (position < length && !end)
    {
        const char c = line[position];
        if (c == 0 || c == '\n' || c == '\r')
            end = true;
        else if (c == ' ' || c == '\t' || c == '=')
        {
            if (written == 0)
            {
                ++position;
                continue;
            }
            // Inside quotes a separator joins the token, and a tab or '=' also becomes a space,
            // the one divider getAttribute splits numbers at.
            if (inQuote)
            {
                put(' ');
                tokenJustEnded = false;
            }
            else if (!tokenJustEnded)
                endToken();
        }
        else if (c == '\'')
            inQuote = !inQuote;
        else if (c == '/' && position + 1 < length && line[position + 1] == '/')
        {
            position += 2;
            while (position < length && line[position] != 0 && line[position] != '\n' &&
                   line[position] != '\r')
                ++position;
            continue; // the line end itself is read next and ends the line
        }
        else if (c == '/' && position + 1 < length && line[position + 1] == '*')
        {
            position += 2;
            while (position + 1 < length && !(line[position] == '*' && line[position + 1] == '/'))
                ++position;
            if (position + 1 < length)
                position += 2;
            else
            {
                position = length;
                end = true;
            }
            continue;
        }
        else
        {
            put(c);
            tokenJustEnded = false;
        }
        // Also steps over the line end, one character per call: after a line ended by \r\n, the
        // next call returns 0 for the \n alone.
        ++position;
    }
    text[written] = 0;
    return written;
}

const char* PropertyLine::getAttribute(std::int32_t row, std::int32_t& count)
{
    count = 0;
    if (row < 0 || row >= kPropertyAttributeCount) return nullptr;
    const PropertyAttribute& attribute = propertyAttributeTable[row];
    std::int32_t match = -1;
    // The last token is not compared, since no value could follow it.
    for (std::int32_t i = 0; i < furtherTokens && i < kMaxTokens - 1; ++i)
    {
        const char* t = token(i);
        if (t && std::strcmp(t, attribute.name) == 0)
        {
            match = i;
            break;
        }
    }
    if (match < 0) return nullptr;
    count = 1;
    const char* value = token(match + 1);
    if (!value || attribute.kind == kAttributeText) return value;

    // Splitting writes zeros, so it is done on a copy and the returned value stays whole.
    std::int32_t n = 0;
    for (; n < kWorkSize - 1 && value[n] != 0; ++n)
        work[n] = value[n];
    work[n] = 0;

    std::int32_t converted = 0;
    char* piece = work;
    while (*piece != 0 && converted < kNumberCount)
    {
        while (*piece == ' ')
            ++piece;
        if (*piece == 0) break;
        char* pieceEnd = piece;
        while (*pieceEnd != 0 && *pieceEnd != ' ')
            ++pieceEnd;
        // Noted before the zero is written, after which a space and the end of the value would
        // look alike.
        const bool last = *pieceEnd == 0;
        *pieceEnd = 0;
        switch (attribute.kind)
        {
        case kAttributeSigned:
            AM_STD::SScanf(piece, "%d", &integers[converted]);
            break;
        case kAttributeUnsigned:
        {
            std::uint32_t u = static_cast<std::uint32_t>(integers[converted]);
            AM_STD::SScanf(piece, "%u", &u);
            // Above 2147483647 the stored number turns negative: 4294967295 becomes -1.
            integers[converted] = static_cast<std::int32_t>(u);
            break;
        }
        case kAttributeFloat:
            AM_STD::SScanf(piece, "%f", &floats[converted]);
            break;
        case kAttributeHex:
            AM_STD::SScanf(piece, "%x", &hexValues[converted]);
            break;
        default:
            break;
        }
        ++converted;
        if (last) break;
        piece = pieceEnd + 1;
    }
    count = converted;
    return value;
}

} // namespace AM_Preferences
