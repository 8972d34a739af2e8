#include "AM_View/Window/AM_DX2D_ViewMan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/Hybrid/AM_DXHybrid_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Cairo/AM_DX2D_Graphic.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "AM_View/Window/AM_GraphicFactory.h"

namespace
{
// Paints its top half red and its bottom half blue, whatever the rectangle.
class HalvesGraphic : public AM_Graphic
{
public:
    HalvesGraphic() : AM_Graphic(nullptr, 1) {}
    void paint(AM_Context& c, const AM_Rect& r, float, float, float, const AM_Colour*, const AM_Colour*) override
    {
        c.setColourRGBA32(0xFF0000FFu);
        c.fillRect({r.x, r.y, r.width, r.height / 2});
        c.setColourRGBA32(0x0000FFFFu);
        c.fillRect({r.x, r.y + r.height / 2, r.width, r.height / 2});
    }
};
} // namespace

TEST(DX2DViewMan, RendererKindChoosesTheContext)
{
    const struct
    {
        std::int32_t kind;
        bool native;
        const char* name;
    } table[] = {{0, false, "DXHYBRID_MAIN_Context"},
                 {2, false, "DXHYBRID_MAIN_Context"},
                 {-1, false, "DXHYBRID_MAIN_Context"},
                 {1, true, "DX2D_MAIN_Context"}};
    for (const auto& t : table)
    {
        AM_DX2D_ViewMan vm(nullptr, nullptr, nullptr, 0, t.kind);
        ASSERT_NE(vm.getContext(), nullptr) << t.kind;
        EXPECT_EQ(vm.isNative(), t.native) << t.kind;
        EXPECT_EQ(dynamic_cast<AM_DX2D_Context*>(vm.getContext()) != nullptr, t.native) << t.kind;
        EXPECT_EQ(dynamic_cast<AM_DXHybrid_Context*>(vm.getContext()) != nullptr, !t.native) << t.kind;
        EXPECT_STREQ(vm.getContext()->getName(), t.name);

        auto offscreen = vm.createOffscreenContext({3.0f, 4.0f, 15.9f, 0.5f});
        ASSERT_NE(offscreen, nullptr);
        EXPECT_EQ(offscreen->getPixelWidth(), 15) << t.kind;
        EXPECT_EQ(offscreen->getPixelHeight(), 0) << t.kind;
        EXPECT_EQ(dynamic_cast<AM_DX2D_Context*>(offscreen.get()) != nullptr, t.native);
    }
}

// A menu icon is size x size pixels of the graphic, top row first; no graphic or a size
// below 1 gives none.
TEST(DX2DViewMan, MenuIcons)
{
    HalvesGraphic graphic;
    for (std::int32_t kind : {0, 1})
    {
        AM_DX2D_ViewMan vm(nullptr, nullptr, nullptr, 0, kind);
        EXPECT_EQ(vm.createMenuIconBitmap(&graphic, 0), nullptr);
        EXPECT_EQ(vm.createMenuIconBitmap(nullptr, 16), nullptr);
        auto icon = vm.createMenuIconBitmap(&graphic, 16);
        ASSERT_NE(icon, nullptr) << kind;
        EXPECT_EQ(icon->size, 16);
        ASSERT_EQ(icon->pixels.size(), 256u);
        EXPECT_EQ(icon->pixels[0], 0xFFFF0000u) << "top row first, kind " << kind;
        EXPECT_EQ(icon->pixels[15 * 16 + 15], 0xFF0000FFu) << kind;
    }
}

// The image folder's graphics are made for the editor's renderer: the native renderer
// draws only its own graphics, every other renderer the software ones.
TEST(DX2DViewMan, ImageFilesBecomeGraphicsOfTheRenderer)
{
    const struct
    {
        std::int32_t kind; // -1: the software renderer's view manager
        bool native;
    } table[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& t : table)
    {
        std::unique_ptr<AM_Win_ViewMan> vm;
        if (t.kind < 0)
            vm = std::make_unique<AM_AGG_ViewMan>(nullptr, nullptr, nullptr, 0);
        else
            vm = std::make_unique<AM_DX2D_ViewMan>(nullptr, nullptr, nullptr, 0, t.kind);
        std::unique_ptr<AM_Graphic> g(AM_MakePngGraphic(*vm, "/nonexistent/knob.png", "knob", vm->nextObjectId()));
        ASSERT_NE(g, nullptr) << t.kind;
        EXPECT_STREQ(g->getName(), "knob");
        EXPECT_EQ(dynamic_cast<AM_DX2D_Graphic*>(g.get()) != nullptr, t.native) << t.kind;
        EXPECT_EQ(dynamic_cast<AM_AGG_Graphic*>(g.get()) != nullptr, !t.native) << t.kind;
    }
}

namespace
{
// A filter that takes its time over the pane's picture.
class SlowPaneFilter : public AM_View_Filter
{
public:
    SlowPaneFilter(AM_ViewMan* vm, const AM_Rect& r) : AM_View_Filter(vm, r, "SlowPaneFilter", nullptr) {}
    void applyFilter(AM_Context&) override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

protected:
    const char* nullMessage() const override { return "slow filter without pixels"; }
};

// A played pane composing offscreen with its picture kept, optionally over a slow filter.
AM_View_Pane* statisticsPane(AM_ViewMan& vm, const char* name, bool slow)
{
    constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    auto* pane = new AM_View_Pane(&vm, {0, 0, 64, 48});
    pane->setName(name);
    vm.getSkinRoot()->addChildControl(pane, kAll, false);
    if (slow)
    {
        auto* filter = new SlowPaneFilter(&vm, {0, 0, 64, 48});
        pane->addChildControl(filter, kAll, false);
        filter->setLayerMask(kAll);
    }
    pane->setVisibleInLayers(true, kAll, false);
    pane->setEditMode(false);
    pane->useOffscreen = true;
    pane->keepOffscreenCached = AM_View_Pane::kAlwaysCache;
    return pane;
}
} // namespace

// On the native renderer a pane's offscreen composition is timed into the thread's paint
// statistics while the thread collects them; a kept picture costs nothing, and the
// hybrid renderer, which composes in software, is not counted.
TEST(DX2DViewMan, OffscreenPanesFeedTheThreadsPaintStatistics)
{
    for (const std::int32_t kind : {1, 0})
    {
        SCOPED_TRACE(kind);
        AM_DX2D_ViewMan vm(nullptr, nullptr, nullptr, 0, kind);
        vm.clearSetup();
        std::unique_ptr<AM_Context> target = vm.createOffscreenContext({0, 0, 64, 48});
        ASSERT_NE(target, nullptr);
        AM_DXPaintStatistics& statistics = AM_DXPaintStatistics::thisThread();
        statistics = AM_DXPaintStatistics{};
        const auto paint = [&](AM_View_Pane* pane) { pane->drawTree(*target, pane->getBounds(), true, false, false); };

        paint(statisticsPane(vm, "Unwatched", false));
        EXPECT_EQ(statistics.count, 0u) << "not collecting";

        statistics.collecting = true;
        AM_View_Pane* slow = statisticsPane(vm, "Slow Pane", true);
        AM_View_Pane* quick = statisticsPane(vm, "Quick Pane", false);
        paint(quick);
        paint(slow);
        paint(slow);
        ASSERT_NE(slow->getOffScreenContext(), nullptr);
        const bool native = kind == 1;
        EXPECT_EQ(statistics.count, native ? 2u : 0u) << "the kept picture is not composed again";
        if (native)
        {
            EXPECT_EQ(statistics.slowestName, "Slow Pane");
            EXPECT_GE(statistics.slowestSeconds, 0.019);
            EXPECT_GT(statistics.seconds, statistics.slowestSeconds) << "the sum holds both";
        }
        statistics = AM_DXPaintStatistics{};
    }
}
