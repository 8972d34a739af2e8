/*
 * Passes what the preset library's parser finds in a meta block on to the discovery delegate.
 * parse wraps that delegate in a local adapter and runs the parser, which calls back into value
 * and favourites; value converts the text to UTF-8 and then picks the kind of entry by key.
 */
#include "AM_CLAP_PresetMetaAdapter.h"

#include <cstring>
#include <exception>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace AM_CLAP_PresetMetaAdapter
{
namespace
{
constexpr std::int32_t kUtf8CodePage = 65001;

bool quotedKey(std::string_view key)
{
    return key == AM_Parser::kAuthor || key == AM_Parser::kDescription || key == AM_Parser::kUsage ||
           key == AM_Parser::kBank;
}

bool metaTagKey(std::string_view key)
{
    return key == AM_Parser::kCategories || key == "Character" || key == "Features";
}
} // namespace

void Delegate::favourites(std::int32_t count)
{
    target.favourite(count);
}

// Conversion comes before unescaping, and the placeholders are compared with the unescaped text.
// For a key outside both groups only the text is passed on, without key or category.
void Delegate::value(std::string_view key, std::string_view category, std::string_view text,
                     std::optional<std::string_view>, std::int32_t headerKind)
{
    // The header kind is the code page selector of AM_STD::toUtf8 (2: Windows-1252).
    const std::string utf8 = AM_STD::toUtf8(text, headerKind);
    if (quotedKey(key))
    {
        const std::string unescaped = AM_STD::unescapeString(utf8);
        // The preset writer's placeholders for a missing author or bank stand for no name.
        if ((key == AM_Parser::kAuthor && unescaped == AM_Parser::kNoAuthor) ||
            (key == AM_Parser::kBank && unescaped == AM_Parser::kNoBank))
            return;
        target.metaEntry(std::string(key), std::string(category), unescaped, kUtf8CodePage);
    }
    else if (metaTagKey(key))
        target.metaEntry(std::string(key), std::string(category), utf8, kUtf8CodePage);
    else
        target.tag(utf8);
}

// An exception leaving a noexcept function would terminate the host's process, hence the catch-all
// after the standard one.
void parse(const char* bytes, std::size_t length, AM_CLAP_PresetParser::Delegate& delegate) noexcept
{
    try
    {
        Delegate adapter(delegate);
        // The view ends at the first zero byte or at length, whichever comes first; null bytes
        // give an empty view.
        AM_Parser::parseMeta(std::string_view(bytes, bytes ? strnlen(bytes, length) : 0), adapter);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(preset discovery): the meta block could not be read: %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(preset discovery): the meta block could not be read");
    }
}
} // namespace AM_CLAP_PresetMetaAdapter
