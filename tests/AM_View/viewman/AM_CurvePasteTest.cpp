// Bezier curve text written and read back, script text turned into curves, and what a
// paste into a curve editor makes of the clipboard's text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "AM_View/viewman/AM_CurvePaste.h"
#include "AM_View/graphics/AM_SvgCurve.h"
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"
#include "support/LogCapture.h"

namespace curve_paste_test
{
using UnoSpline::Array;
using UnoSpline::Point;
namespace Flag = UnoSpline::Flag;

// Builds a curve from (x, y) pairs; everything but the position keeps the defaults of Point.
// Callers index points[] in the order of the list, which they give with rising x.
std::unique_ptr<Array> curveOf(std::initializer_list<std::pair<float, float>> xy)
{
    auto a = std::make_unique<Array>();
    for (const auto& [x, y] : xy)
    {
        Point q;
        q.x = x;
        q.y = y;
        a->insertPoint(q, -1);
    }
    return a;
}

// Wraps one text under the given key, so a test can offer the same text as different clipboard
// formats.
AM_Clipboard::Items clipboardWith(const std::string& text, std::int32_t key)
{
    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.setString(text, key);
    items.add(item);
    return items;
}

TEST(CurveText, ACopiedCurveReadsBackButForItsSelection)
{
    auto a = curveOf({{0, 0}, {0.4f, 0.7f}, {1, 1}});
    a->morphType = 2;
    // The bits of -0.25f are 0xBE800000. Read as a signed 32-bit integer that is -0x41800000,
    // hence the '-41800000' expected in the text below.
    a->points[1].inX = -0.25f; // a negative pattern, written with a minus
    a->points[1].flags |= Flag::HasMorphVector | Flag::Selected | Flag::LoopStart;
    a->points[1].morphX = 0.5f;
    a->points[2].flags |= Flag::LoopEnd;
    const std::string text = a->toText(false, 1);
    EXPECT_NE(text.find("IV = '-41800000/"), std::string::npos) << text;
    std::string message;
    const auto back = UnoSpline::curveFromScriptText(text, message);
    EXPECT_EQ(message, "SUCCESS");
    ASSERT_EQ(back->pointCount, 3);
    EXPECT_EQ(back->morphType, 2);
    for (int i = 0; i < 3; ++i)
    {
        const Point &p = a->points[i], &q = back->points[i];
        // Comparing bit patterns demands an exact round trip, including the sign, which a float
        // comparison would not check for zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q.inX), std::bit_cast<std::uint32_t>(p.inX)) << i;
        EXPECT_EQ(q.outY, p.outY) << i;
        EXPECT_EQ(q.morphX, p.morphX) << i;
        // Selection is the one flag that must not survive; the morph and loop flags set above have
        // to come back.
        EXPECT_EQ(q.flags, p.flags & ~Flag::Selected) << i;
    }
}

TEST(CurveText, SelectedPointsOnlyAndTheLoopLine)
{
    // Points 1 and 3 sit at x 0.25 and 0.75, the same places as the loop start and end, so the
    // loop can be expressed either by the curve's fields or by flags on those points.
    auto a = curveOf({{0, 0}, {0.25f, 1}, {0.5f, 0.2f}, {0.75f, 0.8f}, {1, 0}});
    a->curveFlags = UnoSpline::CurveFlag::Envelope;
    a->loopStartX = 0.25f;
    a->loopEndX = 0.75f;
    a->points[1].flags |= Flag::Selected;
    a->points[3].flags |= Flag::Selected;
    const std::string selected = a->toText(true, 1);
    EXPECT_EQ(std::count(selected.begin(), selected.end(), '\n'), 5) << selected;
    EXPECT_EQ(selected.find("LoopRegion"), std::string::npos);
    // The loop bounds are written as float bit patterns in hex: 0.25f is 3E800000 and 0.75f is
    // 3F400000. The line belongs to the full text only, not to the selected points.
    EXPECT_NE(a->toText(false, 1).find("LoopRegion Start = '3E800000' End = '3F400000'"), std::string::npos);
    a->points[1].flags |= Flag::LoopStart;
    a->points[3].flags |= Flag::LoopEnd;
    EXPECT_EQ(a->toText(false, 1).find("LoopRegion"), std::string::npos) << "the points carry the loop";
}

TEST(CurveText, ScriptTextWithoutACurveOrWithAnErrorIsRefused)
{
    std::string message;
    UnoSpline::curveFromScriptText("// nothing\n", message);
    EXPECT_EQ(message, "No Curve to deOsmify");
    UnoSpline::curveFromScriptText("Curve ID=1\nBogusCommand x=1\n", message);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(message.rfind("Error in Line", 0), 0u) << message;

    auto target = curveOf({{0, 0}, {1, 1}});
    // A copy taken before the refused text, to show that a failed apply leaves the target
    // unchanged.
    const auto before = std::make_unique<Array>(*target);
    EXPECT_FALSE(UnoSpline::applyModuleScriptText(*target, nullptr, "Curve ID=1\nPX XY='0/0'\n"))
        << "one point is no curve";
    EXPECT_FALSE(target->differsFrom(*before));
    const auto falling = curveOf({{0, 1}, {1, 0}});
    EXPECT_TRUE(UnoSpline::applyModuleScriptText(*target, nullptr, falling->toText(false, 1)));
    // The falling line is y = 1 - x, giving 0.75 at x = 0.25. The target's old rising line would
    // have given 0.25, so the value proves the curve was replaced.
    EXPECT_FLOAT_EQ(target->valueAt(0.25f, false), 0.75f);
}

TEST(CurvePaste, TheClipboardsTextIsTakenByItsKind)
{
    const auto falling = curveOf({{0, 1}, {1, 0}});
    const std::string bezier = falling->toText(false, 1);
    const std::string svg = writeCurveSvg(*falling, 100, 10);
    // The svg cases below depend on both markers being in the generated text, so the test stops
    // here if the writer no longer produces them.
    ASSERT_NE(svg.find("xml version"), std::string::npos);
    ASSERT_NE(svg.find("svg version"), std::string::npos);
    const struct
    {
        const char* name;
        std::string text;
        std::int32_t key;
        // The expected return value; it also decides whether the target's shape is checked
        // afterwards.
        bool pasted;
    } cases[] = {
        {"bezier text", bezier, 24, true},
        {"module script", bezier, 20, true},
        {"svg", svg, 21, true},
        {"svg as plain text, a bezier header too", svg + "\n// ostra Bezier Curve\n// Version 1.0\n", 24,
         true},
        {"svg key without its header", bezier, 21, false},
        {"fit curve without MaxPoints", "Wave Value=phase\nFitCurve ID=1\n", 24, false},
        {"plain words", "hello", 24, false},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh rising line, so a curve pasted by an earlier case cannot
        // make a later one pass.
        auto target = curveOf({{0, 0}, {1, 1}});
        TestLogCapture log;
        EXPECT_EQ(classifyPastedCurveText(clipboardWith(c.text, c.key), *target), c.pasted) << c.name;
        if (c.pasted)
        {
            // The rising line now falls (an SVG drawing keeps its own margins).
            EXPECT_GT(target->valueAt(0.25f, false), target->valueAt(0.75f, false)) << c.name;
        }
        // Only text under key 24 that matches no known kind is expected to log the message. The
        // svg key without its header also fails, but must do so without that line.
        const bool unknown = c.key == 24 && !c.pasted;
        EXPECT_EQ(log.countEqual("Pasted Text looks like neither .svg nor .osm"), unknown ? 1 : 0) << c.name;
    }
    // A clipboard with no items at all has to be refused as well.
    auto target = curveOf({{0, 0}, {1, 1}});
    EXPECT_FALSE(classifyPastedCurveText(AM_Clipboard::Items(), *target));
}
} // namespace curve_paste_test
