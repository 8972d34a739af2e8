/*
 * Checks how the effect controls are created by type name, which rectangle a filter works on, and
 * how scales and lights change the painted result. The type table drives the first test, which
 * looks up a registrar entry, creates the control from the same name and compares the two. The
 * later tests build controls directly and compare whole pixel buffers from separate runs, so they
 * pin relations between results and not fixed colours. Every test makes its own view manager, so
 * no scale or control carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/effects/AM_ViewEffectPass.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/effects/AM_ViewPrimitive.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "support/FilterPane.h"

namespace
{
struct EffectType
{
    const char* name;
    // A reference, since std::type_info can't be copied; the objects typeid yields live until the
    // program ends.
    const std::type_info& type;
    std::uint16_t labelPlacement;
    std::int32_t colourSlots;
    std::int32_t graphicSlots;
};

// One row per registered name. A change to a control's slot counts or label placement has to be
// repeated here.
const EffectType kEffectTypes[] = {
    {"ViewPrimitive", typeid(AM_ViewPrimitive), kLabel_BelowCentred, 4, 2},
    {"ViewLight", typeid(AM_ViewLight), 0, 1, 0},
    {"StandardFilter", typeid(AM_View_StandardFilter), 0, 2, 0},
    {"BumpFilter", typeid(AM_View_BumpFilter), 0, 0, 0},
    {"Shadow", typeid(AM_View_Shadow), 0, 1, 0},
    {"PNoise", typeid(AM_View_PNoise), 0, 1, 0},
};
} // namespace

TEST(EffectControls, SkinsCreateTheSixByTypeNameAt128By32)
{
    AM_ViewMan vm;
    // Has to come before the lookups below, which find a type entry by name.
    vm.registerControlTypesAndColours();
    for (const EffectType& t : kEffectTypes)
    {
        SCOPED_TRACE(t.name);
        const AM_ControlTypeEntry* entry = vm.getRegistrar()->findTypeEntry(t.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->category, 7) << "the skin editor's group";
        EXPECT_EQ(entry->labelPlacement, t.labelPlacement);
        AM_ViewControl* c = vm.createControl(t.name);
        ASSERT_NE(c, nullptr);
        vm.addControl(c, 0);
        // typeid on the dereferenced pointer gives the dynamic type, so the match is exact: a
        // class derived from the expected one would fail.
        EXPECT_EQ(typeid(*c), t.type);
        EXPECT_FLOAT_EQ(c->getBounds().width, 128.0f);
        EXPECT_FLOAT_EQ(c->getBounds().height, 32.0f);
        EXPECT_EQ(std::string(c->getName()), std::string(t.name) + " " + std::to_string(c->getObjectId()));
        ASSERT_NE(c->getTypeName(), nullptr);
        EXPECT_STREQ(c->getTypeName()->typeName, t.name) << "clones are made through the same record";
        EXPECT_EQ(c->getTypeName()->factory, entry->factory);
        EXPECT_EQ(c->getNumColours(), t.colourSlots);
        EXPECT_EQ(c->getNumGraphics(), t.graphicSlots);
        // Slots start with the view manager's "default<slot>" colours.
        for (std::int32_t i = 0; i < t.colourSlots; ++i)
            EXPECT_EQ(c->getColour(i), vm.findColour(("default" + std::string(c->getColourSlotName(i))).c_str()));
    }
}

TEST(EffectControls, FiltersInsideAPaneWorkOnThePanesRectangle)
{
    AM_ViewMan vm;
    auto* pane = new AM_ViewControl(&vm, {10, 20, 300, 200});
    vm.addControl(pane, 0);
    auto* filter = new AM_View_BumpFilter(&vm, {40, 50, 20, 10});
    pane->addChildControl(filter, 0xFFFFFFFFu, false);
    // ParentBounds is still at its initial value here, and the area is the pane's 300 wide, not
    // the filter's own 20.
    EXPECT_FLOAT_EQ(filter->getFilterArea().width, 300.0f);
    filter->ParentBounds = false;
    EXPECT_FLOAT_EQ(filter->getFilterArea().width, 20.0f);
    // A rectangle the caller gives takes the parent's place.
    const AM_Rect given{0, 0, 48, 32};
    filter->setParentRect(&given);
    filter->ParentBounds = true;
    EXPECT_FLOAT_EQ(filter->getFilterArea().width, 48.0f);
}

TEST(EffectControls, ExtraScaleMultipliesThePixelScale)
{
    // The product of the two scales decides how far and how soft the shadow lies.
    auto shadowed = [](float guiScale, float extraScale, float distance) {
        AM_ViewMan vm;
        vm.setGuiScale(guiScale);
        vm.setExtraScale(extraScale);
        AM_View_Shadow s(&vm, {0, 0, 128, 32});
        s.distance = distance;
        TestFilterPane p;
        p.paint(s);
        return p.pixels();
    };
    // Both sides have a product of 2; the next pair has 3, from 2 x 1.5 and 1.5 x 2. The third
    // compares 2 with 1, which shows that the scale has an effect at all.
    EXPECT_EQ(shadowed(2.0f, 1.0f, 2.0f), shadowed(1.0f, 2.0f, 2.0f));
    EXPECT_EQ(shadowed(2.0f, 1.5f, 2.0f), shadowed(1.5f, 2.0f, 2.0f));
    EXPECT_NE(shadowed(1.0f, 2.0f, 2.0f), shadowed(1.0f, 1.0f, 2.0f));
    AM_ViewMan vm;
    // An extra scale of zero reads back as 1, so the product can't collapse to nothing.
    vm.setExtraScale(0.0f);
    EXPECT_FLOAT_EQ(vm.getExtraScale(), 1.0f);
}

TEST(EffectControls, PanePassLightsEveryPrimitiveWhereverTheLightComesInTheOrder)
{
    enum Order
    {
        kLightFirst,
        kLightAfter,
        kNoLight
    };
    auto paint = [](Order order) {
        AM_ViewMan vm;
        auto* pane = new AM_ViewControl(&vm, {0, 0, 64, 48});
        vm.addControl(pane, 0);
        auto* box = new AM_ViewPrimitive(&vm, {8, 8, 40, 30});
        box->baseShape = AM_ViewPrimitive::kBox;
        auto* light = new AM_ViewLight(&vm, {0, 0, 20, 20});
        light->z = 8.0f;
        if (order == kLightFirst) pane->addChildControl(light, 0xFFFFFFFFu, false);
        pane->addChildControl(box, 0xFFFFFFFFu, false);
        if (order == kLightAfter) pane->addChildControl(light, 0xFFFFFFFFu, false);
        // No pane took the light in this case, so it is deleted here.
        if (order == kNoLight) delete light;
        pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        AM_Context canvas;
        canvas.resize(64, 48);
        canvas.clear();
        paintEffectChildren(*pane, canvas, pane->getBounds());
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                out.push_back(canvas.getPixel(x, y));
        return out;
    };
    const auto lightFirst = paint(kLightFirst);
    EXPECT_EQ(lightFirst, paint(kLightAfter));
    EXPECT_NE(lightFirst, paint(kNoLight)) << "the light reached the box";
    // Index 20 * 64 + 28 is the pixel at x 28, y 20, well inside the box, which spans 8 to 48
    // across and 8 to 38 down.
    EXPECT_NE(lightFirst[20 * 64 + 28], 0u) << "the box was drawn";
}
