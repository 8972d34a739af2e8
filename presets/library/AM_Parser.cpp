/*
 * Reads the meta block of a preset, or a bare tag list, in one forward pass and reports keys,
 * categories, values and counts to a delegate. What a byte means depends on the current section:
 * the colon after a key picks the section, and the closing quote or the end of a number leads back
 * to reading keys. A word is held only as offsets into the text, and its name is cut out when a
 * colon, comma or quote completes it. The delegate steers the pass, and a false from malformed
 * ends it at once.
 */
#include "presets/library/AM_Parser.h"

#include <limits>
#include <string>

namespace AM_Parser
{

namespace
{
constexpr std::size_t npos = std::string_view::npos;

// ASCII only, whatever the locale. Other bytes stay inside a word but are cut at its edges:
// "E-Piano" stays whole, "(Pad)" gives "Pad".
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

enum class Section
{
    key,
    number,
    quoted,
    categories,
    tagList,
};

// A word spans its first to its last word character; the bytes between belong to it. The
// first "/" in it divides the name from the alternative.
struct Word
{
    std::size_t first = npos;
    std::size_t last = npos;
    std::size_t slash = npos;
    // A line comment ends the word where its slashes begin.
    bool closed = false;

    void reset()
    {
        first = last = slash = npos;
        closed = false;
    }
    void extend(std::size_t at)
    {
        if (closed) return;
        if (first == npos) first = at;
        last = at;
    }
};

class Reader
{
public:
    Reader(std::string_view t, Delegate& d) : text(t), delegate(d) {}

    bool run();

private:
    // The word characters of [from, to) without the non-word bytes at either edge.
    std::string_view trimmed(std::size_t from, std::size_t to) const
    {
        while (from < to && !isWordChar(text[from])) ++from;
        while (to > from && !isWordChar(text[to - 1])) --to;
        return text.substr(from, to - from);
    }
    // "Bass/Low" gives "Bass". A slash behind the last word character cuts nothing, while "/Low"
    // gives an empty name, which the callers do not report.
    std::string_view name() const
    {
        if (word.first == npos) return {};
        const std::size_t to = (word.slash == npos || word.slash > word.last) ? word.last + 1 : word.slash;
        return word.first < to ? trimmed(word.first, to) : std::string_view{};
    }
    // Tells a missing slash from one with nothing behind it: "Bass" gives no value, "Bass/" an
    // empty text, "Bass / Low" gives "Low".
    std::optional<std::string_view> alternative() const
    {
        if (word.slash == npos) return std::nullopt;
        if (word.last == npos || word.last < word.slash) return std::string_view{};
        return trimmed(word.slash + 1, word.last + 1);
    }
    // Only a quote beside a line break or at the end of the text delimits a value, so the
    // apostrophe in "Don't" is plain text.
    bool atLineEdge(std::size_t at) const
    {
        return at + 1 == text.size() || isLineEnd(text[at + 1]) || (at > 0 && isLineEnd(text[at - 1]));
    }

    void colon();
    void completeTag();
    void quote(std::size_t at);
    void readNumber();

    std::string_view text;
    Delegate& delegate;
    std::int32_t headerKind = kNoHeader;
    std::size_t pos = 0;
    Section section = Section::key;
    bool inComment = false;
    bool escaped = false;
    bool quoteOpen = false;
    std::size_t valueStart = 0;
    std::size_t lastSlash = npos;
    Word word;
    std::string currentKey;
    std::string currentCategory;
};

bool Reader::run()
{
    if (text.size() >= 7 && text.substr(0, 7) == "/*@meta")
        headerKind = kHeaderWindows1252;
    else if (text.size() >= 7 && text.substr(0, 7) == "/*@Meta")
        headerKind = kHeaderUtf8;
    if (headerKind != kNoHeader)
        pos = 7;
    else if (delegate.requiresMetaHeader())
        return false;
    // Without its end the whole preset would be read as meta data.
    if (headerKind != kNoHeader && text.find("*/", pos) == npos && !delegate.malformed("meta block not closed"))
        return false;

    while (pos < text.size())
    {
        const char c = text[pos];
        if (inComment)
        {
            if (c == '\n') inComment = false;
            ++pos;
            continue;
        }
        // Tested ahead of the sections, so it ends the block even inside a quoted value, though
        // not on a comment line.
        if (c == '*' && pos + 1 < text.size() && text[pos + 1] == '/')
        {
            if (headerKind == kNoHeader) return false;
            if (quoteOpen && !delegate.malformed("quote not closed")) return false;
            delegate.end();
            return true;
        }
        if (section == Section::number)
        {
            if (c == ' ' || c == '\n')
                ++pos;
            else
                readNumber();
            continue;
        }
        if (section == Section::quoted)
        {
            // An escape only keeps the next byte from closing the value. The backslash itself
            // stays in the text that is passed on, so unescaping is left to the delegate.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '\'' && atLineEdge(pos))
                quote(pos);
            ++pos;
            continue;
        }
        // How a quote can turn up in the key section: after "Author:" come the lines "'Ann",
        // "Usage:" and "'Live'". The quote before "Live" is taken as the author's closing one,
        // "Live" is read as a key, and the quote behind it belongs to no value.
        if (c == ':')
            colon();
        else if (c == ',' && (section == Section::categories || section == Section::tagList))
            completeTag();
        else if (c == '\'' && section != Section::key && atLineEdge(pos))
            quote(pos);
        else if (c == '\'' && atLineEdge(pos) && !delegate.malformed("quote not closed"))
            // A value's closing quote outside any value: an earlier value lacked its own.
            return false;
        else if (c == '/')
        {
            if (pos > 0 && text[pos - 1] == '/' && lastSlash == pos - 1)
            {
                // "//": the rest of the line is a comment and the word ends before it.
                inComment = true;
                // The first slash was noted as the name divider before the second was seen. Taking
                // it back keeps "Bass // deep" from reporting an empty alternative.
                if (word.slash == pos - 1) word.slash = npos;
                word.closed = word.first != npos;
            }
            else
            {
                if (word.slash == npos) word.slash = pos;
                lastSlash = pos;
            }
        }
        else if (isWordChar(c))
            word.extend(pos);
        ++pos;
    }
    delegate.end();
    return true;
}

void Reader::colon()
{
    if (section == Section::key)
    {
        std::string_view k = name();
        word.reset();
        if (k.empty()) return;
        // The delegate is told displaysGroups(false) first and then sees the plain "Categories"
        // key, so both spellings share one section.
        if (k == kCategoriesHidden)
        {
            delegate.displaysGroups(false);
            k = kCategories;
        }
        currentKey.assign(k);
        delegate.key(currentKey);
        currentCategory.clear();
        quoteOpen = false;
        if (k == kAuthor || k == kDescription || k == kUsage || k == kBank)
            section = Section::quoted;
        else if (k == kCategories)
            section = Section::categories;
        else if (k == kFavourites)
            section = Section::number;
        else
            section = Section::tagList;
        return;
    }
    if (section != Section::categories)
    {
        // An ordinary byte inside a tag.
        return;
    }
    const std::string_view n = name();
    const auto alt = alternative();
    if (!n.empty() && n != currentCategory)
    {
        currentCategory.assign(n);
        delegate.category(currentKey, currentCategory, alt);
    }
    word.reset();
}

// Runs at each comma and at the closing quote, so the last tag needs no comma. An empty word, as
// between two commas, reports nothing.
void Reader::completeTag()
{
    const std::string_view n = name();
    const auto alt = alternative();
    if (!n.empty())
    {
        const bool tagsAsCategories = delegate.categoriesAreTags();
        if (section == Section::categories && tagsAsCategories && currentCategory.empty())
        {
            currentCategory.assign(n);
            delegate.category(currentKey, currentCategory, alt);
        }
        delegate.value(currentKey, currentCategory, n, alt, headerKind);
        // With this setting a category covers a single tag, so in "Pad, Lead," each word becomes
        // its own category. Otherwise it holds until the next category or key.
        if (tagsAsCategories) currentCategory.clear();
    }
    word.reset();
}

void Reader::quote(std::size_t at)
{
    if (!quoteOpen)
    {
        quoteOpen = true;
        valueStart = at + 1;
        // A quote that ends its line opens a value that starts on the next one.
        if (section == Section::quoted && valueStart < text.size() && text[valueStart] == '\r') ++valueStart;
        if (section == Section::quoted && valueStart < text.size() && text[valueStart] == '\n') ++valueStart;
        word.reset();
        return;
    }
    if (section == Section::quoted)
    {
        // The opening quote skipped one line break and this drops one, so further blank lines stay
        // in the value. The bounds keep an empty value from getting a negative length.
        std::size_t to = at;
        // A quote that starts its line closes the value on the line before.
        if (to > valueStart && text[to - 1] == '\n') --to;
        if (to > valueStart && text[to - 1] == '\r') --to;
        delegate.value(currentKey, currentCategory, text.substr(valueStart, to - valueStart), std::nullopt,
                       headerKind);
    }
    else
        completeTag();
    quoteOpen = false;
    section = Section::key;
    word.reset();
}

void Reader::readNumber()
{
    std::int64_t n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        // Capped at each digit, so a long number cannot overflow: "99999999999" gives 2147483647.
        n = std::min<std::int64_t>(n * 10 + (text[pos] - '0'), std::numeric_limits<std::int32_t>::max());
        ++pos;
    }
    // The byte that stopped the digits goes with them.
    if (pos < text.size()) ++pos;
    delegate.favourites(static_cast<std::int32_t>(n));
    currentKey.clear();
    section = Section::key;
    word.reset();
}

} // namespace

bool parseMeta(std::string_view text, Delegate& delegate)
{
    Reader reader(text, delegate);
    return reader.run();
}

} // namespace AM_Parser
