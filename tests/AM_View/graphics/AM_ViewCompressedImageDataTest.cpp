/*
 * Checks how a picture is reduced to horizontal runs of visible pixels and how those runs are
 * written back. Tests fill a context, call compressFrom and compare the runs' positions, bytes or
 * restored pixels. The state is 1 after a capture and 0 after a null or empty source, so it tells
 * a captured but fully transparent picture from no picture at all.
 */
#include "AM_View/graphics/AM_ViewCompressedImageData.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "support/LogCapture.h"

namespace
{
// A context whose rows are wider in memory than in pixels, as renderers' buffers can be.
class StridedContext : public AM_Context
{
public:
    // Row y begins at word y * s, so with w = 3 and s = 5 two words per row lie beyond the
    // picture. In the initialiser of words, s and h are the parameters; the members of those names
    // are set after it.
    StridedContext(std::int32_t w, std::int32_t h, std::int32_t s)
        : words(static_cast<std::size_t>(s * h), 0u), w(w), h(h), s(s)
    {
    }
    void bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label) override
    {
        // Lends a pointer into words, so this context has to outlive the access.
        out = {words.data(), w, h, s, label, mode};
    }
    std::vector<std::uint32_t> words;
    std::int32_t w, h, s;
};

struct CapturedRun
{
    std::int32_t x, y, length;
};

// Copies positions and lengths only, which lets a whole result be compared with a literal list;
// pixel bytes are checked separately.
std::vector<CapturedRun> runsOf(const AM_ViewCompressedImageData& data)
{
    std::vector<CapturedRun> out;
    for (const auto& r : data.getRuns())
        out.push_back({r->startX, r->rowY, r->length});
    return out;
}

// Has to stay in CapturedRun's namespace: the vector comparison inside EXPECT_EQ finds it by
// argument-dependent lookup.
bool operator==(const CapturedRun& a, const CapturedRun& b)
{
    return a.x == b.x && a.y == b.y && a.length == b.length;
}
} // namespace

TEST(CompressedImageData, RunsOfVisiblePixels)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> row; // one row of pixel words
        std::vector<CapturedRun> runs;
    };
    const Case cases[] = {
        {"transparent", {0, 0, 0, 0}, {}},
        {"opaque", {~0u, ~0u, ~0u}, {{0, 0, 3}}},
        {"last pixel visible", {0, 0, 0x80000000u}, {{2, 0, 1}}},
        {"alpha 1 belongs to a run, colour under alpha 0 does not",
         {0x01000000u, 0x00FFFFFFu, 0xFF000000u, 0x01000000u},
         {{0, 0, 1}, {2, 0, 2}}},
        {"two runs", {0xFF000000u, 0xFF000000u, 0, 0, 0x10000000u, 0}, {{0, 0, 2}, {4, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        AM_Context context;
        context.resize(static_cast<std::int32_t>(c.row.size()), 1);
        for (std::size_t x = 0; x < c.row.size(); ++x)
            context.setPixel(static_cast<std::int32_t>(x), 0, c.row[x]);
        AM_ViewCompressedImageData data;
        data.compressFrom(&context);
        // Holds for the transparent row as well, which is captured but has no runs.
        EXPECT_EQ(data.getState(), 1) << c.what;
        EXPECT_EQ(runsOf(data), c.runs) << c.what;
    }
}

TEST(CompressedImageData, OpaqueImageGivesOneRunPerRow)
{
    AM_Context context;
    context.resize(7, 5);
    // Neighbouring pixels differ in colour here, so a run must depend on alpha alone and not on
    // equal colours.
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            context.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 16 + y));
    AM_ViewCompressedImageData data;
    data.compressFrom(&context);
    std::vector<CapturedRun> expected;
    for (std::int32_t y = 0; y < 5; ++y)
        expected.push_back({0, y, 7});
    EXPECT_EQ(runsOf(data), expected);
}

TEST(CompressedImageData, PixelBytesAreRedGreenBlueAlpha)
{
    AM_Context context;
    context.resize(1, 1);
    // The word reads as alpha 0x80, red 0x11, green 0x22, blue 0x33; the stored bytes put alpha
    // last.
    context.setPixel(0, 0, 0x80112233u);
    AM_ViewCompressedImageData data;
    data.compressFrom(&context);
    ASSERT_EQ(data.getRuns().size(), 1u);
    const std::uint8_t* p = data.getRuns()[0]->pixels.get();
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x33);
    EXPECT_EQ(p[3], 0x80);
}

TEST(CompressedImageData, StrideBeyondTheWidthIsIgnored)
{
    StridedContext context(3, 2, 5);
    // Fills the words past the width too, so a scan that used the stride as width would report
    // runs longer than 3.
    for (auto& w : context.words)
        w = 0xFF000000u;
    AM_ViewCompressedImageData data;
    data.compressFrom(&context);
    EXPECT_EQ(runsOf(data), (std::vector<CapturedRun>{{0, 0, 3}, {0, 1, 3}}));
}

TEST(CompressedImageData, WritingBackRestoresThePixels)
{
    std::mt19937 random(11);
    AM_Context source;
    source.resize(33, 17);
    for (std::int32_t y = 0; y < 17; ++y)
        for (std::int32_t x = 0; x < 33; ++x)
        {
            // About a third of the pixels are forced transparent to break the rows into many runs.
            // Each colour value is at most its alpha, as in premultiplied pixels: with a = 128 the
            // red lies in 0 to 128.
            const std::uint32_t a = random() % 3 == 0 ? 0u : random() % 256u;
            source.setPixel(x, y,
                            a ? (a << 24) | ((random() % (a + 1)) << 16) | ((random() % (a + 1)) << 8) : 0u);
        }
    AM_ViewCompressedImageData data;
    data.compressFrom(&source);
    AM_Context target;
    target.resize(33, 17);
    data.writeTo(target);
    for (std::int32_t y = 0; y < 17; ++y)
        for (std::int32_t x = 0; x < 33; ++x)
            ASSERT_EQ(target.getPixel(x, y), source.getPixel(x, y)) << x << "," << y;

    AM_Context smaller; // runs reaching beyond it are cut
    smaller.resize(10, 4);
    data.writeTo(smaller);
    // The last corner of the small target shows that cutting a run still keeps the part that fits.
    EXPECT_EQ(smaller.getPixel(9, 3), source.getPixel(9, 3));
}

TEST(CompressedImageData, LongStretchesSplitIntoSeveralRuns)
{
    AM_Context context;
    // A run holds at most 65535 pixels, so 140000 becomes 65535 + 65535 + 8930.
    context.resize(140000, 1);
    for (std::int32_t x = 0; x < 140000; ++x)
        context.setPixel(x, 0, 0xFF000000u | static_cast<std::uint32_t>(x));
    AM_ViewCompressedImageData data;
    data.compressFrom(&context);
    EXPECT_EQ(runsOf(data), (std::vector<CapturedRun>{{0, 0, 65535}, {65535, 0, 65535}, {131070, 0, 8930}}));
    AM_Context target;
    target.resize(140000, 1);
    data.writeTo(target);
    // Samples both sides of the first split, the start of the third run and the last pixel, where
    // a wrong offset would show.
    for (const std::int32_t x : {0, 65534, 65535, 131070, 139999})
        EXPECT_EQ(target.getPixel(x, 0), context.getPixel(x, 0)) << x;
}

TEST(CompressedImageData, NothingToCaptureLeavesStateZero)
{
    AM_ViewCompressedImageData data;
    AM_Context context;
    context.resize(2, 2);
    context.setPixel(0, 0, 0xFF000000u);
    // Captures something first, so that the null call is seen to drop earlier runs and state.
    data.compressFrom(&context);
    EXPECT_EQ(data.getState(), 1);
    data.compressFrom(nullptr);
    EXPECT_EQ(data.getState(), 0);
    EXPECT_TRUE(data.getRuns().empty());
    AM_Context empty;
    data.compressFrom(&empty);
    EXPECT_EQ(data.getState(), 0);

    TestLogCapture log;
    const std::uint32_t word = 0xFF000000u;
    AM_ViewPixelRun run(7, 0, &word, 0);
    EXPECT_EQ(log.countContaining("error: AM_ViewPixelRun::AM_ViewPixelRun -> dataLengthInPixels == 0"), 1);
    EXPECT_EQ(run.length, 0);
}
