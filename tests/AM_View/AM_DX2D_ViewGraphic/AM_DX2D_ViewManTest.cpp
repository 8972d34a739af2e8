/*
 * Checks how the renderer kind given to AM_DX2D_ViewMan shapes what it creates. The kind picks the
 * main context, off-screen contexts must follow the same choice, and menu icons must come out
 * alike for both. The managers are built with null pointers for their first three arguments, and
 * their contexts must exist all the same.
 */
#include "AM_View/AM_DX2D_ViewGraphic/AM_DX2D_ViewMan.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/AM_DX2D_ViewGraphic/AM_DX2D_Context.h"
#include "AM_View/AM_DX2D_ViewGraphic/AM_DXHybrid_Context.h"
#include "AM_View/AM_Graphic.h"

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
        // Only kind 1 is native; 2 and -1 show that other values end at the hybrid context instead
        // of failing.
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

        // Width and height are cut to whole pixels, 15.9 to 15 and 0.5 to 0, and the position has
        // no influence. A height of 0 still yields a context object.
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
        // Colours are set as RGBA but icon pixels hold ARGB, so red 0xFF0000FF reads back as
        // 0xFFFF0000. Index 15 * 16 + 15 = 255 is the last pixel, in the blue half; a bottom-up
        // icon would swap the two.
        EXPECT_EQ(icon->pixels[0], 0xFFFF0000u) << "top row first, kind " << kind;
        EXPECT_EQ(icon->pixels[15 * 16 + 15], 0xFF0000FFu) << kind;
    }
}
