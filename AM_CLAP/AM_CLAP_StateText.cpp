/*
 * Walks the text once, remembering whether the current line has a name yet.
 */
#include "AM_CLAP/AM_CLAP_StateText.h"

bool AM_CLAP_StateText::looksLikeState(const char* data, std::size_t length)
{
    if (!data) return false;
    bool lineHasName = false;
    bool assignment = false;
    for (std::size_t k = 0; k < length && data[k] != '\0'; ++k)
    {
        const unsigned char c = static_cast<unsigned char>(data[k]);
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
        // A line feed clears the name, so "=5" alone does not count, but "a=5" does.
        if (c == '\n')
            lineHasName = false;
        else if (c == '=' && lineHasName)
            assignment = true;
        else if (c != ' ' && c != '\t')
            lineHasName = true;
    }
    return assignment;
}
