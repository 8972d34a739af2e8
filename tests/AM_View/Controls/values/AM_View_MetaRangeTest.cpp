// The meta range editor over the meta slots of the rig's PCore: the ranges a target gives,
// the preset cycle all editors share, rebinding by a typed slot number in edit mode, the
// marker hit test and a target without range.

#include "AM_View/Controls/values/AM_View_MetaRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
constexpr std::uint32_t kMetaAllLayers = 0xFFFFFFFFu;

// Keeps the text entry's buffer, as the platform's dialog would fill it.
class MetaRangeViewMan : public AM_ViewMan
{
public:
    explicit MetaRangeViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    void startTextInput(AM_Object* client, std::int32_t length, char* text, void* data) override
    {
        AM_ViewMan::startTextInput(client, length, text, data);
        entryText = text;
        entryLength = length;
    }
    char* entryText = nullptr;
    std::int32_t entryLength = 0;
};

struct MetaRangeRig
{
    SliderTestInterface vi;
    MetaRangeViewMan vm{&vi};

    MetaRangeRig()
    {
        vm.clearSetup();
        AM_View_MetaRange::presetCycle() = 0;
    }
    void bind(AM_ViewControl& c, std::int32_t port, const char* module, const char* name)
    {
        c.connectParameterPort(port, vi.parameter(module, name));
        const float v = vi.get(module, name);
        c.setParameterValue(port, &v);
    }
    // An editor on slot gs of PCore aimed at the module's parameter.
    AM_View_MetaRange* editor(const char* gs, const char* module, const char* name)
    {
        auto* m = new AM_View_MetaRange(&vm, {10, 10, 107, 16});
        vm.getSkinRoot()->addChildControl(m, kMetaAllLayers, false);
        m->setEditMode(false);
        m->setVisibleInLayers(true, kMetaAllLayers, false);
        bind(*m, AM_View_MetaRange::kPortUpper, "PCore", (std::string("ML") + gs).c_str());
        bind(*m, AM_View_MetaRange::kPortLower, "PCore", (std::string("MR") + gs).c_str());
        vi.set("PCore", (std::string("MT") + gs).c_str(), static_cast<float>(vi.position(module, name)));
        bind(*m, AM_View_MetaRange::kPortParam, "PCore", (std::string("MT") + gs).c_str());
        m->timerTick();
        return m;
    }
};
} // namespace

TEST(MetaRange, ABipolarTargetGivesTheBipolarScaleAndRangesOfTwiceItsSpan)
{
    MetaRangeRig rig;
    AM_View_MetaRange* m = rig.editor("11", "FILT", "Pan");
    EXPECT_TRUE(m->isBipolar());
    EXPECT_FLOAT_EQ(m->upperMin, -2.0f);
    EXPECT_FLOAT_EQ(m->upperMax, 2.0f);
    EXPECT_FLOAT_EQ(m->lowerMin, -2.0f);
    // The stored ML of 50 is clamped into the new range; the records follow.
    EXPECT_FLOAT_EQ(m->upperValue, 2.0f);
    EXPECT_FLOAT_EQ(rig.vi.parameter("PCore", "ML11")->maxValue, 2.0f);
    ASSERT_NE(m->getSource(), nullptr);
    EXPECT_STREQ(m->getSource()->shortName, "X_1");

    AM_View_MetaRange* u = rig.editor("12", "VCF1", "Res");
    EXPECT_FALSE(u->isBipolar());
    EXPECT_FLOAT_EQ(u->upperMax, 100.0f);
    // No target: back to ±100.
    const float none = -1.0f;
    u->setParameterValue(AM_View_MetaRange::kPortParam, &none);
    EXPECT_EQ(u->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(u->upperMin, -100.0f);
}

TEST(MetaRange, ThreeDoubleClicksCycleDefaultsInvertedAndFullSweepAcrossEditors)
{
    MetaRangeRig rig;
    // Res sits at 20 of 0 … 100.
    AM_View_MetaRange* a = rig.editor("11", "VCF1", "Res");
    AM_View_MetaRange* b = rig.editor("12", "VCF1", "Res");
    const vec2 at{60, 20};
    a->doubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "ML11"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MR11"), 0.0f);
    a->doubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "ML11"), -20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MR11"), 80.0f);
    // The second editor continues the same cycle.
    b->doubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "ML12"), 80.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MR12"), -20.0f);
    EXPECT_EQ(AM_View_MetaRange::presetCycle(), 0);
}

TEST(MetaRange, TypingASlotNumberInEditModeRebindsAllThreePorts)
{
    MetaRangeRig rig;
    AM_View_MetaRange* m = rig.editor("11", "VCF1", "Res");
    m->setEditMode(true);
    const struct
    {
        const char* typed;
        const char* upper;
    } cases[] = {{"9", "ML11"}, {"90", "ML11"}, {"none", "ML11"}, {"23", "ML23"}};
    for (const auto& c : cases)
    {
        m->doubleClick({60, 20}, 0);
        ASSERT_NE(rig.vm.entryText, nullptr);
        EXPECT_EQ(rig.vm.entryLength, 32);
        std::snprintf(rig.vm.entryText, 32, "%s", c.typed);
        m->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
        EXPECT_STREQ(m->getParamInfo(AM_View_MetaRange::kPortUpper)->shortName, c.upper) << c.typed;
    }
    EXPECT_STREQ(m->getParamInfo(AM_View_MetaRange::kPortLower)->shortName, "MR23");
    EXPECT_STREQ(m->getParamInfo(AM_View_MetaRange::kPortParam)->shortName, "MT23");
}

TEST(MetaRange, MarkersHitWithinTenPixelsTiesGoLowerAndAZeroRangeSitsAtTheStart)
{
    MetaRangeRig rig;
    AM_View_MetaRange* m = rig.editor("11", "VCF1", "Res");
    m->upperValue = m->lowerValue = 0.0f;
    // Both markers at the track's centre x = 10 + 3.5 + 50: a point halfway between them.
    EXPECT_EQ(m->hitTest({63.5f, 18}), AM_View_MetaRange::kDragLower);
    EXPECT_EQ(m->hitTest({63.5f, 12}), AM_View_MetaRange::kDragUpper);
    EXPECT_EQ(m->hitTest({90, 18}), AM_View_MetaRange::kDragNone);

    AM_View_MetaRange* zero = rig.editor("12", "MXY", "Far");
    EXPECT_FLOAT_EQ(zero->upperMin, zero->upperMax);
    EXPECT_FLOAT_EQ(zero->upperX(), 13.5f);
    EXPECT_FLOAT_EQ(zero->lowerX(), 13.5f);
}

TEST(MetaRange, AFineMarkerDragCountsWholePixelsAHundredthEachACoarseOneFollowsThePointer)
{
    MetaRangeRig rig;
    AM_View_MetaRange* m = rig.editor("11", "VCF1", "Res");
    m->upperValue = m->lowerValue = 0.0f;
    const vec2 at{m->upperX(), 10};
    ASSERT_TRUE(m->mouseDown(at, AM_Modifier::Shift));
    struct Case
    {
        float dx, expected;
    } fine[] = {{2.5f, 3.0f * 0.01f}, {2.4f, 2.0f * 0.01f}, {-4.5f, -4.0f * 0.01f}, {-4.6f, -5.0f * 0.01f}};
    for (const Case& c : fine)
    {
        m->mouseDrag({at.x + c.dx, 10});
        EXPECT_EQ(m->upperValue, c.expected) << c.dx;
        EXPECT_EQ(rig.vi.get("PCore", "ML11"), c.expected) << c.dx;
    }
    m->mouseUp({at.x, 10});

    // Without the modifier the marker sits where the pointer is: the track's end is the top.
    ASSERT_TRUE(m->mouseDown(at, 0));
    m->mouseDrag({m->getBounds().x + m->getBounds().width, 10});
    m->mouseUp({0, 10});
    EXPECT_FLOAT_EQ(m->upperValue, m->upperMax);
}
