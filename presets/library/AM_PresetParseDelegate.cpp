/*
 * Turns the parser's events for one preset into its texts and tag IDs. The calls build on each
 * other: key decides what the following values mean and resolves the tag group, category narrows
 * that to a sub-group, and value stores a text or hands a tag to addTag. Tags that resolve to no
 * ID go to the shared tally, whereas a favourites number or a category of another group throws out
 * of the parse.
 */
#include "presets/library/AM_PresetParseDelegate.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <utf8.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/tags/AM_TagsRows.h"

namespace AM_Presets
{

std::string PresetParseDelegate::metaText(std::string_view text, std::int32_t headerKind)
{
    std::string converted = AM_STD::unescapeString(AM_STD::toUtf8(text, headerKind));
    // Checked last, so that it covers whatever the conversion and the unescaping produced.
    if (utf8::is_valid(converted.begin(), converted.end())) return converted;
    if (!invalidTextLogged)
        AM_STD::logFormatted("WARNING: meta data of '{}' is not valid UTF-8; the invalid bytes were replaced.",
                             target.fileName);
    invalidTextLogged = true;
    std::string clean;
    utf8::replace_invalid(converted.begin(), converted.end(), std::back_inserter(clean));
    return clean;
}

bool PresetParseDelegate::malformed(std::string_view what)
{
    target.fault = what;
    return false;
}

// Reached when the parser has read the number, not at the key itself. The exception leaves
// parseMeta before end is called.
void PresetParseDelegate::favourites(std::int32_t)
{
    throw std::runtime_error("favourties can't be defined in presets");
}

void PresetParseDelegate::key(std::string_view name)
{
    // Cleared for every key, so that tags cannot land in the group of the key before.
    groupID.reset();
    subGroupID.reset();
    if (name == AM_Parser::kAuthor)
        keyKind = kAuthorKey;
    else if (name == AM_Parser::kUsage)
        keyKind = kUsageKey;
    else if (name == AM_Parser::kDescription)
        keyKind = kDescriptionKey;
    else if (name == AM_Parser::kBank)
        keyKind = kBankKey;
    else
    {
        keyKind = kTagKey;
        const std::string group(name);
        groupID = AM_Tags::findTagGroupID(connection, &description, group, std::nullopt);
        if (!groupID) AM_STD::logPrintf("error: tag-category %s not in definition file!\n", group.c_str());
    }
}

void PresetParseDelegate::category(std::string_view key, std::string_view name, std::optional<std::string_view>)
{
    const std::string keyText(key), nameText(name);
    const auto top = AM_Tags::findTagGroupID(connection, &description, keyText, std::nullopt);
    if (!top)
        AM_STD::logPrintf("error: tag list has not tag-category with name %s requested by %s\n", keyText.c_str(),
                          nameText.c_str());
    else if (top != groupID)
        throw std::runtime_error("error: tag list category set to different category");
    // Without a group the key's tags are ignored, so no sub-group either.
    subGroupID.reset();
    // A name that resolves to no sub-group leaves this empty, and addTag then searches the key's
    // own group.
    if (groupID) subGroupID = AM_Tags::findTagGroupID(connection, &description, nameText, groupID);
}

void PresetParseDelegate::value(std::string_view key, std::string_view category, std::string_view text,
                                std::optional<std::string_view>, std::int32_t headerKind)
{
    switch (keyKind)
    {
    case kAuthorKey:
        target.author = metaText(text, headerKind);
        // The placeholder stands for no author, so the record holds an empty text instead.
        if (target.author == AM_Parser::kNoAuthor)
        {
            AM_STD::logPrintf("[unknown] author name found.");
            target.author.clear();
        }
        break;
    case kUsageKey:
        target.usage = metaText(text, headerKind);
        break;
    case kDescriptionKey:
        target.description = metaText(text, headerKind);
        break;
    case kBankKey:
        target.bank = metaText(text, headerKind);
        if (target.bank == AM_Parser::kNoBank)
        {
            AM_STD::logPrintf("[no bank] bank name found.");
            target.bank.clear();
        }
        break;
    case kTagKey:
        addTag(key, category, text);
        break;
    // The parser reports a key before any value, so only a different order of calls gets here.
    case kNone:
        throw std::runtime_error("no tag type set");
    }
}

void PresetParseDelegate::addTag(std::string_view key, std::string_view category, std::string_view text)
{
    const std::optional<std::int64_t> group = subGroupID ? subGroupID : groupID;
    // The key has no group in the definitions, which was logged there; its tags are skipped
    // without entering the tally.
    if (!group) return;
    const std::string name(text);
    std::optional<std::int64_t> id = AM_Tags::findTagID(connection, name, *group);
    if (!id)
        for (const auto& g : description.groups)
            if (g->id == *group)
            {
                for (const auto& t : g->tags)
                    if (t.name == name)
                    {
                        id = t.id;
                        break;
                    }
                break;
            }
    // Gives "Categories:Bass:Sub", or "Categories:Sub" without a category, for the tally and the
    // log only; the lookups above use the bare name.
    std::string qualified(key);
    qualified += ':';
    if (!category.empty())
    {
        qualified += category;
        qualified += ':';
    }
    qualified += name;
    if (!id)
    {
        dropped.add(qualified);
        return;
    }
    // Keeps each ID once, in order of first appearance, so a repeated tag is logged but not added
    // again.
    if (std::find(target.tags.begin(), target.tags.end(), *id) == target.tags.end())
        target.tags.push_back(*id);
    else
        AM_STD::logFormatted("Tag '{}' found twice in meta data of '{}/{}'. Will merge tags in database.", qualified,
                             target.storedFolder, target.fileName);
}

} // namespace AM_Presets
