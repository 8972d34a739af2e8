// The skin's effects pane built from its skin lines and painted offscreen as the pane
// would paint it, against its golden.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewEffectPass.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_PropertyLine.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/FileText.h"
#include "support/ProvidedControlClass.h"

namespace
{
// The container the skin's controls sit in, until the pane control exists.
class ScenePane : public AM_ViewControl
{
public:
    using AM_ViewControl::AM_ViewControl;
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new ScenePane(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static inline AM_ControlTypeEntry record{"Pane", 200, 200, 0, &ScenePane::create, nullptr, 0, 0};
};

// The CONTROL and PROPERTY lines of a skin script (the rest is left to the skin reader):
// controls by type name under their parent, properties through their records.
void readSkinLines(AM_ViewMan& vm, const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        AM_Preferences::PropertyLine p;
        std::int32_t position = 0;
        p.tokenize(position, line.c_str(), static_cast<std::int32_t>(line.size()));
        const char* keyword = p.token(0);
        std::int32_t count = 0;
        if (keyword && std::string(keyword) == "CONTROL")
        {
            const std::string type = p.getAttribute(0, count);
            const std::string name = p.getAttribute(1, count);
            ASSERT_NE(p.getAttribute(2, count), nullptr) << line;
            ASSERT_EQ(count, 4) << line;
            const AM_Rect bounds{p.floats[0], p.floats[1], p.floats[2], p.floats[3]};
            AM_ViewControl* c = vm.createControl(type.c_str(), &bounds);
            ASSERT_NE(c, nullptr) << line;
            c->setName(name.c_str());
            const char* parentName = p.getAttribute(4, count);
            if (parentName)
            {
                auto* parent = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), parentName));
                ASSERT_NE(parent, nullptr) << line;
                parent->addChildControl(c, 0xFFFFFFFFu, false);
            }
            else
                vm.addControl(c, 0);
            c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        }
        else if (keyword && std::string(keyword) == "PROPERTY")
        {
            const char* control = p.getAttribute(11, count);
            auto* target = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), control));
            ASSERT_NE(target, nullptr) << line;
            Property_string(target, p.getAttribute(12, count), p.getAttribute(14, count));
        }
    }
}
} // namespace

TEST(EffectsPaneSkin, PaintsItsShadowedReliefPlateWithTextureAndObjects)
{
    const ProvidedControlClass paneClass(&ScenePane::record, sizeof(ScenePane));
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    const std::string skin = fileText(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/EffectsPane.txt");
    ASSERT_FALSE(skin.empty());
    TestLogCapture log;
    readSkinLines(vm, skin);
    if (HasFatalFailure()) return;
    auto* pane = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), "Effects Pane"));
    ASSERT_NE(pane, nullptr);

    AM_Context offscreen;
    offscreen.resize(200, 120);
    offscreen.clear();
    // The plate the pane paints as its background before its children.
    offscreen.setColourRGBA32(0x5878a0ffu);
    offscreen.fillRect({10, 10, 170, 92});
    paintEffectChildren(*pane, offscreen, pane->getBounds());
    EXPECT_EQ(TestLogCapture::countContaining("but not offscreen"), 0);

    // The plate is opaque and textured, the margin holds only its shadow, below and right.
    EXPECT_GE(offscreen.getPixel(100, 15) >> 24, 254u) << "the relief takes 255 to 254";
    EXPECT_NE(offscreen.getPixel(100, 15), offscreen.getPixel(60, 96)) << "texture";
    const std::uint32_t belowRight = offscreen.getPixel(150, 106);
    EXPECT_GT(belowRight >> 24, 0u);
    EXPECT_EQ(belowRight & 0xFFFFFFu, 0u) << "black shadow";
    EXPECT_EQ(offscreen.getPixel(4, 4), 0u) << "no shadow above left";
    EXPECT_TRUE(GoldenPng::matches(
        "effects_pane_skin", GoldenPng::fromBuffer(offscreen.getPixels(), 200, 120, offscreen.getStride()), 2));
}
