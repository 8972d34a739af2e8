// The controller pages the VST3 adapter reads from the engine's layout.

#include <gtest/gtest.h>

#include "AM_VST3/AM_VST3_ControllerPages.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// Declared before the engine: the process-wide records go after it.
struct RecordsReset
{
    ~RecordsReset() { AM_InstanceRecs::resetForTesting(); }
};

// An engine that lays three pages out, the first with an empty slot.
struct LayoutEngine : SarvoPro_AudioMan
{
    LayoutEngine() : SarvoPro_AudioMan(AM_PluginDefinitions::kSarvoProId) { engage(); }
    void getControllerLayoutPages(std::int32_t kind, std::int32_t perPage,
                                  std::vector<std::vector<std::int32_t>>& pages) override
    {
        askedKind = kind;
        askedPerPage = perPage;
        pages = {{0, -1, 1}, {2}, {3}};
    }
    std::int32_t askedKind = -1;
    std::int32_t askedPerPage = -1;
};
} // namespace

TEST(Vst3ControllerPages, ThisEngineLaysNoPagesOut)
{
    RecordsReset reset;
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    EXPECT_TRUE(AM_VST3_ControllerPages(engine).empty());
}

TEST(Vst3ControllerPages, AtMostTwoPagesOfEightWithEmptySlotsKept)
{
    RecordsReset reset;
    LayoutEngine engine;
    const std::vector<AM_ControllerLayoutPage> pages = AM_VST3_ControllerPages(engine);
    EXPECT_EQ(engine.askedKind, 2);
    EXPECT_EQ(engine.askedPerPage, 8);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].sections.size(), 1u);
    const auto& slots = pages[0].sections[0].parameters;
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].parameter, engine.getParamInfo(0, false));
    EXPECT_EQ(slots[0].name, slots[0].parameter->longName);
    EXPECT_EQ(slots[1].parameter, nullptr);
    EXPECT_TRUE(slots[1].name.empty());
    // Copies are whole values.
    const AM_ControllerLayoutPage copy = pages[1];
    EXPECT_EQ(copy.sections[0].parameters[0].parameter, engine.getParamInfo(2, false));
}
