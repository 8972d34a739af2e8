// Redraw: collecting dirty rectangles, drawing passes with their bands and overlays, the
// tree walk, and a skin of panes drawn offscreen against its golden.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/FileText.h"

namespace
{
// Replaces the real drawing steps with records: presented lists the rectangles finished, in order,
// and frames counts the passes begun.
class RecordingContext : public AM_Context
{
public:
    void present(const AM_Rect& r) override { presented.push_back(r); }
    void beginDraw() override { ++frames; }
    std::vector<AM_Rect> presented;
    std::int32_t frames = 0;
};

// Counts its draws and may stand above the others as an overlay.
class CountingControl : public AM_ViewControl
{
public:
    // isContainer decides how children are treated: a container's children are placed relative to
    // it and skipped with it, a plain control's are not.
    CountingControl(AM_ViewMan* vm, const AM_Rect& r, bool isContainer = false) : AM_ViewControl(vm, r)
    {
        container = isContainer;
        setFlags(0);
    }
    void draw(AM_Context&) override { ++draws; }
    void drawOverlay(AM_Context&, const AM_Rect&) override { ++overlayDraws; }
    bool coversRegion(const AM_Rect&) override { return covers; }
    std::int32_t draws = 0;
    std::int32_t overlayDraws = 0;
    bool covers = false;
};

// A view manager with a 400 x 300 root container over a recording context. The context is declared
// before vm, so it outlives the view manager that points to it.
struct DrawRig
{
    DrawRig()
    {
        vm.context = &context;
        context.resize(400, 300);
        root = new CountingControl(&vm, {0, 0, 400, 300}, true);
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    CountingControl* add(AM_ViewControl* parent, AM_Rect r, bool isContainer = false)
    {
        auto* c = new CountingControl(&vm, r, isContainer);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        return c;
    }
    // Forgets the redraws that building the tree asked for.
    void settle()
    {
        // A full pass empties the dirty slots. It also draws the controls, so the counters are
        // cleared only after it.
        vm.draw(nullptr);
        context.presented.clear();
        context.frames = 0;
        // Walks the whole tree without recursion: down to the first child where there is one,
        // otherwise on to the next sibling, climbing until a parent has one. Climbing past the
        // root gives null and ends the loop.
        for (AM_ViewControl* c = root; c;)
        {
            if (auto* counting = dynamic_cast<CountingControl*>(c)) counting->draws = counting->overlayDraws = 0;
            if (c->firstChildControl())
                c = c->firstChildControl();
            else
            {
                while (c && !c->nextControl())
                    c = c->parentControl();
                if (c) c = c->nextControl();
            }
        }
    }
    std::vector<AM_Rect> slots() const
    {
        std::vector<AM_Rect> used;
        // A slot counts as used from an area of one pixel; anything smaller is taken as empty. The
        // order of the slots is kept.
        for (std::int32_t i = 0; i < AM_ViewMan::kDirtyRects; ++i)
            if (const AM_Rect& r = vm.getDirtyRects()[i]; r.width * r.height >= 1.0f) used.push_back(r);
        return used;
    }

    RecordingContext context;
    DrawingViewMan vm;
    CountingControl* root = nullptr;
};

bool sameRect(const AM_Rect& a, const AM_Rect& b)
{
    // Exact comparison is fine here, as the tests use small whole numbers, which float holds
    // without rounding.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ViewRedraw, CollectsRectanglesInEightSlotsMergingWhereGrowthIsLeast)
{
    DrawRig rig;
    rig.settle();
    rig.vm.invalidateRect({10, 10, 20, 20});
    rig.vm.invalidateRect({10, 10, 20, 20});
    ASSERT_EQ(rig.slots().size(), 1u) << "the same rectangle twice keeps one slot";
    rig.vm.invalidateRect({12, 12, 5, 5});
    EXPECT_EQ(rig.slots().size(), 1u) << "inside an existing slot";

    // Eight small rectangles far apart take the eight slots.
    DrawRig grid;
    grid.settle();
    // Columns start at 0, 100, 200 and 300 and rows at 0 and 150, so no two of the 40 x 40 squares
    // touch.
    for (int i = 0; i < 8; ++i)
        grid.vm.invalidateRect({static_cast<float>(i % 4) * 100.0f, static_cast<float>(i / 4) * 150.0f, 40, 40});
    ASSERT_EQ(grid.slots().size(), 8u);
    // A ninth near the slot at (100, 0) grows that one, the least growth of all.
    grid.vm.invalidateRect({100, 60, 40, 40});
    const auto after = grid.slots();
    ASSERT_EQ(after.size(), 8u);
    bool grown = false;
    for (const AM_Rect& r : after)
        grown = grown || sameRect(r, {100, 0, 40, 100});
    EXPECT_TRUE(grown);

    // A rectangle covering a slot replaces it.
    grid.vm.invalidateRect({95, -5, 60, 120});
    std::int32_t covering = 0;
    for (const AM_Rect& r : grid.slots())
        covering += sameRect(r, {95, 0, 60, 115}); // cut to the root
    EXPECT_EQ(covering, 1);
    EXPECT_EQ(grid.slots().size(), 8u);
}

TEST(ViewRedraw, OutsideTheRootOrTheClipNothingIsCollected)
{
    DrawRig rig;
    rig.settle();
    rig.vm.invalidateRect({500, 500, 10, 10});
    EXPECT_TRUE(rig.slots().empty());
    const AM_Rect clip{100, 100, 50, 50};
    rig.vm.setClipRect(&clip);
    rig.vm.invalidateRect({0, 0, 20, 20});
    EXPECT_TRUE(rig.slots().empty());
    rig.vm.invalidateRect({90, 90, 20, 20});
    ASSERT_EQ(rig.slots().size(), 1u);
    // From 90 to 110 on both axes, cut to the clip that starts at 100, leaves 10 x 10.
    EXPECT_TRUE(sameRect(rig.slots()[0], {100, 100, 10, 10}));
}

TEST(ViewRedraw, AFullPassDrawsEachSlotOnceAndEmptiesThem)
{
    DrawRig rig;
    CountingControl* a = rig.add(rig.root, {10, 10, 20, 20});
    CountingControl* b = rig.add(rig.root, {300, 200, 20, 20});
    rig.settle();
    rig.vm.invalidateRect(a->getBounds());
    rig.vm.invalidateRect(b->getBounds());
    rig.vm.draw(nullptr);
    EXPECT_EQ(rig.context.frames, 1);
    // One frame serves both slots, but each is presented by itself; the clean area between them is
    // not drawn.
    EXPECT_EQ(rig.context.presented.size(), 2u);
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_TRUE(rig.slots().empty());
    // Snapped outward to whole pixels with one pixel to spare.
    EXPECT_TRUE(sameRect(rig.context.presented[0], {9, 9, 22, 22}) ||
                sameRect(rig.context.presented[1], {9, 9, 22, 22}));

    // A given rectangle draws at once and forgets the dirty rectangles inside it only.
    rig.vm.invalidateRect({12, 12, 4, 4});
    rig.vm.invalidateRect({300, 200, 4, 4});
    const AM_Rect now{0, 0, 50, 50};
    rig.vm.draw(&now);
    // {12, 12, 4, 4} lies inside the rectangle drawn and is forgotten; the one at (300, 200) still
    // waits for the next full pass.
    ASSERT_EQ(rig.slots().size(), 1u);
    EXPECT_EQ(rig.slots()[0].x, 300.0f);
}

// However many slots are used and wherever the last pass stopped, a pass draws every one
// of them: none is left for a later tick (behind slots that refill on every tick, one left
// over would never be drawn).
TEST(ViewRedraw, AFullPassDrawsEveryUsedSlotWhereverTheLastPassStopped)
{
    DrawRig rig;
    std::vector<CountingControl*> far;
    // Steps of 48 and 34 keep the 8 x 8 controls apart even with the extra pixel around them. Each
    // one therefore takes a slot of its own, and drawing one never counts for its neighbour.
    for (std::int32_t i = 0; i < AM_ViewMan::kDirtyRects; ++i)
        far.push_back(rig.add(rig.root, {static_cast<float>(10 + 48 * i), static_cast<float>(10 + 34 * i), 8, 8}));
    rig.settle();
    for (std::int32_t used = 1; used <= AM_ViewMan::kDirtyRects; ++used)
        for (std::int32_t lastStop = 0; lastStop < AM_ViewMan::kDirtyRects; ++lastStop)
        {
            // A pass over one rectangle in slot lastStop leaves the start there.
            for (std::int32_t i = 0; i < lastStop; ++i)
                rig.vm.invalidateRect(far[static_cast<std::size_t>(i)]->getBounds());
            rig.vm.invalidateRect(far[static_cast<std::size_t>(lastStop)]->getBounds());
            // Drawing the earlier controls directly frees their slots, so the full pass that
            // follows finds only slot lastStop in use and ends there.
            for (std::int32_t i = 0; i < lastStop; ++i)
                rig.vm.draw(&far[static_cast<std::size_t>(i)]->getBounds());
            rig.vm.draw(nullptr);
            // The set-up passes have drawn these controls already; only the pass under test may
            // count.
            for (CountingControl* c : far)
                c->draws = 0;
            for (std::int32_t i = 0; i < used; ++i)
                rig.vm.invalidateRect(far[static_cast<std::size_t>(i)]->getBounds());
            ASSERT_EQ(rig.slots().size(), static_cast<std::size_t>(used));
            rig.vm.draw(nullptr);
            std::vector<std::int32_t> draws;
            for (std::int32_t i = 0; i < used; ++i)
                draws.push_back(far[static_cast<std::size_t>(i)]->draws);
            // Comparing whole lists of ones shows at a glance which control was missed or drawn
            // twice.
            EXPECT_EQ(draws, std::vector<std::int32_t>(static_cast<std::size_t>(used), 1))
                << used << " used, last stop " << lastStop;
            EXPECT_TRUE(rig.slots().empty()) << used << " used, last stop " << lastStop;
        }
}

TEST(ViewRedraw, TheExclusionIsDrawnAroundInBands)
{
    DrawRig rig;
    rig.settle();
    const AM_Rect field{100, 100, 100, 50};
    rig.vm.setExclusionRect(&field);
    const AM_Rect within{120, 110, 20, 20};
    // {120, 110, 20, 20} ends at 140 and 130, well inside the field's 200 and 150, so no band is
    // left over.
    rig.vm.draw(&within);
    EXPECT_TRUE(rig.context.presented.empty()) << "inside the exclusion nothing is drawn";
    EXPECT_EQ(rig.root->draws, 0);

    const AM_Rect across{50, 80, 200, 100};
    rig.vm.draw(&across);
    // The area runs from 50 to 250 across and from 80 to 180 down. The bands above and below take
    // its full width, 20 and 30 high; those at the sides take only the field's 50 rows. That way
    // the four never overlap and no pixel is drawn twice.
    ASSERT_EQ(rig.context.presented.size(), 4u);
    EXPECT_TRUE(sameRect(rig.context.presented[0], {50, 80, 200, 20}));   // above
    EXPECT_TRUE(sameRect(rig.context.presented[1], {50, 150, 200, 30}));  // below
    EXPECT_TRUE(sameRect(rig.context.presented[2], {50, 100, 50, 50}));   // left
    EXPECT_TRUE(sameRect(rig.context.presented[3], {200, 100, 50, 50}));  // right
    rig.vm.setExclusionRect(nullptr);
}

TEST(ViewRedraw, OverlaysAreOrderedByLevelAndSuspendedTogether)
{
    DrawRig rig;
    CountingControl* low = rig.add(rig.root, {0, 0, 50, 50});
    CountingControl* high = rig.add(rig.root, {0, 0, 50, 50});
    CountingControl* plain = rig.add(rig.root, {10, 10, 10, 10});
    high->setDrawLevel(5);
    rig.settle();
    // high goes in first and low second, yet low ends up at index 0, so the drawing level decides
    // the place and not the order of the calls. Adding high again must not list it twice.
    rig.vm.addOverlay(high, true, 0);
    rig.vm.addOverlay(low, true, 0);
    rig.vm.addOverlay(high, true, 0);
    EXPECT_EQ(rig.vm.overlayIndex(low), 0);
    EXPECT_EQ(rig.vm.overlayIndex(high), 1) << "listed once, in its ordered place";
    EXPECT_EQ(rig.vm.overlayIndex(plain), -1);

    low->covers = true;
    // Overlaps plain, which starts at (10, 10), so plain would be drawn here if low did not report
    // the region as covered.
    const AM_Rect r{5, 5, 10, 10};
    EXPECT_TRUE(rig.vm.overlaysCover(r));
    rig.vm.draw(&r);
    EXPECT_EQ(plain->draws, 0) << "covered by an overlay";
    EXPECT_EQ(low->overlayDraws, 1);
    // A covered control without a drawing level asks for no redraw.
    rig.vm.draw(nullptr);
    plain->invalidate();
    EXPECT_TRUE(rig.slots().empty());

    // Suspensions are counted: two on and one off leave one in force. Only the second release,
    // further down, brings the overlays back.
    rig.vm.suspendOverlays(true);
    rig.vm.suspendOverlays(true);
    rig.vm.suspendOverlays(false);
    EXPECT_FALSE(rig.vm.overlaysCover(r));
    const std::int32_t before = low->overlayDraws;
    rig.vm.draw(&r);
    EXPECT_EQ(low->overlayDraws, before) << "still suspended once";
    EXPECT_GT(plain->draws, 0);
    rig.vm.suspendOverlays(false);
    EXPECT_TRUE(rig.vm.removeOverlay(low));
    EXPECT_FALSE(rig.vm.removeOverlay(low));
}

TEST(ViewRedraw, TheTreeWalkSkipsWhatIsHiddenOrOutside)
{
    DrawRig rig;
    CountingControl* hidden = rig.add(rig.root, {0, 0, 20, 20});
    CountingControl* after = rig.add(rig.root, {0, 0, 20, 20});
    hidden->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    CountingControl* pane = rig.add(rig.root, {200, 200, 50, 50}, true);
    CountingControl* inPane = rig.add(pane, {10, 10, 10, 10});
    CountingControl* plainParent = rig.add(rig.root, {300, 0, 10, 10});
    CountingControl* escapee = rig.add(plainParent, {10, 10, 10, 10});
    rig.settle();

    // The rectangle ends at 30, which leaves out the pane at 200 and the plain parent at 300.
    rig.root->drawTree(rig.context, {0, 0, 30, 30}, true, false, true);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(after->draws, 1) << "the hidden control's siblings are drawn";
    EXPECT_EQ(inPane->draws, 0) << "a container outside the rectangle skips its children";
    // The child's {10, 10} is not shifted by its plain parent at x 300, so it lies within the
    // rectangle although the parent does not. Skipping the children along with a plain parent
    // would lose it.
    EXPECT_EQ(escapee->draws, 1) << "a plain control's children may lie outside it";
    EXPECT_EQ(plainParent->draws, 0);
}

TEST(ViewRedraw, FixtureSkinOfPanesDrawsToItsGolden)
{
    // The pane class is made known before the skin text is parsed, so that the panes in it can be
    // built.
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    AM_Context offscreen;
    // The offscreen context is declared first and so outlives the view manager that draws into it.
    DrawingViewMan vm(offscreen);
    const std::string folder = std::string(SARVO_TEST_DATA) + "/view/skins/";
    auto* dial = new AM_View_SVG(&vm, 0, (folder + "fixture_dial.svg").c_str());
    dial->setName("fixture_dial");
    vm.addGraphic(dial);
    const std::string skin = fileText(folder + "FixtureSkin.txt");
    // Stops here if the skin file cannot be read; otherwise the test would go on to compare an
    // empty picture.
    ASSERT_FALSE(skin.empty());
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);

    offscreen.resize(1200, 800);
    offscreen.clear();
    vm.drawAll();
    EXPECT_EQ(offscreen.getPixel(5, 5), 0xff1a2030u) << "the backdrop";
    // The stride goes along with the pixels because a row in memory may be longer than the 1200
    // pixels shown.
    EXPECT_TRUE(GoldenPng::matches("fixture_skin_1200x800",
                                   GoldenPng::fromBuffer(offscreen.getPixels(), 1200, 800, offscreen.getStride()), 2));
}
// A window context that remembers how each pass asked for text to be drawn.
class TextModeContext : public AM_Win_Context
{
public:
    void setTextAntialiasing(bool on) override { modes.push_back(on); }
    std::vector<bool> modes;
};

TEST(ViewRedraw, EachPassTakesTheTextAntialiasingPreferenceAsItIsThen)
{
    AM_PreferencesView* table = AM_PreferencesView::instance("TextModeTestProduct");
    ASSERT_NE(table, nullptr);
    {
        // This inner block ends the view manager and its context before the preference table they
        // use is destroyed below.
        TextModeContext context;
        context.resize(100, 100);
        DrawingViewMan vm;
        vm.context = &context;
        vm.setPreferenceTable(table, nullptr);
        auto* root = new CountingControl(&vm, {0, 0, 100, 100}, true);
        vm.addControl(root, 0);
        vm.drawAll();
        // Set between two passes on the same view manager, so a value read once and kept would
        // show up as a second true.
        table->setPreference("AllViews", "Text Antialiasing", "NO", 0, 1, nullptr, false, false);
        vm.drawAll();
        table->setPreference("AllViews", "Text Antialiasing", "YES", 0, 1, nullptr, false, false);
        // This pass goes through draw with no rectangle instead of drawAll, so both ways into a
        // pass are seen to read the preference.
        vm.draw(nullptr);
        EXPECT_EQ(context.modes, (std::vector<bool>{true, false, true})) << "unset means smooth text";
    }
    // The table is looked up by product name and could be found again by that name; removing it
    // leaves no preference behind for other tests.
    AM_PreferencesView::destroy(table);
}
} // namespace
