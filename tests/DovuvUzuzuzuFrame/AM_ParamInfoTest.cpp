/*
 * Checks the parameter record as a plain data structure: what init and setNames write into it, how
 * unit codes map to names and suffixes, which values the step bitmap permits, and how the kind and
 * flag words are packed. Tests of the writing functions start from a record filled with a nonzero
 * pattern, so a field that was left out shows up. Alerts are counted through a log capture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// With 0xA5 in the bytes, a field expected to be 0 or empty cannot pass just because the memory
// happened to be clear.
AM_ParamInfo dirtyRecord()
{
    AM_ParamInfo r;
    std::memset(&r, 0xA5, sizeof r);
    return r;
}
} // namespace

TEST(AM_ParamInfo, InitWritesTheDefinitionDefaults)
{
    AM_ParamInfo r = dirtyRecord();
    AM_ParamInfo::init(r, "Cut", "Cutoff", kParamKind_Float, 20.0f, 20000.0f, 1000.0f, kUnit_Hertz);
    EXPECT_EQ(r.ParamID, 0);
    EXPECT_STREQ(r.shortName, "Cut");
    // The rest of the field has to be cleared too, and not just ended by one zero.
    for (std::size_t i = 3; i < sizeof r.shortName; ++i)
        ASSERT_EQ(r.shortName[i], 0) << i;
    EXPECT_STREQ(r.longName, "Cutoff");
    EXPECT_EQ(r.companionShortName[0], 0);
    EXPECT_EQ(r.unitType, kUnit_Hertz);
    EXPECT_STREQ(r.unitText, "Hz");
    EXPECT_EQ(r.numDisplayVariants, 0);
    EXPECT_EQ(r.kind, static_cast<std::uint32_t>(kParamKind_Float));
    EXPECT_EQ(r.minValue, 20.0f);
    EXPECT_EQ(r.maxValue, 20000.0f);
    EXPECT_EQ(r.defaultValue, 1000.0f);
    EXPECT_EQ(r.curvation, 0.5f);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.ownerIndex, -1);
    EXPECT_EQ(r.localIndex, 0);
    EXPECT_EQ(r.hostIndex, 0);
    EXPECT_EQ(r.automationSlot, 0);
    EXPECT_EQ(r.flags2, 0u);
    // All bits set permits 0 to 127, and the bitmap starts out not in force.
    for (std::uint32_t w : r.stepMask)
        EXPECT_EQ(w, 0xFFFFFFFFu);
    EXPECT_EQ(r.stepMaskActive, 0);
    EXPECT_EQ(r.hasAlias, 0);
    EXPECT_EQ(r.storageKind, 0);
    EXPECT_EQ(r.storageOffset, 0);
    EXPECT_EQ(r.valueNames, nullptr);
}

// The limits differ for the two names. A short name of 8 letters is kept whole but already
// reported, and the ninth letter is cut; 7 is the longest that passes quietly. A long name keeps
// 59 characters, and from 60 on it is cut and reported.
TEST(AM_ParamInfo, NamesAreCutAndReported)
{
    struct Case
    {
        std::string shortIn;
        std::string longIn;
        std::string shortOut;
        std::string longOut;
        bool shortAlert;
        bool longAlert;
    };
    const std::string long59(59, 'L');
    const std::string long60(60, 'M');
    const std::string long80(80, 'N');
    const Case cases[] = {
        {"Seven77", long59, "Seven77", long59, false, false},
        {"Eight888", "x", "Eight888", "x", true, false},
        {"NineNine9", "x", "NineNine", "x", true, false},
        {"a", long60, "a", long60.substr(0, 59), false, true},
        {"a", long80, "a", long80.substr(0, 59), false, true},
    };
    for (const Case& c : cases)
    {
        AM_FrameLogCapture log;
        AM_ParamInfo r = dirtyRecord();
        // Filled beforehand to show that setNames leaves the companion's name alone.
        std::strcpy(r.companionShortName, "Comp");
        AM_ParamInfo::setNames(r, c.shortIn.c_str(), c.longIn.c_str());
        EXPECT_EQ(std::string(r.shortName), c.shortOut);
        // Only the first 8 bytes of the short-name area are ever written.
        for (std::size_t i = 8; i < sizeof r.shortName; ++i)
            ASSERT_EQ(r.shortName[i], 0);
        // The long name ends inside its field even when the text behind it is not empty.
        ASSERT_NE(std::memchr(r.longName, 0, sizeof r.longName), nullptr);
        EXPECT_EQ(std::string(r.longName), c.longOut);
        EXPECT_STREQ(r.companionShortName, "Comp");
        EXPECT_EQ(log.count("Error! short name is too long!"), c.shortAlert ? 1 : 0) << c.shortIn;
        EXPECT_EQ(log.count("Error! long name is too long!"), c.longAlert ? 1 : 0) << c.longIn.size();
    }
}

TEST(AM_ParamInfo, UnitTables)
{
    struct Case
    {
        std::int32_t code;
        const char* name;
        const char* suffix;
    };
    const Case cases[] = {
        {0, "Generic", ""},
        {1, "Ratio", ":1"},
        {2, "Mix", ""},
        {3, "", ""},
        {4, "Percent", "%"},
        {5, "Hertz", "Hz"},
        {6, "Milliseconds", "ms"},
        {7, "Decibel", "dB"},
        {8, "InchPerSecond", ""},
        {9, "", ""},
        {10, "Balace", ""},
        {11, "Cent", "ct"},
        {12, "Custom", ""},
        {13, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(getUnitName(c.code), c.name) << c.code;
        EXPECT_STREQ(getUnitSuffix(c.code), c.suffix) << c.code;
        AM_ParamInfo r = dirtyRecord();
        setParamUnitType(r, c.code);
        // The code is stored even when the table has no entry for it, as with 13 or -1; the suffix
        // is then empty.
        EXPECT_EQ(r.unitType, c.code);
        EXPECT_STREQ(r.unitText, c.suffix);
        // Codes without a name are left out, because an empty name is not found in the reverse
        // lookup.
        if (c.name[0])
        {
            EXPECT_EQ(getUnitType(c.name), c.code);
        }
    }
    EXPECT_EQ(getUnitType("Balance"), std::nullopt);
    // The lookup compares letters exactly, including case.
    EXPECT_EQ(getUnitType("hertz"), std::nullopt);
    EXPECT_EQ(getUnitType(""), std::nullopt);
}

TEST(AM_ParamInfo, MappedValues)
{
    AM_FrameLogCapture log;
    AM_ParamInfo r;
    AM_ParamInfo::init(r, "Src", "Source", kParamKind_Int, 0, 127, 0, kUnit_Custom);
    for (int v = 0; v < 128; ++v)
        ASSERT_TRUE(AM_ParamInfo::isMappedValue(r, v)) << v;
    // Without the bitmap in force even index 128 is allowed.
    EXPECT_TRUE(AM_ParamInfo::isMappedValue(r, 128));

    // Each word holds 32 values: bits 1 and 3 of word 0 permit 1 and 3, bit 0 of word 1 permits
    // 32, and the top bit of word 3 permits 3 * 32 + 31 = 127.
    r.stepMask[0] = 0b1010;
    r.stepMask[1] = 0x1;
    r.stepMask[3] = 0x80000000u;
    // Either of two switches puts the bitmap in force, the record's own byte or the kParam2_Mapped
    // flag. Each round sets one and clears the other.
    for (auto force : {0, 1})
    {
        r.stepMaskActive = static_cast<std::uint8_t>(force);
        r.flags2 = force ? 0u : static_cast<std::uint32_t>(kParam2_Mapped);
        EXPECT_FALSE(AM_ParamInfo::isMappedValue(r, 0));
        EXPECT_TRUE(AM_ParamInfo::isMappedValue(r, 1));
        EXPECT_TRUE(AM_ParamInfo::isMappedValue(r, 3));
        EXPECT_TRUE(AM_ParamInfo::isMappedValue(r, 32));
        EXPECT_FALSE(AM_ParamInfo::isMappedValue(r, 33));
        EXPECT_TRUE(AM_ParamInfo::isMappedValue(r, 127));
        // Hides the outer capture, so the count below covers this round alone.
        AM_FrameLogCapture log;
        // 128 lies past the four words, so it is refused and reported once the bitmap is in force.
        EXPECT_FALSE(AM_ParamInfo::isMappedValue(r, 128));
        EXPECT_EQ(log.count("ALERT! Param Source queried for mapped value at index 128"), 1);
    }
}

TEST(AM_ParamInfo, KindWordOfComplexParameters)
{
    AM_ParamInfo text;
    AM_ParamInfo::init(text, "Name", "Preset Name", kParamKind_Text, 0, 64, 0, kUnit_Generic);
    // The low byte holds the storage kind 4 and the next byte the complex kind 6: 6 * 256 + 4 =
    // 0x604.
    EXPECT_EQ(text.kind, 0x604u);
    EXPECT_EQ(text.kindLow(), 4u);
    EXPECT_EQ(text.complexKind(), 6u);
    std::uint8_t bytes[4];
    // Reads the word at its fixed offset of 176 bytes, which pins the record's layout. The
    // expected order, low byte first, is that of a little-endian machine.
    std::memcpy(bytes, reinterpret_cast<const std::uint8_t*>(&text) + 176, 4);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 6);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(static_cast<std::uint32_t>(kParamKind_DataBlock), 260u);

    AM_ParamInfo sel;
    AM_ParamInfo::init(sel, "Src", "Source", kParamKind_Int, 0, 10, 0, kUnit_Custom);
    // The group number shares the word with single flags. 14 shows up as 0x0E0000 under the mask,
    // so the flags beside it must lie outside the mask.
    sel.flags = kParam_ModSourceSelector | (14u << kParam_SourceGroupShift) | kParam_SelectorDefault;
    EXPECT_EQ(sel.sourceGroup(), 14u);
    EXPECT_EQ(sel.flags & kParam_SourceGroupMask, 0x0E0000u);
}
