#include "platform/AM_Cursor.h"

#include <gtest/gtest.h>

namespace
{

// Fills the canvas with a pattern that tells rows and columns apart.
class PatternGraphic : public AM_CursorGraphic
{
public:
    PatternGraphic(float w, float h) : width(w), height(h) {}
    float getWidth() const override { return width; }
    float getHeight() const override { return height; }
    void draw(AM_CursorCanvas& canvas, float, float, float opacity) const override
    {
        ++draws;
        lastOpacity = opacity;
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
                canvas.pixels[static_cast<std::size_t>(y * canvas.rowLength + x)] =
                    0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
    }
    float width, height;
    mutable int draws = 0;
    mutable float lastOpacity = 0;
};

TEST(Cursor, SystemCursorNamesAndShapes)
{
    struct Case
    {
        int type;
        const char* name;
        bool hasHandle;
    } cases[] = {
        {0, "System.Arrow", true},        {1, "System.DragMove", false},
        {2, "System.DragCopy", false},    {3, "System.DragLink", false},
        {4, "System.NotAllowed", true},   {5, "System.ResizeLeftRight", true},
        {6, "System.ResizeUpDown", true}, {7, "System.PointingHand", true},
        {8, "System.Crosshair", true},    {9, "System.ContextualMenu", false},
        {10, "System.ClosedHand", true},  {11, "System.OpenHand", true},
        {12, "System.", false},
    };
    for (const Case& c : cases)
    {
        AM_Cursor* cursor = AM_Cursor::createSystemCursor(c.type);
        EXPECT_EQ(AM_Cursor::getName(cursor), c.name);
        EXPECT_EQ(cursor->handle() != nullptr, c.hasHandle) << c.type;
        if (cursor->handle())
        {
            EXPECT_TRUE(cursor->handle()->systemShape.has_value());
        }
        // System cursors share their handle, so a rebuild leaves them alone.
        AM_Cursor* holder = cursor;
        AM_Cursor::rebuild(holder, {10, 10, true});
        if (c.hasHandle)
        {
            EXPECT_EQ(holder, cursor);
        }
        AM_Cursor::destroy(holder);
    }
    EXPECT_EQ(AM_Cursor::getName(nullptr), "");
}

TEST(Cursor, GraphicCursorsAreUprightPixelsWithAWholePixelHotSpot)
{
    PatternGraphic graphic(4.9f, 3.2f);
    AM_Cursor cursor("Skin.Hand", &graphic, 3.7f, 5.2f, {});
    ASSERT_NE(cursor.handle(), nullptr);
    const AM_CursorHandle& h = *cursor.handle();
    EXPECT_EQ(h.hotX, 3);
    EXPECT_EQ(h.hotY, 5);
    EXPECT_EQ(h.width, 4);
    EXPECT_EQ(h.height, 3);
    EXPECT_FALSE(h.systemShape.has_value());
    ASSERT_EQ(h.pixels.size(), 12u);
    EXPECT_EQ(h.pixels[0], 0xFF000000u);         // top left
    EXPECT_EQ(h.pixels[2 * 4 + 3], 0xFF000203u); // bottom right: row 2, column 3
    EXPECT_EQ(graphic.lastOpacity, 1.0f);
}

TEST(Cursor, SizeOptionAndRebuild)
{
    PatternGraphic graphic(16, 16);
    AM_Cursor* holder = new AM_Cursor("Skin.Cross", &graphic, 1, 1, {8, 6, true});
    ASSERT_NE(holder->handle(), nullptr);
    EXPECT_EQ(holder->handle()->width, 8);
    EXPECT_EQ(holder->handle()->height, 6);
    AM_Cursor::rebuild(holder, {32, 24, true});
    EXPECT_EQ(holder->name(), "Skin.Cross");
    EXPECT_EQ(holder->handle()->width, 32);
    EXPECT_EQ(holder->handle()->height, 24);
    EXPECT_EQ(graphic.draws, 2);
    AM_Cursor::destroy(holder);
}

TEST(Cursor, NothingToDrawGivesNoHandle)
{
    PatternGraphic flat(0, 10);
    AM_Cursor noWidth("Skin.Flat", &flat, 0, 0, {});
    EXPECT_EQ(noWidth.handle(), nullptr);
    EXPECT_EQ(noWidth.name(), "Skin.Flat");
    EXPECT_EQ(flat.draws, 0);
    AM_Cursor none("Skin.None", nullptr, 0, 0, {});
    EXPECT_EQ(none.handle(), nullptr);
    // A cursor without a handle is rebuilt when its size changes.
    PatternGraphic later(0, 0);
    AM_Cursor* holder = new AM_Cursor("Skin.Later", &later, 0, 0, {});
    AM_Cursor::rebuild(holder, {4, 4, true});
    ASSERT_NE(holder->handle(), nullptr);
    EXPECT_EQ(holder->handle()->width, 4);
    AM_Cursor::destroy(holder);
}

} // namespace
