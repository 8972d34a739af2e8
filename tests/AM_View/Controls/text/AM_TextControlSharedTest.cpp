// The text controls' shared drawing: a text keeps inside the box it is drawn in.

#include "AM_View/Controls/text/AM_TextControlShared.h"

#include <gtest/gtest.h>

#include <vector>

#include "AM_View/graphics/AM_Context.h"

namespace
{
// Records the clip in force at each drawText call.
struct ClipRecordingContext : AM_Context
{
    std::vector<AM_Rect> clips;
    void drawText(const char*, const AM_Rect&, std::int32_t, std::int32_t) override
    {
        clips.push_back(getClipRect());
    }
};
} // namespace

// The context lets a text wider than its rectangle run on by up to 8 pixels, away from its
// aligned side; drawn for a control, it stops at the box's side it runs towards (a redraw of
// the box alone would leave the tail behind), and the clip is the caller's again afterwards.
TEST(TextControlShared, ATextStopsAtTheSideOfItsBoxItRunsTowards)
{
    const AM_Rect box{30.0f, 12.0f, 40.0f, 14.0f};
    for (std::int32_t alignment = 0; alignment < 3; ++alignment)
        for (std::int32_t vAlignment = 0; vAlignment < 3; ++vAlignment)
        {
            ClipRecordingContext c;
            c.setScale(1.0f, 200, 60);
            const AM_Rect before = c.getClipRect();
            AM_TextControl::drawAligned(c, "a text far wider than its box", box, alignment, vAlignment,
                                        10.0f);
            ASSERT_EQ(c.clips.size(), 1u);
            const AM_Rect& clip = c.clips.front();
            // Alignment 0 is left, 1 centred, 2 right.
            if (alignment != 0)
            {
                EXPECT_GE(clip.x, box.x) << alignment << "/" << vAlignment;
            }
            if (alignment != 2)
            {
                EXPECT_LE(clip.x + clip.width, box.x + box.width) << alignment << "/" << vAlignment;
            }
            EXPECT_LT(clip.x, box.x + 1.0f) << "the text's start is inside";
            EXPECT_GT(clip.x + clip.width, box.x + box.width - 1.0f) << "and so is its end";
            EXPECT_GT(clip.height, 0.0f);
            EXPECT_FLOAT_EQ(c.getClipRect().x, before.x);
            EXPECT_FLOAT_EQ(c.getClipRect().width, before.width);
        }
}
