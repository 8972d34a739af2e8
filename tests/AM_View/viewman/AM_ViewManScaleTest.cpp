/*
 * Checks how AM_ViewMan turns a user scale and a dpi factor into the scale it applies, and how a
 * change of graphics gamma reaches the graphics and the preference table. A user scale is first
 * fitted to the work area, then passed to the drawing context, the plug-in interface and the
 * owner, and the small classes below record what arrives at each. The gamma tests need no window
 * around the editor: they count reloads on a graphic and compare log lines. Controls and graphics
 * are made with new and handed to the view manager, and no test deletes them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "support/LogCapture.h"

namespace
{
class ResizingInterface : public AM_View_Interface
{
public:
    // Only notes the size asked for, so a test can check both the size and how often it was
    // requested.
    void requestResize(float w, float h) override { resizes.emplace_back(w, h); }
    std::vector<std::pair<float, float>> resizes;
};

// A platform view manager: a work area and a drawing context of its own.
class PlatformViewMan : public AM_ViewMan
{
public:
    explicit PlatformViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    AM_Context* getContext() override { return withContext ? &context : nullptr; }
    // Without a work area the answer is false and w and h stay untouched. The scale is then
    // applied without being fitted, as in the first half of the dpi test.
    bool getSafeViewSize(float& w, float& h) override
    {
        if (!workArea) return false;
        w = workArea->first;
        h = workArea->second;
        return true;
    }
    AM_Context context;
    bool withContext = true;
    std::optional<std::pair<float, float>> workArea;
};

// The window around the editor: it hears what the view manager tells its owner.
class Owner : public AM_Object
{
public:
    // Notes the message and then lets the base class answer, so the owner otherwise behaves like a
    // plain AM_Object.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* out) override
    {
        messages.push_back(message);
        return AM_Object::receiveMessage(sender, message, argument, out);
    }
    std::vector<std::uint32_t> messages;
};

// A graphic that counts the refresh walks reaching it.
class CountingGraphic : public AM_Graphic
{
public:
    explicit CountingGraphic(AM_ViewMan* vm) : AM_Graphic(vm, 0) {}
    // Counts the call and then runs the normal reload, whose result is passed on unchanged.
    bool reload(bool withSiblings) override
    {
        ++reloads;
        return AM_Graphic::reload(withSiblings);
    }
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override {}
    std::int32_t reloads = 0;
};

struct Editor
{
    ResizingInterface vi;
    PlatformViewMan vm{&vi};
    AM_ObjectHost ownerHost{8};
    Owner owner;

    Editor()
    {
        // The root control gives the editor its unscaled size of 1000 x 700, from which the
        // expected sizes in the tests follow.
        vm.addControl(new AM_ViewControl(&vm, {0.0f, 0.0f, 1000.0f, 700.0f}), 0);
        vm.setBoss(&ownerHost);
        owner.setBoss(&ownerHost);
    }
    // Both are released from ownerHost first. Members are destroyed in reverse order, so ownerHost
    // goes before vm, and vm would otherwise be left with a boss that no longer exists.
    ~Editor()
    {
        owner.setBoss(nullptr);
        vm.setBoss(nullptr);
    }
};
} // namespace

TEST(ViewManScale, UserScaleIsFittedToTheWorkAreaAndReachesContextHostAndOwner)
{
    Editor e;
    e.vm.workArea = std::make_pair(1600.0f, 900.0f);
    TestLogCapture log;
    // The height decides here: 1.5 needs 1500 x 1050, but 900 / 700 allows less than 1.29. The
    // scale applied is 1.20, which needs 1200 x 840.
    e.vm.setUserScale(1.5f, false);
    EXPECT_EQ(TestLogCapture::countEqual("GUI user scale 1.50 does not fit safe view 1600x900 at dpiScale 1.00. "
                                         "Applying 1.20 instead."),
              1);
    // The user's wish stays at 1.5 although a smaller scale is applied, so the two have to be read
    // through different getters.
    EXPECT_FLOAT_EQ(e.vm.getUserScale(), 1.5f);
    EXPECT_FLOAT_EQ(e.vm.getGuiScale(), 1.2f) << "offscreen contexts are made at the applied scale";
    EXPECT_NEAR(e.vm.getInverseGuiScale(), 1.0f / 1.2f, 1e-6f);
    EXPECT_FLOAT_EQ(e.vm.context.getScale(), 1.2f);
    ASSERT_EQ(e.vi.resizes.size(), 1u);
    EXPECT_EQ(e.vi.resizes[0], std::make_pair(1200.0f, 840.0f));
    EXPECT_EQ(e.owner.messages, std::vector<std::uint32_t>{76});
    EXPECT_GT(e.vm.getDirtyRects()[0].width, 0.0f) << "the whole editor is redrawn";

    // The same scale again costs only the comparison.
    e.vm.setUserScale(1.5f, false);
    EXPECT_EQ(e.vi.resizes.size(), 1u);
    EXPECT_EQ(e.vm.getScaleState().getScaleChangeCount(), 1);

    // A host-given scale: neither the host nor a redraw is asked for.
    e.vm.getScaleState().setSuppressHostResize(true);
    // This call takes the scale as given: 2.0 needs 2000 x 1400, more than the work area, and is
    // applied all the same.
    e.vm.applyGuiScale(2.0f);
    EXPECT_EQ(e.vi.resizes.size(), 1u);
    EXPECT_FLOAT_EQ(e.vm.getGuiScale(), 2.0f);
}

TEST(ViewManScale, DpiFactorAndLabels)
{
    Editor e;
    // A factor of 0 is not taken over. The answer is 1.0, so the applied scale never becomes 0
    // through it.
    e.vm.setDpiScale(0.0f);
    EXPECT_FLOAT_EQ(e.vm.getDpiScale(), 1.0f);
    e.vm.setDpiScale(1.25f);
    EXPECT_FLOAT_EQ(e.vm.getGuiScale(), 1.25f);
    // Index 5 is the 100% step, and the size in the label includes the dpi factor: 1000 x 1.25 =
    // 1250 and 700 x 1.25 = 875.
    EXPECT_STREQ(e.vm.getScaleLabel(5, 1000, 700), "100% - 1250 x 875");
    // An index without a step gives an empty text, not null, so the label can be shown unchecked.
    EXPECT_STREQ(e.vm.getScaleLabel(16, 1000, 700), "");
    // A monitor too small for any step gets the smallest.
    e.vm.workArea = std::make_pair(100.0f, 100.0f);
    e.vm.setUserScale(1.0f, false);
    // The smallest step of 0.5 is multiplied by the dpi factor to 0.625. The editor is still
    // larger than 100 x 100 then, so fitting stops at this step.
    EXPECT_FLOAT_EQ(e.vm.getGuiScale(), 0.5f * 1.25f);
}

TEST(ViewManScale, WithoutPluginInterfaceTheScaleIsOnlyRemembered)
{
    AM_ViewMan vm;
    vm.addControl(new AM_ViewControl(&vm, {0.0f, 0.0f, 100.0f, 100.0f}), 0);
    vm.applyGuiScale(1.5f);
    EXPECT_FLOAT_EQ(vm.getGuiScale(), 1.5f);
    // The new scale is readable, but the change count stays at 0, since it counts only scales that
    // were really passed on.
    EXPECT_EQ(vm.getScaleState().getScaleChangeCount(), 0);
}

TEST(ViewManGamma, StoredGammaSetAgainReloadsNothingAndANewOneWalksTheGraphics)
{
    AM_ViewMan vm;
    // The pointer is kept just to read the counter after the graphic has been added.
    auto* first = new CountingGraphic(&vm);
    vm.addGraphic(first);
    TestLogCapture log;
    // No gamma has been set yet, so the getter logs an alert and answers the default index 2.
    EXPECT_EQ(vm.getGraphicsGamma(), 2);
    EXPECT_EQ(TestLogCapture::countEqual("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined"), 1);

    vm.setGraphicsGamma(3);
    EXPECT_EQ(first->reloads, 1);
    EXPECT_EQ(TestLogCapture::countEqual("RELOAD INITIATED"), 1);
    EXPECT_EQ(vm.currentGraphicsGamma(), 3) << "the graphics read the new index while they reload";
    EXPECT_EQ(vm.getGraphicsGamma(), 3);

    // The index is compared with the current one first. An equal one ends in a log line, and the
    // reload counter stays at 1.
    vm.setGraphicsGamma(3);
    EXPECT_EQ(first->reloads, 1);
    EXPECT_EQ(TestLogCapture::countEqual("inGamma == graphicsGamma - 3"), 1);

    // 9 is not a valid index: it is logged and not kept, and the getter answers 2 as it does for
    // an unset gamma.
    vm.setGraphicsGamma(9);
    EXPECT_EQ(TestLogCapture::countEqual("inGamma 9"), 1);
    EXPECT_EQ(vm.getGraphicsGamma(), 2);
}

TEST(ViewManGamma, GammaAndFontDefaultsLiveInThePreferenceTable)
{
    AM_PreferencesView* table = AM_PreferencesView::instance("GammaTestProduct");
    ASSERT_NE(table, nullptr);
    {
        // Without a description nothing is written to a file.
        AM_ViewMan vm;
        vm.setPreferenceTable(table, nullptr);
        vm.setGraphicsGamma(0);
        // The table holds the gamma as a text and not as its index: 0 is stored as brighter.
        const AM_PreferenceEntry* entry = table->getSetupPreferences("AllViews", "Graphics Gamma", 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->value, "brighter");
        EXPECT_EQ(vm.getPreferenceInt("Font", "FontAlignment", 1), 1);
        EXPECT_FLOAT_EQ(vm.getPreferenceFloat("Font", "FontVOffset", -2.0f), -2.0f);
        ASSERT_NE(table->getSetupPreferences("Font", "FontVOffset", 0), nullptr) << "a missing value is stored";
        table->setPreference("Font", "FontSize", "12.5", 0, 1, nullptr, false, false);
        EXPECT_FLOAT_EQ(vm.getPreferenceFloat("Font", "FontSize", 9.0f), 12.5f);
    }
    {
        // A later editor of the product finds the stored gamma.
        AM_ViewMan vm;
        vm.setPreferenceTable(table, nullptr);
        // The 0 can only come from the stored text, since an unset gamma would answer 2.
        EXPECT_EQ(vm.getGraphicsGamma(), 0);
    }
    // Both view managers were given this pointer, so their scopes end before the table is
    // destroyed.
    AM_PreferencesView::destroy(table);
}
