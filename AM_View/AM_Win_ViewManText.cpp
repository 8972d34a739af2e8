// The text that goes into and comes out of the editor's text entries.
#include <string>

#include "AM_View/AM_Win_ViewMan.h"

namespace
{
// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 character:
// a cut that would land on a continuation byte moves back to the start of its character.
std::size_t cutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text.size();
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return end;
}
} // namespace

std::string AM_Win_ViewMan::initialEntryText(const char* text)
{
    if (!text || !*text) return "...";
    std::string doubled;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '\n' || *p == '\r')
            doubled += "\r\n";
        else
            doubled.push_back(*p);
    }
    // A line end is never split either: "\r\n" is one character here.
    std::size_t end = cutAtCharacter(doubled, kTextBufferBytes - 1);
    if (end > 0 && end < doubled.size() && doubled[end - 1] == '\r' && doubled[end] == '\n') --end;
    doubled.resize(end);
    return doubled;
}

void AM_Win_ViewMan::copyEntryResult(const std::string& entered, char* buffer, std::int32_t length)
{
    if (!buffer || length < 1) return;
    std::string single;
    for (std::size_t i = 0; i < entered.size(); ++i)
    {
        const char c = entered[i];
        if (c == '\r' || c == '\n')
        {
            const char other = c == '\r' ? '\n' : '\r';
            if (i + 1 < entered.size() && entered[i + 1] == other) ++i;
            single.push_back('\n');
        }
        else
            single.push_back(c);
    }
    const std::size_t end = cutAtCharacter(single, static_cast<std::size_t>(length) - 1);
    single.copy(buffer, end);
    buffer[end] = '\0';
}
