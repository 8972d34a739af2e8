/*
 * Translates a preset library's tags into NKS types and modes through tables keyed by canonical
 * names. The add methods and the map methods first resolve their names against the tag vocabulary,
 * so an entry added under an alternative name is found under the main name and the other way
 * round. Names that do not resolve are not errors: adding then does nothing and mapping gives an
 * empty list. Resolution goes from group to tag, with exact, case-sensitive comparison throughout.
 */
#include "AM_Files/NKS_Mapping.h"

#include <algorithm>

std::optional<std::size_t> NKS_TagVocabulary::groupNamed(const std::string& name) const
{
    for (std::size_t g = 0; g < groupCount(); ++g)
        if (groupName(g) == name) return g;
    return std::nullopt;
}

std::optional<std::size_t> NKS_TagVocabulary::tagOf(std::size_t group, const std::string& name) const
{
    const std::size_t n = tagCount(group);
    for (std::size_t t = 0; t < n; ++t)
        if (tagName(group, t) == name) return t;
    // A second pass, so that a main name beats an alternative name even of an earlier tag. If tag
    // 0 is "Pad" with the alternative "Lead" and tag 1 is "Lead", then "Lead" gives 1.
    for (std::size_t t = 0; t < n; ++t)
    {
        const auto& alt = tagAltNames(group, t);
        if (std::find(alt.begin(), alt.end(), name) != alt.end()) return t;
    }
    return std::nullopt;
}

namespace NKS_Taxonomy
{
bool resolveCategory(std::string& category, std::string& subCategory, const NKS_TagVocabulary& vocabulary)
{
    std::optional<std::size_t> group = vocabulary.groupNamed(category);
    // Alternative names count only when no group has the category as its main name. The test of
    // group in the condition ends the loop at the first match.
    for (std::size_t g = 0; !group && g < vocabulary.groupCount(); ++g)
    {
        const auto& alt = vocabulary.groupAltNames(g);
        if (std::find(alt.begin(), alt.end(), category) != alt.end()) group = g;
    }
    if (!group) return false;
    // Written before the tag is looked up, which is why a failed call can leave the category
    // changed and the subcategory as it was.
    category = vocabulary.groupName(*group);
    const auto tag = vocabulary.tagOf(*group, subCategory);
    if (!tag) return false;
    subCategory = vocabulary.tagName(*group, *tag);
    return true;
}
} // namespace NKS_Taxonomy

namespace
{
// Works on a copy, so the caller's pair is untouched and a half-resolved pair never gets out.
std::optional<NKS_CategoryPair> resolved(const NKS_CategoryPair& pair, const NKS_TagVocabulary& vocabulary)
{
    NKS_CategoryPair copy = pair;
    if (!NKS_Taxonomy::resolveCategory(copy.first, copy.second, vocabulary)) return std::nullopt;
    return copy;
}

// The canonical name of a tag of the group named exactly groupName.
std::optional<std::string> canonicalTag(const NKS_TagVocabulary& vocabulary, const std::string& groupName,
                                        const std::string& name)
{
    // The group must carry this main name, as its alternative names are not tried here; the tag
    // may match by either kind of name.
    const auto group = vocabulary.groupNamed(groupName);
    if (!group) return std::nullopt;
    const auto tag = vocabulary.tagOf(*group, name);
    if (!tag) return std::nullopt;
    return vocabulary.tagName(*group, *tag);
}

// A missing key gives an empty value. Using find instead of operator[] allows a const map and adds
// no empty entries on lookup.
template <class Map>
typename Map::mapped_type found(const Map& map, const typename Map::key_type& key)
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

void addTagMode(std::map<std::string, NKS_Mapping::Modes>& map, const std::string& name, const std::string& mode,
                const NKS_TagVocabulary& vocabulary, std::optional<std::size_t> group)
{
    if (!group) return;
    const auto tag = vocabulary.tagOf(*group, name);
    if (!tag) return;
    // Stored under the canonical name, the key that the lookups use. operator[] creates the list
    // on first use, and later modes join its end.
    map[vocabulary.tagName(*group, *tag)].push_back(mode);
}
} // namespace

// Joins two lists: the types that hold for the category in general, then those for its mono or
// poly variant. With one plain entry and two poly entries, a preset without the Mono feature gets
// three types, the plain one first.
NKS_Mapping::Types NKS_DefaultMapping::mapTypes(const NKS_CategoryPair& category, const Names& features,
                                                const Names&, const NKS_TagVocabulary& vocabulary) const
{
    Types result;
    const auto pair = resolved(category, vocabulary);
    if (!pair) return result;
    const Types plain = found(typeMap, *pair);
    result.insert(result.end(), plain.begin(), plain.end());
    const auto mono = canonicalTag(vocabulary, "Features", "Mono");
    // The features are compared as given with the canonical name of the Mono tag. Without such a
    // tag in the vocabulary, each preset counts as poly.
    const bool isMono = mono && std::find(features.begin(), features.end(), *mono) != features.end();
    const Types voiced = found(isMono ? monoTypeMap : polyTypeMap, *pair);
    result.insert(result.end(), voiced.begin(), voiced.end());
    return result;
}

NKS_Mapping::Modes NKS_DefaultMapping::mapCategoryModes(const NKS_CategoryPair& category, const Names&, const Names&,
                                                        const NKS_TagVocabulary& vocabulary) const
{
    // Only the category decides here; features and characters are part of the interface but have
    // no influence on the result.
    const auto pair = resolved(category, vocabulary);
    return pair ? found(categoryModeMap, *pair) : Modes{};
}

NKS_Mapping::Modes NKS_DefaultMapping::mapFeatureModes(const std::string& feature, const Pairs&, const Names&,
                                                       const NKS_TagVocabulary& vocabulary) const
{
    const auto name = canonicalTag(vocabulary, "Features", feature);
    return name ? found(featureModeMap, *name) : Modes{};
}

NKS_Mapping::Modes NKS_DefaultMapping::mapCharacterModes(const std::string& character, const Pairs&, const Names&,
                                                         const NKS_TagVocabulary& vocabulary) const
{
    const auto name = canonicalTag(vocabulary, "Character", character);
    return name ? found(characterModeMap, *name) : Modes{};
}

void NKS_DefaultMapping::addType(int mapType, const std::string& category, const std::string& subCategory,
                                 const std::string& type, const std::string& subType,
                                 const NKS_TagVocabulary& vocabulary)
{
    const auto pair = resolved({category, subCategory}, vocabulary);
    if (!pair) return;
    // 0 selects the table used for every preset of the category, 1 the mono table and 2 the poly
    // table. Any other value leaves map null, and the entry is dropped without an error.
    std::map<NKS_CategoryPair, Types>* map = mapType == 0   ? &typeMap
                                             : mapType == 1 ? &monoTypeMap
                                             : mapType == 2 ? &polyTypeMap
                                                            : nullptr;
    if (map) (*map)[*pair].emplace_back(type, subType);
}

// The caller supplies the group, normally found once for many calls; with no group nothing is
// added. An index must come from the same vocabulary, since it is used without a range check here.
void NKS_DefaultMapping::addFeatureMode(const std::string& feature, const std::string& mode,
                                        const NKS_TagVocabulary& vocabulary, std::optional<std::size_t> group)
{
    addTagMode(featureModeMap, feature, mode, vocabulary, group);
}

void NKS_DefaultMapping::addCharacterMode(const std::string& character, const std::string& mode,
                                          const NKS_TagVocabulary& vocabulary, std::optional<std::size_t> group)
{
    addTagMode(characterModeMap, character, mode, vocabulary, group);
}

void NKS_DefaultMapping::addCategoryMode(const std::string& category, const std::string& subCategory,
                                         const std::string& mode, const NKS_TagVocabulary& vocabulary)
{
    const auto pair = resolved({category, subCategory}, vocabulary);
    // The key is the resolved pair, not the arguments, so categories given under different
    // alternative names share one list.
    if (pair) categoryModeMap[*pair].push_back(mode);
}
