// How a pane paints: its fill, border and highlight, folding away, the overlay pass of a
// pane with a Z layer, and the offscreen context with its cached picture of the
// surface, filter and light children.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/effects/AM_ViewPrimitive.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/panes/AM_View_Surface.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"

namespace
{
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// A graphic that fills its rectangle in one colour and counts its paints; translucent
// ones say so.
class FlatGraphic : public AM_Graphic
{
public:
    FlatGraphic(AM_ViewMan* vm, std::uint32_t rgba) : AM_Graphic(vm, vm->nextObjectId()), rgba(rgba)
    {
        transparentPixels = (rgba & 0xFFu) != 0xFFu;
    }
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        ++paints;
        context.setColourRGBA32(rgba);
        context.fillRect(rect);
    }
    std::uint32_t rgba;
    std::int32_t paints = 0;
};

// A surface that counts how often it paints.
class CountingSurface : public AM_View_Surface
{
public:
    using AM_View_Surface::AM_View_Surface;
    void draw(AM_Context& context) override
    {
        ++paints;
        AM_View_Surface::draw(context);
    }
    std::int32_t paints = 0;
};

// A filter that counts how often it works on the pane's picture.
class CountingFilter : public AM_View_Filter
{
public:
    CountingFilter(AM_ViewMan* vm, const AM_Rect& r) : AM_View_Filter(vm, r, "CountingFilter", nullptr) {}
    void applyFilter(AM_Context&) override { ++runs; }
    std::int32_t runs = 0;

protected:
    const char* nullMessage() const override { return "counting filter without pixels"; }
};

AM_Colour* addColour(AM_ViewMan& vm, const char* name, std::uint32_t rgba)
{
    auto* colour = new AM_Colour(&vm, name, rgba);
    vm.addColour(colour);
    return colour;
}

// The word a pixel holds after drawing an opaque colour given as 0xRRGGBBAA.
std::uint32_t word(std::uint32_t rgba)
{
    const std::uint32_t a = rgba & 0xFFu;
    return (a << 24) | (rgba >> 8);
}

// A view manager, a 200 x 120 context and a pane filling it with an opaque background.
struct PaneRig
{
    explicit PaneRig(const AM_Rect& bounds = {0, 0, 200, 120})
    {
        vm.context = &context;
        vm.clearSetup();
        context.resize(200, 120);
        context.clear();
        pane = new AM_View_Pane(&vm, bounds);
        vm.getSkinRoot()->addChildControl(pane, kAll, false);
        pane->setVisibleInLayers(true, kAll, false);
        pane->setColour(addColour(vm, "Pane Fill", 0x204060ffu), 0);
    }
    CountingFilter* addFilter()
    {
        auto* filter = new CountingFilter(&vm, {0, 0, 200, 120});
        pane->addChildControl(filter, kAll, false);
        filter->setLayerMask(kAll);
        filter->setVisibleInLayers(true, kAll, false);
        return filter;
    }
    // Controls start in edit mode; the skin is played here unless a test says otherwise.
    void play() { pane->setEditMode(false); }
    void paint()
    {
        play();
        pane->drawTree(context, pane->getBounds(), true, false, false);
    }

    DrawingViewMan vm;
    AM_Context context;
    AM_View_Pane* pane = nullptr;
};
} // namespace

// "Always Cache" keeps the picture; "Auto" keeps it only while the editing features are
// off; "Don't Cache" never does.
TEST(PaneOffscreenCache, TheModeDecidesWhetherFilterChildrenPaintAgain)
{
    const struct
    {
        std::int32_t mode;
        bool editing;
        std::int32_t runsAfterThreePaints;
    } cases[] = {
        {AM_View_Pane::kAlwaysCache, true, 1},
        {AM_View_Pane::kAutoCache, false, 1},
        {AM_View_Pane::kAutoCache, true, 3},
        {AM_View_Pane::kDontCache, false, 3},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " editing " << k.editing);
        PaneRig rig;
        rig.vm.setSkinEditingAllowed(k.editing);
        rig.pane->useOffscreen = true;
        rig.pane->keepOffscreenCached = k.mode;
        CountingFilter* filter = rig.addFilter();
        for (int i = 0; i < 3; ++i)
            rig.paint();
        EXPECT_EQ(filter->runs, k.runsAfterThreePaints);
        EXPECT_EQ(rig.pane->isCacheValid(), k.runsAfterThreePaints == 1);
        // The kept picture is what the target shows each time.
        EXPECT_EQ(rig.context.getPixel(100, 60), word(0x204060ffu));
    }
}

// Whatever changes what the picture shows makes the next paint repaint the children.
TEST(PaneOffscreenCache, LayerChangesRedrawsScaleMessagesAndUncacheRepaint)
{
    const struct
    {
        const char* what;
        std::function<void(PaneRig&)> change;
    } changes[] = {
        {"layer change", [](PaneRig& r) { r.pane->addLayer(); }},
        {"redraw of everything", [](PaneRig& r) { r.vm.invalidateAll(); }},
        {"pixel size", [](PaneRig& r) { r.vm.setGuiScale(2.0f); }},
        {"state change in edit mode",
         [](PaneRig& r)
         {
             r.vm.setEditModeOn(true);
             r.pane->receiveMessage(nullptr, kMsg_ViewStateChanged, 0, nullptr);
             r.vm.setEditModeOn(false);
         }},
        {"a visit to edit mode",
         [](PaneRig& r)
         {
             r.vm.setEditMode(true);
             r.vm.setEditMode(false);
         }},
        {"un-cache",
         [](PaneRig& r)
         {
             r.vm.openEditMenu(r.pane, {0, 0});
             if (OpenMenu::choose(r.vm, "un-cache")) return;
             r.vm.finishPopupMenu(0);
             ADD_FAILURE() << "no un-cache entry";
         }},
    };
    for (const auto& k : changes)
    {
        SCOPED_TRACE(k.what);
        PaneRig rig;
        rig.pane->useOffscreen = true;
        rig.pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
        CountingFilter* filter = rig.addFilter();
        rig.paint();
        rig.paint();
        ASSERT_EQ(filter->runs, 1);
        k.change(rig);
        rig.paint();
        EXPECT_EQ(filter->runs, 2);
        rig.paint();
        EXPECT_EQ(filter->runs, 2) << "kept again afterwards";
    }
}

// Outside edit mode a state change keeps the picture; in edit mode the pane paints
// through the control base and its children paint directly.
TEST(PaneOffscreenCache, PlayModeStateChangesKeepThePicture)
{
    PaneRig rig;
    rig.pane->useOffscreen = true;
    rig.pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
    CountingFilter* filter = rig.addFilter();
    rig.paint();
    rig.pane->receiveMessage(nullptr, kMsg_ViewStateChanged, 0, nullptr);
    rig.paint();
    EXPECT_EQ(filter->runs, 1);
}

// A second context replaces the first with a warning; the size follows the pane at the
// drawing scale.
TEST(PaneOffscreenCache, ANewContextIsLoggedAndSizedAtTheDrawingScale)
{
    PaneRig rig;
    TestLogCapture log;
    rig.pane->useOffscreen = true;
    rig.vm.setGuiScale(1.5f);
    rig.pane->createOffScreenContext(rig.context);
    EXPECT_EQ(TestLogCapture::countContaining("ALERT! - There's a context already"), 0);
    ASSERT_NE(rig.pane->getOffScreenContext(), nullptr);
    EXPECT_EQ(rig.pane->getOffScreenContext()->getPixelWidth(), 300);
    EXPECT_EQ(rig.pane->getOffScreenContext()->getPixelHeight(), 180);
    rig.pane->createOffScreenContext(rig.context);
    EXPECT_EQ(TestLogCapture::countContaining("ALERT! - There's a context already"), 1);
    rig.pane->useOffscreen = false;
    rig.paint();
    EXPECT_EQ(rig.pane->getOffScreenContext(), nullptr) << "a pane that stops using it lets it go";
}

// Lights and primitives among the children are logged as they join the picture.
TEST(PaneOffscreenCache, LightsAndPrimitivesAreLoggedByName)
{
    PaneRig rig;
    rig.pane->setName("Stage");
    rig.pane->useOffscreen = true;
    auto* light = new AM_ViewLight(&rig.vm, {0, 0, 20, 20});
    light->setName("Sun");
    auto* ball = new AM_ViewPrimitive(&rig.vm, {50, 20, 40, 40});
    ball->setName("Ball");
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(light), static_cast<AM_ViewControl*>(ball)})
    {
        rig.pane->addChildControl(c, kAll, false);
        c->setVisibleInLayers(true, kAll, false);
    }
    TestLogCapture log;
    rig.paint();
    EXPECT_EQ(TestLogCapture::countContaining("Stage adds Light Sun"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("Stage adds Primitive Ball"), 1);
}

// Plain children paint onto the target after the picture, unless the pane composites
// every child.
TEST(PaneOffscreenCache, PlainChildrenPaintDirectlyUnlessCompositeControls)
{
    for (const bool composite : {false, true})
    {
        SCOPED_TRACE(composite ? "composited" : "direct");
        PaneRig rig;
        rig.pane->useOffscreen = true;
        rig.pane->compositeControls = composite;
        auto* child = new AM_View_Pane(&rig.vm, {20, 20, 40, 40});
        rig.pane->addChildControl(child, kAll, false);
        child->setVisibleInLayers(true, kAll, false);
        child->setColour(addColour(rig.vm, "Child Fill", 0xc08020ffu), 0);
        // A filter that halves the picture's opacity tells which side the child is on.
        auto* fade = new AM_View_StandardFilter(&rig.vm, {0, 0, 200, 120});
        fade->Opacity = 50.0f;
        rig.pane->addChildControl(fade, kAll, false);
        fade->setVisibleInLayers(true, kAll, false);
        rig.paint();
        const std::uint32_t inside = rig.context.getPixel(40, 40);
        if (composite)
        {
            EXPECT_LT(inside >> 24, 0xC0u) << "faded with the picture";
        }
        else
        {
            EXPECT_EQ(inside, word(0xc08020ffu)) << "painted over the picture";
        }
    }
}

// A translucent picture reaches the target premultiplied once: half the pane's colour
// over a black backdrop gives half each channel, not a quarter.
TEST(PaneOffscreenCache, ATranslucentFilterChildDrawsToItsGolden)
{
    PaneRig rig({8, 8, 48, 32});
    rig.context.resize(64, 48);
    rig.context.clear();
    rig.context.setColourRGBA32(0x000000ffu);
    rig.context.fillRect({0, 0, 64, 48});
    rig.pane->setColour(addColour(rig.vm, "Bright", 0xf0a040ffu), 0);
    rig.pane->setColour(addColour(rig.vm, "Edge", 0xffffffffu), 1);
    rig.pane->useOffscreen = true;
    auto* fade = new AM_View_StandardFilter(&rig.vm, {8, 8, 48, 32});
    fade->Opacity = 50.0f;
    rig.pane->addChildControl(fade, kAll, false);
    fade->setVisibleInLayers(true, kAll, false);
    rig.paint();
    const std::uint32_t centre = rig.context.getPixel(32, 24);
    EXPECT_GE(centre >> 24, 0xFEu) << "over an opaque backdrop";
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFFu), 0xF0 / 2, 2);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFFu), 0xA0 / 2, 2);
    EXPECT_NEAR(static_cast<int>(centre & 0xFFu), 0x40 / 2, 2);
    EXPECT_EQ(rig.context.getPixel(2, 2), 0xFF000000u) << "nothing outside the pane";
    EXPECT_TRUE(GoldenPng::matches("pane_offscreen_translucent_filter",
                                   GoldenPng::fromBuffer(rig.context.getPixels(), 64, 48, rig.context.getStride()), 2));
}

// Highlighted by a layer's name: at Radius 0 the inset bounds are filled with
// BackHighlight, above 0 only a rounded outline is drawn over the background.
TEST(PaneHighlight, RadiusZeroFillsAndARadiusOutlines)
{
    const struct
    {
        float radius;
        float inset;
        std::uint32_t centre;
        std::uint32_t nearEdge; // 4 pixels in from the left edge, mid height
    } cases[] = {
        {0.0f, 0.0f, 0xff0000ffu, 0xff0000ffu},
        {0.0f, 6.0f, 0xff0000ffu, 0x00000000u},
        {8.0f, 0.0f, 0x204060ffu, 0x204060ffu},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "radius " << k.radius << " inset " << k.inset);
        PaneRig rig;
        rig.pane->setColour(addColour(rig.vm, "Glow", 0xff0000ffu), 2);
        rig.pane->Radius = k.radius;
        rig.pane->Inset = k.inset;
        rig.pane->HighlightWidth = 2.0f;
        char name[] = "Layer 1";
        rig.pane->receiveMessage(nullptr, kMsg_HighlightByName, 1, name);
        ASSERT_TRUE(rig.pane->isHighlighted());
        rig.play();
        rig.pane->drawTree(rig.context, rig.pane->getBounds(), true, true, false);
        EXPECT_EQ(rig.context.getPixel(100, 60), word(k.centre));
        EXPECT_EQ(rig.context.getPixel(4, 60), k.nearEdge ? word(k.nearEdge) : 0u);
        if (k.radius > 0.0f)
        {
            EXPECT_EQ(rig.context.getPixel(1, 60) & 0xFFFFFFu, 0xFF0000u) << "the outline";
        }
        rig.pane->receiveMessage(nullptr, kMsg_HighlightByName, 0, name);
        EXPECT_FALSE(rig.pane->isHighlighted());
    }
}

// A collapsible pane showing a layer named "-" draws nothing and takes its height from
// its parent once; another layer gives it back.
TEST(PaneCollapse, ALayerNamedDashFoldsThePaneAwayOnce)
{
    PaneRig rig;
    auto* fold = new AM_View_Pane(&rig.vm, {0, 60, 200, 60});
    rig.pane->addChildControl(fold, kAll, false);
    fold->setVisibleInLayers(true, kAll, false);
    fold->setColour(addColour(rig.vm, "Fold", 0x30c030ffu), 0);
    fold->setColour(addColour(rig.vm, "Fold Edge", 0xffffffffu), 1);
    fold->makeCollapsible();
    fold->addLayer();
    fold->setLayerName(1, "-");
    EXPECT_TRUE(fold->isCollapsed());
    EXPECT_FLOAT_EQ(rig.pane->getBounds().height, 60.0f);
    fold->selectLayer(1);
    EXPECT_FLOAT_EQ(rig.pane->getBounds().height, 60.0f) << "not shrunk twice";
    rig.play();
    AM_Context canvas;
    canvas.resize(200, 120);
    canvas.clear();
    fold->drawTree(canvas, {0, 0, 200, 120}, true, false, false);
    for (const auto& p : {std::pair{100, 90}, std::pair{0, 60}, std::pair{199, 119}})
        EXPECT_EQ(canvas.getPixel(p.first, p.second), 0u) << "no fill, graphic or border";
    fold->selectLayer(0);
    EXPECT_FALSE(fold->isCollapsed());
    EXPECT_FLOAT_EQ(rig.pane->getBounds().height, 120.0f);
    fold->drawTree(canvas, {0, 0, 200, 120}, true, false, false);
    EXPECT_EQ(canvas.getPixel(100, 90), word(0x30c030ffu));
}

// A pane with Z layer 3 is left out of the normal pass and painted by the overlay pass,
// above later siblings; back at 0 it paints in the tree again.
TEST(PaneZLayer, ZLayerThreePaintsInTheOverlayPassAboveTheTree)
{
    PaneRig rig;
    auto* raised = new AM_View_Pane(&rig.vm, {20, 20, 60, 60});
    auto* later = new AM_View_Pane(&rig.vm, {40, 40, 60, 60});
    for (AM_View_Pane* p : {raised, later})
    {
        rig.pane->addChildControl(p, kAll, false);
        p->setVisibleInLayers(true, kAll, false);
    }
    raised->setColour(addColour(rig.vm, "Raised", 0xe02020ffu), 0);
    later->setColour(addColour(rig.vm, "Later", 0x20e020ffu), 0);
    raised->setDrawLevel(3);
    rig.play();
    rig.vm.drawAll();
    EXPECT_GE(rig.vm.overlayIndex(raised), 0);
    EXPECT_EQ(rig.context.getPixel(50, 50), word(0xe02020ffu)) << "above the later sibling";

    // The normal pass alone leaves it out.
    rig.context.clear();
    rig.pane->drawTree(rig.context, rig.pane->getBounds(), true, false, false);
    EXPECT_EQ(rig.context.getPixel(30, 30), word(0x204060ffu));
    EXPECT_EQ(rig.context.getPixel(50, 50), word(0x20e020ffu));

    raised->setDrawLevel(0);
    rig.vm.drawAll();
    EXPECT_EQ(rig.vm.overlayIndex(raised), -1);
    EXPECT_EQ(rig.context.getPixel(50, 50), word(0x20e020ffu));
    EXPECT_EQ(rig.context.getPixel(30, 30), word(0xe02020ffu));
}

// An overlay pane hides what lies wholly inside it only with an opaque background.
TEST(PaneZLayer, CoversOnlyWhatLiesInsideAnOpaqueRaisedPane)
{
    const struct
    {
        std::int32_t z;
        std::uint32_t rgba;
        AM_Rect rect;
        bool covers;
    } cases[] = {
        {3, 0x102030ffu, {10, 10, 20, 20}, true},
        {0, 0x102030ffu, {10, 10, 20, 20}, false},
        {3, 0x10203080u, {10, 10, 20, 20}, false},
        {3, 0x102030ffu, {190, 10, 20, 20}, false},
    };
    for (const auto& k : cases)
    {
        PaneRig rig;
        rig.pane->setColour(addColour(rig.vm, "Cover", k.rgba), 0);
        rig.pane->setDrawLevel(k.z);
        EXPECT_EQ(rig.pane->coversRegion(k.rect), k.covers) << "z " << k.z << " rgba " << std::hex << k.rgba;
    }
}

// A renderer that can make no offscreen context: the pane paints straight onto the
// target, as without useOffscreen, and says so once.
TEST(PaneOffscreenCache, WithoutAnOffscreenContextThePaneStillPaints)
{
    PaneRig rig;
    rig.vm.refuseOffscreen = true;
    rig.pane->useOffscreen = true;
    rig.pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
    TestLogCapture log;
    rig.paint();
    rig.context.clear();
    rig.paint();
    EXPECT_EQ(rig.pane->getOffScreenContext(), nullptr);
    EXPECT_EQ(rig.context.getPixel(100, 60), word(0x204060ffu));
    EXPECT_EQ(TestLogCapture::countContaining("no offscreen context could be made"), 1);
}

// A surface in an offscreen pane is painted into the offscreen with the filters, so a
// kept picture spares it; without useOffscreen it paints like any other child. It fills
// its parent, whatever its own bounds.
TEST(PaneSurface, PaintsIntoTheOffscreenPictureOrDirectly)
{
    for (const bool offscreen : {true, false})
    {
        SCOPED_TRACE(offscreen ? "offscreen" : "direct");
        PaneRig rig;
        rig.pane->useOffscreen = offscreen;
        rig.pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
        auto* surface = new CountingSurface(&rig.vm, {0, 0, 32, 32});
        rig.pane->addChildControl(surface, kAll, false);
        auto* plate = new FlatGraphic(&rig.vm, 0x80c040ffu);
        rig.vm.addGraphic(plate);
        surface->setGraphic(plate, 0);
        rig.addFilter();
        rig.paint();
        rig.paint();
        EXPECT_EQ(surface->paints, offscreen ? 1 : 2);
        EXPECT_EQ(rig.context.getPixel(150, 100), word(0x80c040ffu)) << "over the whole parent";
    }
    // Without a graphic a surface paints nothing.
    PaneRig rig({8, 6, 150, 100});
    auto* bare = new AM_View_Surface(&rig.vm, {0, 0, 32, 32});
    rig.pane->addChildControl(bare, kAll, false);
    rig.paint();
    EXPECT_EQ(rig.context.getPixel(10, 10), word(0x204060ffu));
    EXPECT_TRUE(bare->hasFlags(AM_View_Pane::kSurfaceChild));
    // Its own offscreen context covers its parent, whose corner is its origin.
    bare->addOffScreenContext();
    ASSERT_NE(bare->getOffScreenContext(), nullptr);
    EXPECT_FLOAT_EQ(bare->getOffScreenContext()->getOrigin().x, -8.0f);
    EXPECT_FLOAT_EQ(bare->getOffScreenContext()->getOrigin().y, -6.0f);
    AM_View_Surface orphan(&rig.vm, {0, 0, 32, 32});
    TestLogCapture log;
    orphan.addOffScreenContext();
    EXPECT_EQ(orphan.getOffScreenContext(), nullptr);
    EXPECT_EQ(TestLogCapture::countEqual("AM_View_Surface::addOffScreenContext() with parent NULL"), 1);
}

// A pane away from the editor's corner composes offscreen with its corner at the
// offscreen's origin: a surface's picture, stretched or repeated as tiles (which clip to
// the pane), covers the pane from its corner and nothing outside it.
TEST(PaneSurface, APictureCoversAnOffsetPaneFromItsCorner)
{
    for (const bool tiled : {false, true})
    {
        SCOPED_TRACE(tiled ? "tiled" : "stretched");
        PaneRig rig({40, 20, 150, 70});
        rig.pane->useOffscreen = true;
        rig.pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
        auto* surface = new AM_View_Surface(&rig.vm, {0, 0, 32, 32});
        rig.pane->addChildControl(surface, kAll, true); // at the pane's corner, as a skin places it
        auto* tile = new FlatGraphic(&rig.vm, 0xe02010ffu);
        tile->setWidth(16.0f);
        tile->setHeight(16.0f);
        tile->setScalable(!tiled);
        rig.vm.addGraphic(tile);
        surface->setGraphic(tile, 0);
        rig.paint();
        EXPECT_EQ(rig.context.getPixel(41, 21), word(0xe02010ffu)) << "the pane's corner";
        EXPECT_EQ(rig.context.getPixel(189, 89), word(0xe02010ffu)) << "the far corner";
        EXPECT_EQ(rig.context.getPixel(39, 50), 0u) << "left of the pane";
        EXPECT_EQ(rig.context.getPixel(100, 91), 0u) << "below the pane";
    }
}

// Each layer has two graphics, the background (index L) and one over it (L + 32); a
// layer without a background shows layer 0's. The background decides whether a raised
// pane covers what lies under it.
TEST(PaneLayerGraphics, TheShownLayersGraphicsPaintAndDecideCovering)
{
    PaneRig rig;
    rig.pane->addLayer();
    rig.pane->addLayer();
    auto* first = new FlatGraphic(&rig.vm, 0x102030ffu);
    auto* second = new FlatGraphic(&rig.vm, 0x30405080u);
    auto* over = new FlatGraphic(&rig.vm, 0xa0a0a0ffu);
    for (AM_Graphic* g : {static_cast<AM_Graphic*>(first), static_cast<AM_Graphic*>(second),
                          static_cast<AM_Graphic*>(over)})
        rig.vm.addGraphic(g);
    first->setName("First");
    second->setName("Second");
    over->setName("Over");
    rig.pane->setProperty("graphics", 0, "First");
    rig.pane->setProperty("graphics", 1, "Second");
    rig.pane->setProperty("graphics", 33, "Over");
    rig.pane->setProperty("graphics", 64, "Over"); // past the table: ignored
    rig.pane->setDrawLevel(3);
    const struct
    {
        std::int32_t layer;
        std::int32_t first, second, over; // paints of each
        bool covers;
    } cases[] = {{0, 1, 0, 0, true}, {1, 0, 1, 1, false}, {2, 1, 0, 0, true}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.layer);
        first->paints = second->paints = over->paints = 0;
        rig.pane->selectLayer(k.layer);
        rig.pane->draw(rig.context);
        EXPECT_EQ(first->paints, k.first);
        EXPECT_EQ(second->paints, k.second);
        EXPECT_EQ(over->paints, k.over);
        EXPECT_EQ(rig.pane->coversRegion({10, 10, 20, 20}), k.covers);
    }
    // A changed graphic redraws the pane only while the shown layer draws it.
    rig.pane->selectLayer(2);
    for (const auto& [graphic, redraws] : {std::pair{first, true}, std::pair{second, false}, std::pair{over, false}})
    {
        const std::int32_t before = rig.pane->getRedrawCount();
        rig.pane->receiveMessage(nullptr, kMsg_GraphicChanged, 0, graphic);
        EXPECT_EQ(rig.pane->getRedrawCount() > before, redraws) << graphic->getName();
    }
    // The skin text names every layer and the graphics beyond the control's own slot.
    std::FILE* file = std::tmpfile();
    rig.pane->setName("Paged");
    rig.pane->outputControl(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
    for (const char* line : {"PROPERTY control='Paged' name='layer' id='2' value='Layer 3'",
                             "PROPERTY control='Paged' name='graphics' id='1' value='Second'",
                             "PROPERTY control='Paged' name='graphics' id='33' value='Over'"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}
