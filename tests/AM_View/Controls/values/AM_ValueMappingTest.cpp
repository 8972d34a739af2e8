#include "AM_View/Controls/values/AM_ValueMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "support/DetentMapping.h"
#include "support/LogCapture.h"

TEST(ValueMapping, DetentTextsParseToSortedPositions)
{
    struct Case
    {
        const char* text;
        std::vector<float> positions;
    } cases[] = {
        {"50", {50.0f}}, {"25;x;75", {25.0f, 75.0f}}, {"75;25", {25.0f, 75.0f}},
        {"", {}},        {"1;1", {1.0f, 1.0f}},       {"-2.5e1;;3", {-25.0f, 3.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mappingWithDetents(c.text).detentPositions, c.positions) << c.text;
}

TEST(ValueMapping, AnUnchangedTextIsNotParsedAgainAndALongOneKeeps127Bytes)
{
    AM_ValueMapping m = mappingWithDetents("50");
    m.detentPositions.push_back(99.0f); // would vanish with a fresh parse
    m.parseDetents();
    EXPECT_EQ(m.detentPositions.size(), 2u);

    std::fill(std::begin(m.detents), std::end(m.detents), '7'); // no terminator at all
    m.parseDetents();
    EXPECT_EQ(m.detentPositions.size(), 1u);
    EXPECT_EQ(std::strlen(m.parsedDetents), 127u);
}

TEST(ValueMapping, DetentSpaceWidensEachDetentIntoAPlateau)
{
    const AM_ValueMapping m = mappingWithDetents("50");
    EXPECT_FLOAT_EQ(m.applyDetents(50.0f, 0.0f, 100.0f, -1), 50.0f);
    EXPECT_FLOAT_EQ(m.applyDetents(50.0f, 0.0f, 100.0f, 0), 50.75f);
    EXPECT_FLOAT_EQ(m.applyDetents(50.0f, 0.0f, 100.0f, 1), 51.5f);
    EXPECT_FLOAT_EQ(m.applyDetents(100.0f, 0.0f, 100.0f, 0), 101.5f);
    struct Case
    {
        float x, value;
    } cases[] = {{10.0f, 10.0f}, {50.0f, 50.0f}, {51.5f, 50.0f}, {60.0f, 58.5f}, {101.5f, 100.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m.snapToDetent(c.x, 0.0f, 100.0f), c.value) << c.x;
    EXPECT_FLOAT_EQ(m.removeDetentSpace(50.5f, 0.0f, 100.0f), 50.0f) << "0..100 spread over 0..101.5";
}

TEST(ValueMapping, DisabledDetentsOrAnEmptyRangeLeaveValuesAlone)
{
    AM_ValueMapping m = mappingWithDetents("50");
    EXPECT_FLOAT_EQ(m.mapDrag(3.0f, 10.0f, 5.0f, 5.0f), 13.0f);
    m.detentsEnabled = false;
    EXPECT_FLOAT_EQ(m.mapDrag(1.0f, 49.5f, 0.0f, 100.0f), 50.5f);
    EXPECT_FLOAT_EQ(m.snapToDetent(51.0f, 0.0f, 100.0f), 51.0f);
    EXPECT_FLOAT_EQ(m.removeDetentSpace(51.0f, 0.0f, 100.0f), 51.0f);
}

TEST(ValueMapping, WheelStepsHoldOnADetentUntilThePlateauIsCrossed)
{
    AM_ValueMapping m = mappingWithDetents("50");
    m.detentWidth = 2.0f; // a plateau of 2 for a range of 100
    std::vector<float> seen;
    float v = 48.0f;
    for (int i = 0; i < 5; ++i)
        seen.push_back(v = m.mapDrag(1.0f, v, 0.0f, 100.0f));
    EXPECT_EQ(seen, (std::vector<float>{49.0f, 50.0f, 50.0f, 50.0f, 51.0f}));
}

TEST(ValueMapping, QuantizeKeepsDetentsAndStepsFromItsBase)
{
    const AM_ValueMapping m = mappingWithDetents("50");
    EXPECT_FLOAT_EQ(m.quantize(3.3f, 0.0f, 0.0f), 3.3f);
    EXPECT_FLOAT_EQ(m.quantize(50.0f, 0.3f, 1.0f), 50.0f);
    EXPECT_FLOAT_EQ(m.quantize(3.8f, 0.25f, 1.0f), 4.25f);
    EXPECT_FLOAT_EQ(m.quantize(-2.5f, 0.0f, 1.0f), -3.0f) << "halves away from zero";
}

TEST(ValueMapping, CycleSpotsStepUpwardAndWrap)
{
    const AM_ValueMapping m = mappingWithDetents("25;75");
    struct Case
    {
        float from, to;
    } cases[] = {{0.0f, 25.0f}, {25.0f, 50.0f}, {50.0f, 75.0f}, {75.0f, 100.0f}, {100.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m.nextCycleSpot(c.from, 0.0f, 100.0f, 50.0f), c.to) << c.from;
}

TEST(ValueMapping, InspectorRecordsAreAppendedOnlyWhereThreeFit)
{
    TestLogCapture log;
    AM_ValueMapping m;
    std::vector<AM_View_Property> records(AM_ValueMapping::kMaxDescriptors);
    EXPECT_EQ(m.addProperties(nullptr, records.data(), 98), 98);
    EXPECT_EQ(TestLogCapture::countContaining(
                  "ERROR: Property list overflow for control '[unknown]' (type '[unknown]'): 98 + 3 > 100"),
              1);
    EXPECT_EQ(m.addProperties(nullptr, records.data(), 97), 100);
    EXPECT_STREQ(records[97].name, "detentWidth");
    EXPECT_EQ(records[98].value, m.detents);
    EXPECT_STREQ(records[99].name, "cycleSpots");
    EXPECT_EQ(records[99].kind, AM_View_Property::kYesNo);
}
