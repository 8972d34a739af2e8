// The generic EQ view's port names and kinds, and when a changed description is applied
// again.

#include "AM_View/Controls/eq/AM_GenericEQ_Ports.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

// Samples the edges of the port groups, where an offset error would show. Band groups hold eight
// ports, so Q starts at 16 and its band 8 is 16 + 7 = 23. An "M" port lies 25 above its plain one:
// 15 becomes 40 and 24 becomes 49. Ports just outside the range, -1 and 79, give an empty name and
// kind -1.
TEST(GenericEQPorts, NamesAndKindsOfEveryPortGroup)
{
    const struct
    {
        std::int32_t port;
        const char* name;
        std::int32_t kind;
    } cases[] = {
        {0, "Freq band1", 1},
        {7, "Freq band8", 1},
        {8, "Gain band1", 1},
        {23, "Q band8", 1},
        {24, "Output Gain", 1},
        {25, "Freq band1 M", 3},
        {40, "Gain band8 M", 3},
        {48, "Q band8 M", 3},
        {49, "Output Gain M", 3},
        {50, "EQ Mode", 0},
        {51, "EQ Actions", 0},
        {52, "EQ Description", 0xC04},
        {53, "EQ Description Changed", 0},
        {54, "Filter Type band1", 0},
        {61, "Filter Type band8", 0},
        {62, "Selected Band", 0},
        {63, "Pan band1", 1},
        {70, "Pan band8", 1},
        {71, "StereoFreqShift band1", 1},
        {78, "StereoFreqShift band8", 1},
        {79, "", -1},
        {-1, "", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(GenericEQPorts::name(c.port), c.name);
        EXPECT_EQ(GenericEQPorts::acceptedKind(c.port), c.kind);
    }
}

// The calls build on each other, because update compares with the value stored by the call before.
TEST(GenericEQPorts, ADescriptionIsAppliedAgainOnlyWhenTheCounterChangesLater)
{
    TestLogCapture log;
    GenericEQPorts::DescriptionCounter counter;
    EXPECT_FALSE(counter.update(0, true)) << "the first value is only stored";
    EXPECT_EQ(counter.value(), 0);
    EXPECT_FALSE(counter.update(0.7f, true)) << "truncated to 0: no change";
    EXPECT_EQ(log.countEqual("EqDescription changed, reinitializing!"), 0);
    EXPECT_TRUE(counter.update(1, true));
    EXPECT_EQ(log.countEqual("EqDescription changed, reinitializing!"), 1);
    EXPECT_EQ(counter.value(), 1);
    // 5 is limited to 1, which is already stored, so it is no change.
    EXPECT_FALSE(counter.update(5, true)) << "limited to 1";
    // -3 is limited to 0, which does differ from the stored 1. Without a description it returns
    // false and logs nothing, but the new value is kept.
    EXPECT_FALSE(counter.update(-3, false)) << "no description held: stored only";
    EXPECT_EQ(counter.value(), 0);
    EXPECT_EQ(log.countEqual("EqDescription changed, reinitializing!"), 1);
}
