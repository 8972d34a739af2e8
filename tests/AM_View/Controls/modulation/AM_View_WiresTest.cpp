// The modulation cables: the hanging curve and its drawing, the jacks' drags that set,
// move and remove routings in one undo step each, the boss's keys, colours and chains
// brought back from the engine's texts, and the worker that renders natural cables.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/modulation/AM_View_WireCache.h"
#include "AM_View/Controls/modulation/AM_View_WireDrawing.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

using namespace AM_Wires;

namespace
{
constexpr std::uint32_t kWireLayers = 0xFFFFFFFFu;

// Keeps the process-wide cable settings of one test to itself.
struct WireSettingsGuard
{
    std::int32_t weight = wireWeight, transparency = wireTransparency;
    ~WireSettingsGuard()
    {
        AM_WireCache::holdWorker(false);
        AM_WireCache::stopCacheUpdater();
        wireWeight = weight;
        wireTransparency = transparency;
        dragActive = false;
    }
};

using OpenMenu::PickingViewMan;

// An editor of two matrix modules whose "Source" names the sources "none", "LFO1" … and
// a target jack on each; source jacks for LFO1 and LFO2.
struct WireRig
{
    WireSettingsGuard settings;
    SliderTestInterface vi{2};
    PickingViewMan vm{&vi, nullptr};
    AM_View_WireOut* lfo1 = nullptr;
    AM_View_WireOut* lfo2 = nullptr;
    AM_View_WireIn* mm1 = nullptr;
    AM_View_WireIn* mm2 = nullptr;

    WireRig()
    {
        for (const char* m : {"MM1", "MM2"})
            for (const char* p : {"Source", "Via"})
                vi.valueTexts[vi.position(m, p)] = {"none", "LFO1", "LFO2", "ENV1"};
        vm.clearSetup();
        vm.registerControlTypesAndColours();
        lfo1 = source("Wire@LFO1", {20, 20, 24, 24});
        lfo2 = source("Wire@LFO2", {20, 80, 24, 24});
        mm1 = target("MM1", {300, 200, 24, 24});
        mm2 = target("MM2", {300, 300, 24, 24});
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getRootControl(), control, kWireLayers);
    }
    AM_View_WireOut* source(const char* name, AM_Rect r)
    {
        auto* jack = place(new AM_View_WireOut(&vm, r));
        jack->setName(name);
        return jack;
    }
    AM_View_WireIn* target(const char* module, AM_Rect r, const char* parameter = "Source")
    {
        auto* jack = place(new AM_View_WireIn(&vm, r));
        jack->connectParameterPort(0, vi.parameter(module, parameter));
        const float v = vi.get(module, parameter);
        jack->setParameterValue(0, &v);
        return jack;
    }
    static vec2 centre(const AM_ViewControl& c)
    {
        const AM_Rect& b = c.getBounds();
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void drag(AM_ViewControl& from, const vec2& to, std::uint32_t modifiers = 0)
    {
        from.mouseDown(centre(from), modifiers);
        from.mouseDrag(to);
        from.mouseUp(to);
    }
    float source(const char* module) { return vi.get(module, "Source"); }
    void bindBoss(AM_View_WireIn& jack)
    {
        jack.connectParameterPort(1, vi.parameter("WIRE", "WireSequence"));
        jack.connectParameterPort(2, vi.parameter("WIRE", "WireColorMap"));
    }
};

std::uint8_t alphaAt(AM_Context& c, std::int32_t x, std::int32_t y)
{
    return c.getPixel(x, y) >> 24;
}
} // namespace

TEST(WireGeometry, CablesHangBetweenTheirEnds)
{
    const struct
    {
        vec2 a, b;
        bool straight;
        bool sags;
    } cases[] = {
        {{100, 10}, {100, 400}, true, false},
        {{10, 10}, {400, 20}, false, true},
        {{400, 500}, {10, 10}, false, true},
        // Never more than its length below the upper end.
        {{10, 10}, {11, 1000}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y);
        vec2 path[kMaxComputedPoints];
        const std::int32_t n = computeCablePath(c.a, c.b, path);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, kMaxComputedPoints);
        const vec2 upper = c.a.y < c.b.y ? c.a : c.b;
        const vec2 lower = c.a.y < c.b.y ? c.b : c.a;
        // From the upper end to the lower one, whichever is the source.
        EXPECT_FLOAT_EQ(path[0].y, upper.y);
        EXPECT_FLOAT_EQ(path[n - 1].y, lower.y);
        float lowest = 0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            lowest = std::max(lowest, path[i].y);
            if (c.straight)
            {
                EXPECT_FLOAT_EQ(path[i].x, c.a.x);
            }
        }
        EXPECT_LE(lowest - lower.y, 60.0f);
        if (c.sags)
        {
            EXPECT_GT(lowest, lower.y + 1.0f);
        }
    }
    EXPECT_EQ(cablePointCount(100), 16);
    EXPECT_EQ(cablePointCount(0), 16);
    EXPECT_EQ(cablePointCount(300), 30);
    EXPECT_EQ(cablePointCount(1000), 64);
}

TEST(WireGeometry, OnlySegmentsNearTheRedrawAreAVisibleRange)
{
    vec2 path[20];
    for (int i = 0; i < 20; ++i)
        path[i] = {static_cast<float>(i * 50), 0};
    const auto middle = findVisibleRange({500, -5, 10, 10}, path, 20);
    ASSERT_TRUE(middle);
    EXPECT_EQ(*middle, std::make_pair(8, 12));
    const auto start = findVisibleRange({0, 0, 1, 1}, path, 20);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->first, 0);
    EXPECT_FALSE(findVisibleRange({0, 200, 100, 100}, path, 20));
    const AM_Rect box = pathBounds(path, 20);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.width, 950);
}

TEST(WireGeometry, WeightsAndTransparenciesSetTheCablesAlpha)
{
    WireSettingsGuard guard;
    const struct
    {
        std::int32_t weight, transparency;
        float centreAlpha;
    } cases[] = {
        {kHair, kSeeThru, std::sqrt(0.5f)},
        {kLine, kSeeThru, 0.5f},
        {kLine, kGhosted, 0.2f},
        {kLine, kSolid, 1.0f},
        {kSlim, kSolid, 1.0f},
    };
    AM_Colour orange;
    orange.setRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << kWeightNames[c.weight].c_str() << " " << kTransparencyNames[c.transparency].c_str());
        wireWeight = c.weight;
        wireTransparency = c.transparency;
        AM_Context context;
        context.resize(100, 40);
        context.setScale(1.0f, 100, 40);
        context.clear();
        vec2 path[kMaxComputedPoints];
        const std::int32_t n = computeCablePath({50.5f, 2}, {50.5f, 38}, path);
        drawCableTube(context, {0, 0, 100, 40}, path, n, &orange);
        ASSERT_GE(n, 2);
        EXPECT_NEAR(alphaAt(context, 50, 20) / 255.0f, c.centreAlpha, 0.02f);
        // A tube's outermost strands are darker than its middle.
        if (c.weight == kSlim)
        {
            const std::uint32_t middle = context.getPixel(50, 20), edge = context.getPixel(47, 20);
            EXPECT_LT((edge >> 16) & 0xff, (middle >> 16) & 0xff);
        }
    }
}

// One hanging cable per weight (columns) and transparency (rows), at scales 1 and 2.
TEST(WireGeometry, EachWeightAndTransparencyDrawsItsGolden)
{
    WireSettingsGuard guard;
    AM_Colour orange;
    orange.setRGBAf(1.0f, 0.53f, 0.0f, 1.0f);
    constexpr std::int32_t kCell = 48;
    GoldenPng::expectDrawnAtScales(
        {"wire_cables", "wire_cables_2x"}, 5 * kCell, 4 * kCell, 3,
        [&](AM_Context& context, std::int32_t)
        {
            constexpr auto cell = static_cast<float>(kCell);
            for (std::int32_t weight = 0; weight < 5; ++weight)
                for (std::int32_t transparency = 0; transparency < 4; ++transparency)
                {
                    wireWeight = weight;
                    wireTransparency = transparency;
                    const float x = cell * static_cast<float>(weight),
                                y = cell * static_cast<float>(transparency);
                    vec2 path[kMaxComputedPoints];
                    const std::int32_t n = computeCablePath({x + 8, y + 6}, {x + 40, y + 14}, path);
                    drawCableTube(context, {x, y, cell, cell}, path, n, &orange);
                }
        });
}

TEST(WireJacks, ADragFromASourceSetsTheTargetAndOneUndoRemovesIt)
{
    WireRig rig;
    ASSERT_EQ(rig.mm1->getSourceNames().size(), 17u);
    EXPECT_STREQ(rig.mm1->getSourceNames()[1].c_str(), "LFO1");
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo1);
    EXPECT_GE(rig.vm.overlayIndex(rig.mm1), 0);
    std::int32_t count = 0;
    rig.mm1->getCablePath(count);
    EXPECT_GE(count, 2);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.mm1->getSource(), nullptr);
    EXPECT_LT(rig.vm.overlayIndex(rig.mm1), 0);
}

TEST(WireJacks, AHeldEndMovesOrRemovesTheRouting)
{
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    // Dropped on the other target: the routing moves, one undo brings both back.
    rig.drag(*rig.mm1, WireRig::centre(*rig.mm2));
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo1);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.source("MM2"), 0.0f);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo1);
    // Dropped on empty space: the cable goes.
    rig.drag(*rig.mm1, {600, 20});
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.mm1->getSource(), nullptr);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
}

TEST(WireJacks, ADragOutOfAnUnconnectedTargetConnectsItAndADoubleClickRemoves)
{
    WireRig rig;
    rig.drag(*rig.mm2, WireRig::centre(*rig.lfo2));
    EXPECT_EQ(rig.source("MM2"), 2.0f);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo2);
    // Hung from MM2's plug, MM1 takes the same source through it.
    rig.drag(*rig.mm1, WireRig::centre(*rig.mm2));
    EXPECT_EQ(rig.source("MM1"), 2.0f);
    EXPECT_EQ(rig.mm1->getProxy(), rig.mm2);
    // A click changes the colour of a cable that hangs from its source, and the cables
    // chained to it follow; a click on a chained cable changes nothing (its source's
    // release hands back the colour the jack lent it, whatever the source's own was).
    const std::int32_t own = rig.mm2->getColourIndex();
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm2));
    const std::int32_t recoloured = rig.mm2->getColourIndex();
    EXPECT_NE(recoloured, own);
    EXPECT_EQ(rig.mm1->getColourIndex(), recoloured);
    rig.drag(*rig.mm1, WireRig::centre(*rig.mm1));
    EXPECT_EQ(rig.mm1->getColourIndex(), recoloured);
    EXPECT_EQ(rig.mm2->getColourIndex(), recoloured);
    EXPECT_EQ(rig.source("MM2"), 2.0f);
    rig.mm2->doubleClick(WireRig::centre(*rig.mm2), 0);
    EXPECT_EQ(rig.source("MM2"), 0.0f);
}

TEST(WireJacks, AHeldEndDroppedOnAnotherTargetTakesTheChainedCablesAlong)
{
    WireRig rig;
    AM_View_WireIn* via = rig.target("MM1", {420, 300, 24, 24}, "Via");
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm2->getProxy(), rig.mm1);
    const std::int32_t colour = rig.mm1->getColourIndex();
    const std::int32_t stepsBefore = rig.vm.getUndoHistory().stepCount();
    rig.drag(*rig.mm1, WireRig::centre(*via));
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.vi.get("MM1", "Via"), 1.0f);
    EXPECT_EQ(via->getSource(), rig.lfo1);
    EXPECT_EQ(via->getColourIndex(), colour) << "the moved cable keeps its colour";
    // The cable that hung from the old plug hangs from the new one, still on LFO1.
    EXPECT_EQ(rig.mm2->getProxy(), via);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo1);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), stepsBefore + 1);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.vi.get("MM1", "Via"), 0.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    // The plug it hung from has no cable now: MM2's cable hangs from LFO1 itself.
    EXPECT_EQ(rig.mm2->getProxy(), nullptr);
    std::int32_t count = 0;
    const vec2* path = rig.mm2->getCablePath(count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(path[0].x, WireRig::centre(*rig.lfo1).x);
    EXPECT_EQ(path[0].y, WireRig::centre(*rig.lfo1).y);

    // Dropped on empty space, the held end takes its chained cable along, and one undo
    // brings both back.
    rig.mm2->doubleClick(WireRig::centre(*rig.mm2), 0);
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm2->getProxy(), rig.mm1);
    rig.drag(*rig.mm1, {600, 20});
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.source("MM2"), 0.0f);
    EXPECT_EQ(rig.mm2->getSource(), nullptr);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
}

TEST(WireJacks, ShiftOnAConnectedTargetClonesItsCableFromTheSource)
{
    TestLogCapture log;
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.mm1, WireRig::centre(*rig.mm2), AM_Wires::kShift);
    EXPECT_GE(log.countContaining("cloning Wire form source"), 1);
    // The cable drawn from LFO1 lands on MM2; MM1 keeps its own.
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo1);
    EXPECT_EQ(rig.mm2->getProxy(), nullptr);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo1);
    EXPECT_FALSE(dragActive);
    EXPECT_EQ(rig.lfo1->getPathCount(), 0) << "the source's drag cable is gone";
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM2"), 0.0f);
    EXPECT_EQ(rig.source("MM1"), 1.0f);
}

TEST(WireJacks, AContextDragFromASourceMovesOrRemovesAllItsCables)
{
    TestLogCapture log;
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm2));
    rig.lfo1->mouseDown(WireRig::centre(*rig.lfo1), kContextClick);
    EXPECT_TRUE(rig.lfo1->isMovingAll());
    EXPECT_EQ(log.countContaining("numWires: 2"), 1);
    // One straight line follows the pointer.
    rig.lfo1->mouseDrag({200, 100});
    const AM_Rect line = rig.lfo1->getOverlayBounds();
    EXPECT_FLOAT_EQ(line.x, 32.0f - 8.0f);
    EXPECT_FLOAT_EQ(line.x + line.width, 200.0f + 8.0f);
    rig.lfo1->mouseUp(WireRig::centre(*rig.lfo2));
    EXPECT_FALSE(rig.lfo1->isMovingAll());
    EXPECT_EQ(rig.source("MM1"), 2.0f);
    EXPECT_EQ(rig.source("MM2"), 2.0f);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo2);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo2);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo1);
    // Released elsewhere, every cable of the source goes, in one undo step.
    rig.drag(*rig.lfo1, {600, 20}, kContextClick);
    EXPECT_EQ(rig.source("MM1"), 0.0f);
    EXPECT_EQ(rig.source("MM2"), 0.0f);
    EXPECT_EQ(rig.mm1->getSource(), nullptr);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
}

TEST(WireJacks, ACableLaidAcrossAnotherRaisesIt)
{
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    std::int32_t count = 0;
    const vec2* path = rig.mm1->getCablePath(count);
    ASSERT_GE(count, 8);
    // A plug on the middle of the first cable, and one far from it.
    const vec2 mid = path[count / 2];
    AM_View_WireIn* across = rig.target("MM1", {mid.x - 12, mid.y - 12, 24, 24}, "Via");
    rig.drag(*rig.lfo2, WireRig::centre(*across));
    EXPECT_GT(rig.vm.overlayIndex(rig.mm1), rig.vm.overlayIndex(across))
        << "the cable under the new plug is drawn above it";
    rig.drag(*rig.lfo2, WireRig::centre(*rig.mm2));
    EXPECT_GT(rig.vm.overlayIndex(rig.mm2), rig.vm.overlayIndex(rig.mm1))
        << "a cable crossing none stays on top";
}

TEST(WireJacks, TheSourceEntriesFollowTheProductsModulationMenu)
{
    WireRig rig;
    ASSERT_NE(rig.mm1->getSourceMenu(), nullptr) << "a stepped source of 17 values takes the list";
    rig.vm.pick = "Gate";
    rig.mm1->mouseDown(WireRig::centre(*rig.mm1), kContextClick);
    rig.mm1->mouseUp(WireRig::centre(*rig.mm1));
    // The list's entries in its order, its separators left out of the texts.
    ASSERT_GE(rig.vm.shown.size(), 17u);
    EXPECT_EQ(rig.vm.shown[0], "none");
    EXPECT_EQ(rig.vm.shown[1], "Mod Wheel");
    EXPECT_EQ(rig.vm.shown[9], "Gate");
    EXPECT_EQ(rig.vm.shown[15], "LFO 1");
    EXPECT_EQ(rig.vm.shown[16], "LFO 2");
    EXPECT_EQ(rig.vm.shown[17], "thick");
    EXPECT_EQ(rig.source("MM1"), 5.0f) << "the entry's own index, not its place";
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 0.0f);

    // More than 21 values and no list: no source entries at all.
    AM_ParamInfo& wide = rig.vi.editParameter("MM2", "Source");
    wide.flags &= ~AM_ViewControl::kParamStepped;
    wide.maxValue = 30.0f;
    rig.mm2->connectParameterPort(0, &wide);
    EXPECT_EQ(rig.mm2->getSourceMenu(), nullptr);
    rig.vm.pick = "";
    rig.mm2->mouseDown(WireRig::centre(*rig.mm2), kContextClick);
    rig.mm2->mouseUp(WireRig::centre(*rig.mm2));
    ASSERT_FALSE(rig.vm.shown.empty());
    EXPECT_EQ(rig.vm.shown[0], "thick");
}

TEST(WireJacks, EditMenusCloneAndRenameSourceJacks)
{
    TestLogCapture log;
    WireRig rig;
    // Plain lists of the four names (no product list) on both targets.
    for (AM_View_WireIn* jack : {rig.mm1, rig.mm2})
    {
        const char* module = jack == rig.mm1 ? "MM1" : "MM2";
        AM_ParamInfo& p = rig.vi.editParameter(module, "Source");
        p.flags &= ~AM_ViewControl::kParamStepped;
        p.maxValue = 3.0f;
        jack->connectParameterPort(0, &p);
    }
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm1->getSourceNames().size(), 4u);
    // The source jack's menu offers the sources the last target menu listed that have no
    // jack yet; the choice renames it.
    rig.vm.pick = "";
    rig.mm2->mouseDown(WireRig::centre(*rig.mm2), kContextClick);
    rig.mm2->mouseUp(WireRig::centre(*rig.mm2));
    rig.vm.pick = "ENV1";
    rig.lfo2->buildEditMenu({30, 90}, true);
    EXPECT_NE(std::find(rig.vm.shown.begin(), rig.vm.shown.end(), "none"), rig.vm.shown.end());
    EXPECT_EQ(std::find(rig.vm.shown.begin(), rig.vm.shown.end(), "LFO1"), rig.vm.shown.end());
    EXPECT_GE(log.countContaining("Wire@LFO1 already exists"), 1);
    EXPECT_STREQ(rig.lfo2->getName(), "Wire@ENV1");
    AM_ViewControl* root = rig.vm.getRootControl();

    // "Create WireSource clones" on a connected target: a copy of its source for each
    // source without a jack, the list's last included, each named and labelled after its
    // source.
    rig.lfo2->setName("Wire@LFO2");
    rig.lfo1->createLabel(kLabel_BelowLeft);
    rig.vm.pick = "Create WireSource clones";
    rig.mm1->buildEditMenu(WireRig::centre(*rig.mm1), true);
    auto* none = dynamic_cast<AM_View_WireOut*>(findGuiObjectByName(root, "Wire@none"));
    auto* copy = dynamic_cast<AM_View_WireOut*>(findGuiObjectByName(root, "Wire@ENV1"));
    ASSERT_NE(none, nullptr);
    ASSERT_NE(copy, nullptr) << "the last source has its copy";
    EXPECT_STREQ(copy->getLabelText(), "ENV1");
    EXPECT_EQ(copy->getPrototype(), rig.lfo1);
    EXPECT_NE(copy->getBounds().y, none->getBounds().y) << "each copy has a place of its own";
    EXPECT_EQ(findGuiObjectByName(root, "Wire@LFO1"), rig.lfo1) << "existing jacks are not copied";
    EXPECT_EQ(findGuiObjectByName(root, "Wire@LFO2"), rig.lfo2);

    // A copy moved to another module takes that module's name and label.
    const std::int32_t lfo2 = rig.vi.parameter("LFO2", "Rate")->ownerIndex;
    copy->reassignModule(lfo2, false);
    EXPECT_STREQ(copy->getName(), "Wire@LFO 2");
    EXPECT_STREQ(copy->getLabelText(), "LFO 2");
    EXPECT_GE(log.countContaining("reassigning Wire@LFO1"), 1);
    // A jack that is no copy keeps its name.
    rig.lfo2->reassignModule(lfo2, false);
    EXPECT_STREQ(rig.lfo2->getName(), "Wire@LFO2");
}

TEST(WireJacks, TheContextMenuChoosesSourcesWeightsAndTransparencies)
{
    WireRig rig;
    // A plain selector: its own value names, not the product's source list.
    rig.vi.editParameter("MM1", "Source").flags &= ~AM_ViewControl::kParamStepped;
    rig.mm1->connectParameterPort(0, rig.vi.parameter("MM1", "Source"));
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    const auto menu = [&](const char* pick)
    {
        rig.vm.pick = pick;
        rig.mm1->mouseDown(WireRig::centre(*rig.mm1), kContextClick);
        rig.mm1->mouseUp(WireRig::centre(*rig.mm1));
    };
    menu("LFO2");
    ASSERT_GE(rig.vm.shown.size(), 17u + 5u + 4u);
    EXPECT_EQ(rig.vm.shown[1], "LFO1");
    EXPECT_EQ(rig.vm.shown[17], "thick");
    EXPECT_EQ(rig.vm.shown[22], "solid");
    EXPECT_EQ(rig.source("MM1"), 2.0f);
    EXPECT_EQ(rig.mm1->getSource(), rig.lfo2);
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM1"), 1.0f);
    menu("hair");
    EXPECT_EQ(wireWeight, kHair);
    EXPECT_EQ(rig.vm.getPreference("Wire In", "WireWeight", 0), std::optional<std::string>("hair"));
    menu("ghosted");
    EXPECT_EQ(wireTransparency, kGhosted);
    // A weight read back from the preferences, as every jack does at set-up.
    wireWeight = kThick;
    rig.mm2->readPreferences();
    EXPECT_EQ(wireWeight, kHair);
    menu("slim");
    menu("see thru");
}

TEST(WireJacks, ADeletedSourceJackTakesItsCablesAlong)
{
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm1->getSource(), rig.lfo1);
    rig.lfo1->unlink();
    delete rig.lfo1;
    rig.lfo1 = nullptr;
    EXPECT_EQ(rig.mm1->getSource(), nullptr);
    EXPECT_LT(rig.vm.overlayIndex(rig.mm1), 0);
    // The routing stays; a jack of that name found at the next set-up brings it back.
    EXPECT_TRUE(rig.mm1->isSourcePending());
    AM_View_WireOut* again = rig.source("Wire@LFO1", {20, 20, 24, 24});
    rig.mm1->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(rig.mm1->getSource(), again);
}

TEST(WireJacks, SourceNamesCountFromTheParametersMinimum)
{
    WireRig rig;
    AM_View_WireOut* three = rig.source("Wire@Three", {20, 140, 24, 24});
    AM_View_WireIn* jack = rig.target("WIRE", {300, 400, 24, 24}, "From1");
    const float v = 3.0f;
    jack->setParameterValue(0, &v);
    EXPECT_EQ(jack->getSource(), three);
    // Outside the list no jack is found.
    const float past = 9.0f;
    jack->setParameterValue(0, &past);
    EXPECT_EQ(jack->getSource(), nullptr);
    // "WireUp!" takes the name after "Wire@"; a shorter one names nothing.
    jack->setProperty("WireUp!", 0, "Wire@Three");
    EXPECT_EQ(rig.vi.get("WIRE", "From1"), 3.0f);
    jack->setProperty("WireUp!", 0, "Wi");
    EXPECT_EQ(rig.vi.get("WIRE", "From1"), 3.0f);
}

TEST(WireRegistry, TheBossKeysJacksAndKeepsColoursAndChains)
{
    TestLogCapture log;
    WireRig rig;
    // A second jack on MM1's Source hashes to the same key and takes the next one.
    AM_View_WireIn* twin = rig.target("MM1", {400, 200, 24, 24});
    rig.bindBoss(*rig.mm1);
    rig.vm.getRootControl()->notifyBoss(kMsgToAll, kMsg_SkinSetUp, 0, nullptr);
    rig.mm1->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    ASSERT_STRNE(rig.mm1->getKey(), "");
    EXPECT_EQ(rig.mm2->getBoss(), rig.mm1);
    EXPECT_TRUE(rig.mm2->isRegistered());
    EXPECT_STRNE(twin->getKey(), rig.mm1->getKey());
    std::uint32_t h = 0;
    for (const char* c : {"Source", "Matrix 1"})
        for (; *c; ++c)
            h = h * 37u + static_cast<std::uint32_t>(static_cast<signed char>(*c));
    EXPECT_EQ(rig.mm1->getKey(), keyOfHash(h));
    // MM2's names hash to h + 1, so the twin walks on to h + 2.
    EXPECT_EQ(rig.mm2->getKey(), keyOfHash(h + 1));
    EXPECT_EQ(twin->getKey(), keyOfHash(h + 2));

    // A cable and a chain write both texts.
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm2->getProxy(), rig.mm1);
    const std::string sequence = rig.mm1->getSequenceText();
    EXPECT_EQ(sequence, std::string(rig.mm2->getKey()) + ">" + rig.mm1->getKey() + ":");
    const std::int32_t colour2 = rig.mm2->getColourIndex();

    // A preset reload: the chain is cut and colours changed, then the texts come back.
    const std::string colours = rig.mm1->getColourMapText();
    rig.mm2->setProperty("WireColor", 0, std::to_string((colour2 + 3) % 6).c_str());
    rig.mm1->setParameterValue(2, colours.c_str());
    rig.mm1->setParameterValue(1, sequence.c_str());
    rig.mm1->timerTick();
    EXPECT_EQ(rig.mm2->getProxy(), rig.mm1);
    EXPECT_EQ(rig.mm2->getColourIndex(), colour2);
    // A key this editor has no jack for (a preset from a larger editor) stays in the map
    // through the next change.
    ASSERT_FALSE(colours.empty());
    rig.mm1->setParameterValue(2, (colours + ":zzz>4").c_str());
    rig.mm1->timerTick();
    rig.mm2->setProperty("WireColor", 0, std::to_string((colour2 + 1) % 6).c_str());
    EXPECT_NE(std::string(rig.mm1->getColourMapText()).find("zzz>4"), std::string::npos)
        << rig.mm1->getColourMapText();
    EXPECT_NE(std::string(rig.mm1->getColourMapText())
                  .find(std::string(rig.mm2->getKey()) + ">" + std::to_string((colour2 + 1) % 6)),
              std::string::npos);
    rig.mm2->setProperty("WireColor", 0, std::to_string(colour2).c_str());

    // A pair whose jacks have different sources leaves the jack unchained.
    const float two = 2.0f;
    rig.mm2->setParameterValue(0, &two);
    rig.mm1->setParameterValue(1, sequence.c_str());
    rig.mm1->timerTick();
    EXPECT_EQ(rig.mm2->getProxy(), nullptr);
}

TEST(WireRegistry, ASequenceArrivingDuringADragRemovesChainsThatLeadToNoSource)
{
    TestLogCapture log;
    WireRig rig;
    AM_View_WireIn* via = rig.target("MM2", {460, 250, 24, 24}, "Via");
    rig.bindBoss(*rig.mm1);
    rig.mm1->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm1));
    rig.drag(*rig.lfo1, WireRig::centre(*via));
    ASSERT_EQ(rig.mm2->getProxy(), rig.mm1);
    const std::string key2 = rig.mm2->getKey(), keyVia = via->getKey();
    // MM2's chain reaches LFO1 through MM1: the echo removes nothing.
    const std::string sequence = rig.mm1->getSequenceText();
    dragActive = true;
    rig.mm1->setParameterValue(1, sequence.c_str());
    dragActive = false;
    EXPECT_EQ(log.countContaining("will remove orphan wire"), 0);
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    // A stored sequence that hangs MM2 and the Via jack from each other: a loop that
    // reaches no source jack.
    const std::string loop = key2 + ">" + keyVia + ":" + keyVia + ">" + key2 + ":";
    rig.mm1->setParameterValue(1, loop.c_str());
    rig.mm1->timerTick();
    ASSERT_EQ(rig.mm2->getProxy(), via);
    ASSERT_EQ(via->getProxy(), rig.mm2);
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    dragActive = true;
    rig.mm1->setParameterValue(1, loop.c_str());
    dragActive = false;
    EXPECT_EQ(log.countContaining("will remove orphan wire: " + key2), 1);
    EXPECT_EQ(log.countContaining("will remove orphan wire: " + keyVia), 1);
    EXPECT_EQ(rig.source("MM2"), 0.0f);
    EXPECT_EQ(rig.vi.get("MM2", "Via"), 0.0f);
    EXPECT_EQ(rig.source("MM1"), 1.0f) << "the cable from the source stays";
    rig.vm.commitUndo();
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1) << "the removals are one step";
    rig.vm.undo();
    EXPECT_EQ(rig.source("MM2"), 1.0f);
    EXPECT_EQ(rig.vi.get("MM2", "Via"), 1.0f);
}

TEST(WireJacks, APlugThatLosesItsCableLetsTheCablesHangingFromItHangFromTheSource)
{
    WireRig rig;
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.mm2, WireRig::centre(*rig.mm1));
    ASSERT_EQ(rig.mm2->getProxy(), rig.mm1);
    // The engine (an undo, a preset, automation) takes MM1's routing away.
    const float zero = 0.0f;
    rig.mm1->setParameterValue(0, &zero);
    EXPECT_EQ(rig.mm2->getProxy(), nullptr);
    EXPECT_EQ(rig.mm2->getSource(), rig.lfo1);
    std::int32_t count = 0;
    const vec2* path = rig.mm2->getCablePath(count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(path[0].x, WireRig::centre(*rig.lfo1).x);
    EXPECT_EQ(path[0].y, WireRig::centre(*rig.lfo1).y);
}

TEST(WireRegistry, ASequenceTakesOnlyWholePairsThatFitItsParameter)
{
    TestLogCapture log;
    WireRig rig;
    std::vector<AM_View_WireIn*> chain{rig.mm1, rig.mm2, rig.target("MM1", {400, 250, 24, 24}, "Via"),
                                       rig.target("MM2", {460, 250, 24, 24}, "Via")};
    rig.bindBoss(*rig.mm1);
    rig.mm1->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    for (std::size_t i = 1; i < chain.size(); ++i)
        rig.drag(*chain[i], WireRig::centre(*chain[i - 1]));
    // "WireSequence" holds 20 bytes: two of the three pairs of eight characters fit.
    const std::string sequence = rig.mm1->getSequenceText();
    for (std::size_t i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->getProxy(), chain[i - 1]) << i;
    EXPECT_EQ(sequence.size(), 16u) << sequence;
    EXPECT_EQ(sequence.size() % 8, 0u);
    EXPECT_GE(log.countContaining("wire sequence full, dropped"), 1);
}

TEST(WireCache, ARequestReplacesTheJacksQueuedJobAtTheEnd)
{
    WireRig rig;
    wireWeight = kNatural;
    rig.mm1->setWireColour(rig.vm.findColour("WireC1"));
    rig.mm2->setWireColour(rig.vm.findColour("WireC2"));
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.drag(*rig.lfo2, WireRig::centre(*rig.mm2));
    AM_WireCache::holdWorker(true);
    AM_WireCache::dropJobsIf([](const AM_View_WireIn*) { return true; });
    rig.mm1->requestCacheUpdate();
    rig.mm2->requestCacheUpdate();
    rig.mm1->requestCacheUpdate();
    EXPECT_EQ(AM_WireCache::queuedJacks(), (std::vector<const AM_View_WireIn*>{rig.mm2, rig.mm1}));
    EXPECT_TRUE(AM_WireCache::isUpdaterRunning());
    // Destroying a jack drops its job and stops the worker; the next request starts it.
    rig.mm2->unlink();
    delete rig.mm2;
    rig.mm2 = nullptr;
    EXPECT_EQ(AM_WireCache::queuedJacks(), (std::vector<const AM_View_WireIn*>{rig.mm1}));
    EXPECT_FALSE(AM_WireCache::isUpdaterRunning());
    rig.mm1->requestCacheUpdate();
    EXPECT_TRUE(AM_WireCache::isUpdaterRunning());
    AM_WireCache::holdWorker(false);
}

TEST(WireCache, APendingCableDrawsDirectlyThenFromItsImage)
{
    WireRig rig;
    wireWeight = kNatural;
    // Nothing is rendered before the first redraw asks.
    AM_WireCache::holdWorker(true);
    rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
    rig.bindBoss(*rig.mm1);
    rig.mm1->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    ASSERT_TRUE(rig.mm1->isRegistered());
    wireWeight = kNatural;
    AM_WireCache::dropJobsIf([](const AM_View_WireIn*) { return true; });
    AM_Context direct;
    direct.resize(400, 400);
    direct.setScale(1, 400, 400);
    direct.clear();
    rig.mm1->setCacheBusy(false);
    rig.mm1->drawOverlay(direct, {0, 0, 400, 400});
    // No image yet: drawn directly, and a job asked for.
    EXPECT_FALSE(rig.mm1->wasCacheDrawn());
    EXPECT_TRUE(rig.mm1->isCacheBusy());
    std::int32_t count = 0;
    const vec2* path = rig.mm1->getCablePath(count);
    const vec2 mid = path[count / 2];
    EXPECT_GT(alphaAt(direct, static_cast<int>(mid.x), static_cast<int>(mid.y)), 0);
    // The worker renders it; the next redraw copies the image.
    AM_WireCache::holdWorker(false);
    for (int i = 0; i < 400 && rig.mm1->isCacheBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(rig.mm1->isCacheBusy());
    EXPECT_TRUE(rig.mm1->hasCachedImage());
    AM_Context cached;
    cached.resize(400, 400);
    cached.setScale(1, 400, 400);
    cached.clear();
    rig.mm1->drawOverlay(cached, {0, 0, 400, 400});
    EXPECT_TRUE(rig.mm1->wasCacheDrawn());
    EXPECT_GT(alphaAt(cached, static_cast<int>(mid.x), static_cast<int>(mid.y)), 0);
    AM_WireCache::releasePaintContext();
}

TEST(WireCache, RequestsRacingJackDestructionStayClean)
{
    WireSettingsGuard guard;
    wireWeight = kNatural;
    for (int round = 0; round < 20; ++round)
    {
        WireRig rig;
        rig.drag(*rig.lfo1, WireRig::centre(*rig.mm1));
        rig.drag(*rig.lfo2, WireRig::centre(*rig.mm2));
        rig.mm1->requestCacheUpdate();
        rig.mm2->requestCacheUpdate();
        rig.mm1->unlink();
        delete rig.mm1;
        rig.mm1 = nullptr;
        rig.mm2->requestCacheUpdate();
        EXPECT_TRUE(AM_WireCache::isUpdaterRunning());
    }
    AM_WireCache::stopCacheUpdater();
    EXPECT_FALSE(AM_WireCache::isUpdaterRunning());
}
