/*
 * Checks the table of file types and the lookups built on it: from the extension of a path to a
 * key, and from a key up to its parents or down to its descendants. Many expectations use plain
 * numbers, so renumbering or reordering the types fails here. An unknown key is not handled alike
 * everywhere: isTextType answers false, while isFileTypeKindOf throws.
 */
#include "ObjectLibrary/AM_FileTypes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Keys = std::vector<std::int32_t>;

TEST(FileTypes, TableHoldsKeysOneToThirtyThree)
{
    const auto& table = fileTypeTable();
    ASSERT_EQ(table.size(), 33u);
    EXPECT_EQ(table.begin()->first, 1);
    EXPECT_EQ(table.rbegin()->first, 33);
    EXPECT_EQ(table.at(9).name, "Ostra Preset");
    EXPECT_EQ(table.at(15).name, "NKS Effekt Preset");
    EXPECT_EQ(table.at(17).extensions, (std::vector<std::string>{".mid", ".midi"}));
    Keys productBound;
    for (const auto& [key, d] : table)
        if (d.productBound) productBound.push_back(key);
    EXPECT_EQ(productBound, (Keys{3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19}));
    EXPECT_STREQ(fileTypeKeyName(9), "kKPZPreset");
    EXPECT_STREQ(fileTypeKeyName(34), "");
}

TEST(FileTypes, LookupByExtension)
{
    struct Case
    {
        const char* path;
        // Limits the search to types of this kind. Several types may share an extension:
        // "Bass.kpz" gives kModulePreset without a limit and kKPZPreset under kPatch. Case
        // matters, so "Bass.KPZ" finds nothing.
        std::optional<std::int32_t> restrictTo;
        std::optional<std::int32_t> key;
    } cases[] = {
        {"a/b/Bass.kpz", std::nullopt, kModulePreset},
        {"Bass.kpz", kPatch, kKPZPreset},
        {"Bass.KPZ", std::nullopt, std::nullopt},
        {"Bass", std::nullopt, std::nullopt},
        {"set.zip", std::nullopt, kFolderPacked},
        {"set.zip", kZIPArchive, kFolderPacked},
        {"notes.txt", std::nullopt, kText},
        {"notes.text", std::nullopt, kText},
        {"song.midi", std::nullopt, kMidiFile},
        {"x.nksfx", kPreset, kNKSEffectPreset},
        {"x.fxp", kModulePreset, std::nullopt},
        {"my.ostra-fav", kText, kFavourites},
        {"shape.svg", kJSON, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileTypeForPath(c.path, c.restrictTo), c.key) << c.path;
    // Types without extensions are never found by extension.
    for (std::int32_t key : {1, 2, 5, 6, 7, 13, 27, 28, 29, 30, 31, 32, 33})
        EXPECT_TRUE(fileTypeTable().at(key).extensions.empty()) << key;
}

TEST(FileTypes, KindOfFollowsTheParentChain)
{
    EXPECT_TRUE(isFileTypeKindOf(kNativePatch, kPatch));
    EXPECT_TRUE(isFileTypeKindOf(kNativePatch, kPreset));
    EXPECT_TRUE(isFileTypeKindOf(kFavourites, kJSON));
    EXPECT_TRUE(isFileTypeKindOf(kFavourites, kText));
    EXPECT_TRUE(isFileTypeKindOf(kSVG_Image, kText));
    EXPECT_TRUE(isFileTypeKindOf(kPNG_Image, kPNG_Image));
    EXPECT_FALSE(isFileTypeKindOf(kPNG_Image, kText));
    EXPECT_FALSE(isFileTypeKindOf(kWav_Audio, kFile));
    // A type in the table counts as its own kind, as kPNG_Image does above, but kNone does not.
    EXPECT_FALSE(isFileTypeKindOf(kNone, kNone));
    EXPECT_TRUE(isTextType(kTune));
    EXPECT_FALSE(isTextType(kPNG_Image));
    EXPECT_FALSE(isTextType(99));
    EXPECT_THROW(isFileTypeKindOf(99, kText), std::out_of_range);
}

TEST(FileTypes, Descendants)
{
    // The order is part of the result and does not follow the numbers: 8 stands before 7. With
    // false, the list loses 6, 7 and 13 and keeps the rest in the same order.
    EXPECT_EQ(fileTypeDescendants(kPreset, true), (Keys{6, 8, 7, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(fileTypeDescendants(kPreset, false), (Keys{8, 9, 10, 11, 12, 14, 15}));
    EXPECT_EQ(fileTypeDescendants(kText, false), (Keys{16, 20, 28, 29, 30, 31, 32, 33, 18, 21}));
    EXPECT_EQ(fileTypeDescendants(kZIPArchive, true), (Keys{3}));
    EXPECT_EQ(fileTypeDescendants(kPatch, false), (Keys{9, 10, 11, 12, 14, 15}));
    // A type is not its own descendant, so one without children gives an empty list.
    EXPECT_TRUE(fileTypeDescendants(kWav_Audio, true).empty());
    EXPECT_TRUE(fileTypeDescendants(kNone, true).empty());
}
