#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_Files/NKS_Taxonomy.h"

// What the NKS code needs of a preset library's tag vocabulary: its groups in order, each
// with a name, alternative names and tags. The library's tags description provides it, so
// the NKS code never sees the library itself.
class NKS_TagVocabulary
{
public:
    virtual ~NKS_TagVocabulary() = default;
    virtual std::size_t groupCount() const = 0;
    virtual const std::string& groupName(std::size_t group) const = 0;
    virtual const std::vector<std::string>& groupAltNames(std::size_t group) const = 0;
    virtual std::size_t tagCount(std::size_t group) const = 0;
    virtual const std::string& tagName(std::size_t group, std::size_t tag) const = 0;
    virtual const std::vector<std::string>& tagAltNames(std::size_t group, std::size_t tag) const = 0;
    // 0 instrument, 1 effect.
    virtual int nksKind() const = 0;
    // 0 NKS 1.0, 1 NKS 1.5, 2 NKS 2.0.
    virtual int nksVersion() const = 0;

    // The first group named exactly so.
    std::optional<std::size_t> groupNamed(const std::string& name) const;
    // The group's tag of that name, else the first with it among its alternative names.
    std::optional<std::size_t> tagOf(std::size_t group, const std::string& name) const;
};

namespace NKS_Taxonomy
{
// Replaces a category pair by the canonical names of its group (by name, else alternative
// name) and of the group's tag. False when either does not resolve; the category may then
// already hold its canonical name.
bool resolveCategory(std::string& category, std::string& subCategory, const NKS_TagVocabulary& vocabulary);
} // namespace NKS_Taxonomy

using NKS_CategoryPair = std::pair<std::string, std::string>;

// Translations of the product's tags into NKS types and modes.
class NKS_Mapping
{
public:
    using Types = std::vector<NKS_Taxonomy::TypePair>;
    using Modes = std::vector<std::string>;
    using Names = std::vector<std::string>;
    using Pairs = std::vector<NKS_CategoryPair>;

    virtual Types mapTypes(const NKS_CategoryPair& category, const Names& features, const Names& characters,
                           const NKS_TagVocabulary& vocabulary) const = 0;
    virtual Modes mapCategoryModes(const NKS_CategoryPair& category, const Names& features, const Names& characters,
                                   const NKS_TagVocabulary& vocabulary) const = 0;
    virtual Modes mapFeatureModes(const std::string& feature, const Pairs& categories, const Names& characters,
                                  const NKS_TagVocabulary& vocabulary) const = 0;
    virtual Modes mapCharacterModes(const std::string& character, const Pairs& categories, const Names& characters,
                                    const NKS_TagVocabulary& vocabulary) const = 0;
    virtual Types getPreDefinedTypes() const = 0;
    virtual Modes getPreDefinedModes() const = 0;
    virtual void addType(int mapType, const std::string& category, const std::string& subCategory,
                         const std::string& type, const std::string& subType, const NKS_TagVocabulary& vocabulary) = 0;
    // The group is that of the features ("Features") or characters ("Character"), or none.
    virtual void addFeatureMode(const std::string& feature, const std::string& mode,
                                const NKS_TagVocabulary& vocabulary, std::optional<std::size_t> group) = 0;
    virtual void addCharacterMode(const std::string& character, const std::string& mode,
                                  const NKS_TagVocabulary& vocabulary, std::optional<std::size_t> group) = 0;
    virtual void addCategoryMode(const std::string& category, const std::string& subCategory, const std::string& mode,
                                 const NKS_TagVocabulary& vocabulary) = 0;
    virtual void addPreDefinedType(const std::string& type, const std::string& subType) = 0;
    virtual void addPreDefinedMode(const std::string& mode) = 0;
    virtual ~NKS_Mapping() = default;
};

// In-memory tables keyed by canonical names; lists keep insertion order and duplicates.
class NKS_DefaultMapping : public NKS_Mapping
{
public:
    Types mapTypes(const NKS_CategoryPair& category, const Names& features, const Names& characters,
                   const NKS_TagVocabulary& vocabulary) const override;
    Modes mapCategoryModes(const NKS_CategoryPair& category, const Names& features, const Names& characters,
                           const NKS_TagVocabulary& vocabulary) const override;
    Modes mapFeatureModes(const std::string& feature, const Pairs& categories, const Names& characters,
                          const NKS_TagVocabulary& vocabulary) const override;
    Modes mapCharacterModes(const std::string& character, const Pairs& categories, const Names& characters,
                            const NKS_TagVocabulary& vocabulary) const override;
    Types getPreDefinedTypes() const override { return preDefinedTypes; }
    Modes getPreDefinedModes() const override { return preDefinedModes; }
    void addType(int mapType, const std::string& category, const std::string& subCategory, const std::string& type,
                 const std::string& subType, const NKS_TagVocabulary& vocabulary) override;
    void addFeatureMode(const std::string& feature, const std::string& mode, const NKS_TagVocabulary& vocabulary,
                        std::optional<std::size_t> group) override;
    void addCharacterMode(const std::string& character, const std::string& mode, const NKS_TagVocabulary& vocabulary,
                          std::optional<std::size_t> group) override;
    void addCategoryMode(const std::string& category, const std::string& subCategory, const std::string& mode,
                         const NKS_TagVocabulary& vocabulary) override;
    void addPreDefinedType(const std::string& type, const std::string& subType) override
    {
        preDefinedTypes.emplace_back(type, subType);
    }
    void addPreDefinedMode(const std::string& mode) override { preDefinedModes.push_back(mode); }

private:
    std::map<NKS_CategoryPair, Types> typeMap;
    std::map<NKS_CategoryPair, Types> monoTypeMap;
    std::map<NKS_CategoryPair, Types> polyTypeMap;
    std::map<std::string, Modes> featureModeMap;
    std::map<std::string, Modes> characterModeMap;
    std::map<NKS_CategoryPair, Modes> categoryModeMap;
    Types preDefinedTypes;
    Modes preDefinedModes;
};
