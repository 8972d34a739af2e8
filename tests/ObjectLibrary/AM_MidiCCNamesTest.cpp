/*
 * Checks the controller name lists: a choice list that starts with "None", and a plain list
 * without it, both ending at controller 119.
 */
#include "ObjectLibrary/AM_MidiCCNames.h"

#include <gtest/gtest.h>

TEST(MidiCCNames, ChoiceListLabels)
{
    std::vector<AM_Name32> choices;
    getMidiCCChoiceList(choices);
    // "None" fills position 0, so a position equals its controller number. The check is fatal
    // because the loop below indexes up to 119.
    ASSERT_EQ(choices.size(), 120u);
    struct Case
    {
        int position;
        const char* label;
    } cases[] = {
        {0, "None"},          {1, "CC 1 Mod Wheel"},  {3, "CC 3"},           {9, "CC 9 "},
        {16, "CC 16 General 1"}, {19, "CC 19 General 4"}, {64, "CC 64 Sustain"}, {69, "CC 69 Hold 2"},
        {74, "CC 74 Sound 5"}, {79, "CC 79 Sound 10"}, {80, "CC 80 General 5"}, {83, "CC 83 General 8"},
        {84, "CC 84 Portamento"}, {91, "CC 91 FX1 Depth"}, {95, "CC 95 FX5 Depth"}, {96, "CC 96"},
        {119, "CC 119"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choices[c.position].view(), c.label) << "position " << c.position;
    EXPECT_EQ(midiCCChoiceListConst(), choices);
}

TEST(MidiCCNames, ListCoversOneTo119Only)
{
    const auto& names = getMidiCCNames();
    ASSERT_EQ(names.size(), 119u);
    // Without "None", index i holds controller i + 1.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].controller, static_cast<int>(i) + 1);
    std::vector<AM_Name32> labels;
    getMidiCCNameList(labels);
    EXPECT_EQ(labels.size(), 119u);
    EXPECT_EQ(labels.front().view(), "CC 1 Mod Wheel");
}
