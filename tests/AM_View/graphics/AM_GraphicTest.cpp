/*
 * Checks graphics as a tree of named nodes: how they are named, loaded, adjusted, painted as
 * frames or tiles, and written to and read from skin text. Small derived classes stand in for real
 * drawing, one recording the paint calls it gets and one decoding from a map in memory. Bitmaps
 * load in passes driven by a message whose counter the receivers share, and adjustments run on the
 * bytes during the load. Adjustments of a parent add to those of its child, so the tests set both.
 */
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AM_View/PixelDefinitions.h"
#include "support/ViewGraphics.h"

#include "support/LogCapture.h"

namespace
{
// What a frame was asked for, kept in call order, so a test can check which frames were painted
// and with which blend.
struct PaintCall
{
    std::string frame;
    float position, extra, alpha;
};

// A frame that records how it was asked to paint.
struct RecordingGraphic : AM_Graphic
{
    // Points to the test's own vector, which has to outlive the frame.
    std::vector<PaintCall>* calls;
    RecordingGraphic(const char* frameName, std::vector<PaintCall>* log) : AM_Graphic(nullptr, 0), calls(log)
    {
        setName(frameName);
    }
    void paint(AM_Context&, const AM_Rect&, float position, float extra, float alpha, const AM_Colour*,
               const AM_Colour*) override
    {
        calls->push_back({getName(), position, extra, alpha});
    }
};

// A bitmap whose "file" is a buffer in memory, as the renderers' classes decode files.
struct MemoryPng : AM_PngGraphic
{
    static std::map<std::string, std::vector<std::uint8_t>>& files()
    {
        // A function-local static lives until the program ends, so entries added by one test
        // remain for later ones.
        static std::map<std::string, std::vector<std::uint8_t>> f;
        return f;
    }
    std::vector<std::uint8_t> pixels;
    bool loaded = false;
    std::int32_t loads = 0;

    MemoryPng(AM_ViewMan* vm, const char* path) : AM_PngGraphic(vm, path, 0) {}
    bool isLoaded() override { return loaded; }
    bool ensureLoaded() override { return loaded || load(); }
    bool load() override
    {
        // Counted before the lookup, so failed attempts show up as well.
        ++loads;
        auto it = files().find(filePath);
        if (it == files().end()) return false;
        // The bytes are copied because the adjustments work in place; the stored file stays as it
        // was and can be loaded again by another image. applyAdjustments wants a count of pixels,
        // hence the division by 4.
        pixels = it->second;
        applyAdjustments(pixels.data(), static_cast<std::int32_t>(pixels.size() / 4), 1.0f);
        // Set only on success, so after a failure ensureLoaded tries again.
        loaded = true;
        return true;
    }
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override
    {
    }
};

// A plain graphic for the skin lines.
struct PlainGraphic : AM_Graphic
{
    using AM_Graphic::AM_Graphic;
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override
    {
    }
};

std::string writeLines(AM_Graphic& g)
{
    return ViewGraphics::skinLines(g, kMsg_WriteSkin);
}
} // namespace

TEST(Graphic, NewGraphicsAndBitmapNames)
{
    // Read before the graphic is built, because the default name uses the counter's value at that
    // moment.
    const std::int32_t counter = AM_Graphic::graphicCounter();
    PlainGraphic g(nullptr, 7);
    EXPECT_EQ(std::string(g.getName()), "Shape " + std::to_string(counter));
    EXPECT_EQ(g.getWidth(), 256.0f);
    EXPECT_EQ(g.getHeight(), 256.0f);
    EXPECT_TRUE(g.isScalable());
    EXPECT_EQ(g.getKind(), 0);
    EXPECT_EQ(g.findByNameAndId(g.getName(), 7), &g);
    EXPECT_EQ(g.findByNameAndId(g.getName(), 8), nullptr);

    struct Case
    {
        std::string path, name;
    } cases[] = {
        {"knob.png", "knob"},
        {"skin/images/a_long_folder_name/knob.png", "skin/images/a_long_folder_name"},
        {"a.pn", "a.pn"},
    };
    for (const Case& c : cases)
    {
        MemoryPng png(nullptr, c.path.c_str());
        // A four-letter extension such as ".png" is dropped and the folders stay in the name. The
        // second path is too long for a name and keeps only its first 30 characters, while
        // getFilePath still returns it in full. "a.pn" has just four characters and is left alone.
        EXPECT_EQ(std::string(png.getName()), c.name) << c.path;
        EXPECT_EQ(std::string(png.getFilePath()), c.path);
        EXPECT_EQ(png.getKind(), 1);
    }
}

TEST(Graphic, LongPathsAreRefusedNotCut)
{
    AM_ViewMan vm;
    const std::string longPath = std::string(250, 'd') + "/knob.png";
    // The path is 250 + 9 = 259 characters. A file is stored under its first 255, so an
    // implementation that cut the path would find and load this wrong image.
    MemoryPng::files()[longPath.substr(0, 255)] = {1, 2, 3, 255};
    TestLogCapture log;
    MemoryPng png(&vm, longPath.c_str());
    EXPECT_EQ(log.countContaining("refused"), 1);
    EXPECT_STREQ(png.getFilePath(), "");
    // With a user and a pending message the image meets the other conditions for loading, so only
    // the refused path can hold it back.
    png.addUser(0);
    std::int32_t pass = 0;
    png.receiveMessage(nullptr, kMsg_LoadPending, 0, &pass);
    EXPECT_EQ(png.loads, 0);
    EXPECT_FALSE(png.isLoaded());
}

TEST(Graphic, PendingImagesLoadTenAPass)
{
    MemoryPng::files()["img.png"] = {10, 20, 30, 255};
    std::vector<std::unique_ptr<MemoryPng>> images;
    for (int i = 0; i < 12; ++i)
    {
        images.push_back(std::make_unique<MemoryPng>(nullptr, "img.png"));
        images.back()->addUser(0);
    }
    MemoryPng unused(nullptr, "img.png");
    std::int32_t pass = 0;
    // The graphics share one counter through the message's pointer. It reaches 10 after the tenth
    // load, and the last two images have to wait for the next pass.
    for (auto& g : images)
        g->receiveMessage(nullptr, kMsg_LoadPending, 0, &pass);
    unused.receiveMessage(nullptr, kMsg_LoadPending, 0, &pass);
    std::int32_t loaded = 0;
    for (auto& g : images)
        loaded += g->isLoaded();
    EXPECT_EQ(loaded, 10);
    EXPECT_FALSE(unused.isLoaded());
    pass = 0;
    for (auto& g : images)
        g->receiveMessage(nullptr, kMsg_LoadPending, 0, &pass);
    // Only the two left over count in the second pass; images already loaded do not use up its
    // room.
    EXPECT_EQ(pass, 2);
}

TEST(Graphic, AdjustmentsOnDecodedPixels)
{
    struct Case
    {
        const char* what;
        float exposure, parentExposure;
        std::vector<std::uint8_t> in, out;
        bool transparent;
    } cases[] = {
        {"untouched", 0, 0, {10, 100, 200, 255}, {10, 100, 200, 255}, false},
        {"untouched translucent", 0, 0, {10, 20, 30, 128}, {10, 20, 30, 128}, true},
        {"exposure 3 doubles",
         3,
         0,
         {10, 100, 200, 255, 0, 1, 128, 255},
         {20, 200, 255, 255, 0, 2, 255, 255},
         false},
        {"parent's exposure adds", 1.5f, 1.5f, {10, 100, 200, 255}, {20, 200, 255, 255}, false},
        // un-premultiplied, doubled, premultiplied again (by 256, rounded)
        {"translucent doubles", 3, 0, {32, 64, 0, 128}, {63, 127, 0, 128}, true},
    };
    for (const Case& c : cases)
    {
        PlainGraphic parent(nullptr, 0);
        auto* png = new MemoryPng(nullptr, "x.png");
        parent.add(png);
        parent.setAdjustment(0, c.parentExposure);
        png->setAdjustment(0, c.exposure);
        std::vector<std::uint8_t> px = c.in;
        // Exposure works in thirds of a doubling, 2^(3 / 3) = 2, and 200 * 2 is held at 255. In
        // the translucent case 32 at alpha 128 is 63 without premultiplication, 126 when doubled,
        // and (126 * 128 + 127) >> 8 = 63 again.
        png->applyAdjustments(px.data(), static_cast<std::int32_t>(px.size() / 4), 1.0f);
        EXPECT_EQ(px, c.out) << c.what;
        // The flag must be right even when there is nothing to adjust. In that case the bytes stay
        // exact too, where a trip through straight colour would lose a step.
        EXPECT_EQ(png->hasTransparentPixels(), c.transparent) << c.what;
    }
}

// Gamma, offset and the HSV shifts, the graphic's own and its parent's, on opaque and
// translucent pixels: each byte as the adjustment's definition computes it.
TEST(Graphic, AdjustmentsFollowTheirDefinition)
{
    using PixelDefinitions::byteOf;
    struct Case
    {
        const char* what;
        // The index selects the adjustment: 0 exposure, 1 offset, 2 gamma, 3 hue in degrees, 4
        // saturation and 5 value, both in percent.
        float own[6], parent[6];
        float gamma;
    } cases[] = {
        {"loader gamma", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2.2f},
        {"offset and gamma", {0, 20, -0.5f, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1.0f},
        {"exposure down with the parent's offset", {-3, 0, 0, 0, 0, 0}, {0, -10, 0.5f, 0, 0, 0}, 1.0f},
        {"hue past a turn", {0, 0, 0, 200, 0, 0}, {0, 0, 0, 190, 0, 0}, 1.0f},
        {"saturation and value", {0, 0, 0, 0, 30, -20}, {0, 0, 0, 0, -50, 0}, 1.0f},
        {"all at once", {1, 5, 0.2f, 45, 10, 5}, {0.5f, 0, 0, 10, 0, 0}, 0.8f},
    };
    std::vector<std::uint32_t> opaque, translucent;
    for (std::uint32_t k = 0; k < 64; ++k)
    {
        // The multipliers spread the 64 pixels over the byte range in a repeatable way. Pixel 1
        // has blue 37, green 104 and red 253.
        const std::uint32_t b = (k * 37) & 0xFF, g = (k * 91 + 13) & 0xFF, r = (k * 53 + 200) & 0xFF;
        opaque.push_back(0xFF000000u | r << 16 | g << 8 | b);
        // Alpha starts at 1 and never becomes 0, so the colour can be recovered by division.
        // Multiplying by a / 255 keeps the colour bytes at or below alpha.
        const std::uint32_t a = 1 + (k * 29) % 255;
        translucent.push_back(a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255));
    }
    for (const Case& c : cases)
        for (const std::vector<std::uint32_t>* image : {&opaque, &translucent})
        {
            const bool transparent = image == &translucent;
            const auto P = [&](int i) { return double(c.parent[i]); };
            const double gain = std::pow(2.0, (P(0) + c.own[0]) / 3.0);
            const double offset = P(1) + c.own[1];
            // Own gamma, parent gamma and loader gamma add up. The floor of 0.001 keeps 1 / m
            // finite and positive when the sum is zero or less.
            const double m = std::max(0.001, P(2) + c.own[2] + c.gamma);
            const auto mapped = [&](std::int32_t i) {
                // The inner max keeps the base of the power from going negative, which would give
                // NaN. For the offset case with m = 0.5, byte 100 gives (120 / 255)^2 * 255 + 0.5
                // = 56.97, cut to 56.
                const double v = std::trunc(std::pow(std::max(0.0, (i * gain + offset) / 255.0), 1.0 / m) * 255.0 + 0.5);
                return static_cast<std::int32_t>(std::clamp(v, 0.0, 255.0));
            };
            const float h = c.parent[3] + c.own[3];
            const float s = (c.parent[4] + c.own[4]) * 0.01f, v = (c.parent[5] + c.own[5]) * 0.01f;

            PlainGraphic parent(nullptr, 0);
            auto* png = new MemoryPng(nullptr, "x.png");
            parent.add(png);
            std::vector<std::uint8_t> px;
            for (int i = 0; i < 6; ++i)
            {
                // All six are set on both graphics, zeros included, so the expected sums below use
                // the same inputs as the code under test.
                parent.setAdjustment(i, c.parent[i]);
                png->setAdjustment(i, c.own[i]);
            }
            for (const std::uint32_t w : *image)
                for (int k = 0; k < 4; ++k)
                    px.push_back(static_cast<std::uint8_t>(byteOf(w, k)));
            png->applyAdjustments(px.data(), static_cast<std::int32_t>(image->size()), c.gamma);
            EXPECT_EQ(png->hasTransparentPixels(), transparent) << c.what;

            for (std::size_t p = 0; p < image->size(); ++p)
            {
                const std::uint32_t w = (*image)[p];
                const std::int32_t a = byteOf(w, 3);
                std::int32_t bytes[3];
                // The curve applies to straight colour, so translucent bytes have their alpha
                // divided out first. Mapping the premultiplied byte would make the result depend
                // on the alpha.
                for (int k = 0; k < 3; ++k)
                    bytes[k] = mapped(transparent ? PixelDefinitions::unpremultiplied(a, byteOf(w, k)) : byteOf(w, k));
                // The colour shifts come after the curve, and without any shift the conversion is
                // skipped so that the comparison can be exact.
                if (h != 0.0f || s != 0.0f || v != 0.0f)
                {
                    float hue, sat, val;
                    PixelDefinitions::hsvOf(bytes[0], bytes[1], bytes[2], hue, sat, val);
                    hue += h;
                    // With shifts of 200 and 190, a hue of 50 becomes 440 and then 80. Just one
                    // turn is taken off.
                    if (hue > 360.0f) hue -= 360.0f;
                    const auto shifted =
                        PixelDefinitions::bytesOfHsv(hue, std::clamp(sat + s, 0.0f, 1.0f), std::clamp(val + v, 0.0f, 1.0f));
                    std::copy(shifted.begin(), shifted.end(), bytes);
                }
                for (int k = 0; k < 3; ++k)
                {
                    // Premultiplying shifts by 8, a division by 256, with 127 added for rounding.
                    // Opaque pixels skip this step, as it would turn 255 into 254.
                    const std::int32_t want = transparent ? (bytes[k] * a + 127) >> 8 : bytes[k];
                    // The HSV round trip works in floats; a byte may round the other way.
                    const std::int32_t slack = h != 0.0f || s != 0.0f || v != 0.0f ? 1 : 0;
                    ASSERT_LE(std::abs(px[p * 4 + k] - want), slack)
                        << c.what << (transparent ? " translucent" : " opaque") << " pixel " << p << " byte " << k;
                }
                ASSERT_EQ(px[p * 4 + 3], a) << c.what;
            }
        }
}

TEST(Graphic, MultiFramePaintsTheFramesForAValue)
{
    struct Case
    {
        const char* name;
        std::int32_t frames;
        float position, led;
        std::vector<PaintCall> expected;
    } cases[] = {
        {"dial_rot300", 31, 0.5f, 0, {{"f15", 0.5f, 0.0f, 1.0f}, {"f16", 0.5f, 10.0f, 0.0f}}},
        {"dial_rot300", 31, 0.51f, 0, {{"f15", 0.51f, -3.0f, 1.0f}, {"f16", 0.51f, 7.0f, 0.3f}}},
        {"dial_rot300", 31, 1.0f, 0, {{"f30", 1.0f, 0.0f, 1.0f}}},
        {"strip", 3, 0.74f, 0, {{"f01", 0.74f, 0.0f, 1.0f}}},
        {"strip", 3, 0.75f, 0, {{"f02", 0.75f, 0.0f, 1.0f}}},
        {"lamp_LED", 2, 0.8f, 0.5f, {{"f00", 1.0f, 0.0f, 0.8f}, {"f01", 1.0f, 0.0f, 0.4f}}},
        {"lamp_LED", 2, 0.8f, 1.0f, {{"f01", 1.0f, 0.0f, 0.8f}}},
        {"lamp_LED", 2, 0.8f, 1e30f, {}},
        {"dial_rot300", 31, std::nanf(""), 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<PaintCall> calls;
        AM_MultiFrameGraphic strip(nullptr, 0);
        strip.setName(c.name);
        for (std::int32_t i = c.frames - 1; i >= 0; --i)
        {
            char frameName[16];
            std::snprintf(frameName, sizeof frameName, "f%02d", i);
            strip.add(new RecordingGraphic(frameName, &calls));
        }
        ASSERT_EQ(strip.getNumFrames(), c.frames);
        strip.setLedValue(c.led);
        AM_Context context;
        strip.paint(context, {0, 0, 10, 10}, c.position, 0, 1, nullptr, nullptr);
        ASSERT_EQ(calls.size(), c.expected.size()) << c.name << " " << c.position;
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ(calls[i].frame, c.expected[i].frame) << c.name << " " << c.position;
            EXPECT_NEAR(calls[i].position, c.expected[i].position, 1e-4f);
            EXPECT_NEAR(calls[i].extra, c.expected[i].extra, 1e-3f) << c.name << " " << c.position;
            EXPECT_NEAR(calls[i].alpha, c.expected[i].alpha, 1e-3f) << c.name << " " << c.position;
        }
    }
}

TEST(Graphic, FramesStaySortedAndNonGraphicsAreRefused)
{
    std::vector<PaintCall> calls;
    AM_MultiFrameGraphic strip(nullptr, 0);
    for (const char* n : {"b", "a", "c", "bb"})
        strip.add(new RecordingGraphic(n, &calls));
    std::string order;
    for (std::int32_t i = 0; i < strip.getNumFrames(); ++i)
        order += std::string(strip.getFrame(i)->getName()) + ",";
    EXPECT_EQ(order, "a,b,bb,c,");
    EXPECT_EQ(strip.findFrameIndex("bb"), 2);
    EXPECT_EQ(strip.findFrameIndex("zz"), -1);
    EXPECT_STREQ(strip.getFrame(99)->getName(), "c");
    EXPECT_STREQ(strip.getFrame(-3)->getName(), "a");

    TestLogCapture log;
    PlainGraphic g(nullptr, 0);
    // A refused child stays the caller's.
    AM_Tree notAGraphic;
    g.add(&notAGraphic);
    EXPECT_EQ(g.getFirstChild(), nullptr);
    EXPECT_EQ(log.countContaining("TROUBLE in AM_Graphic::add!"), 1);
}

TEST(Graphic, SkinLinesRoundTrip)
{
    AM_ViewMan vm;
    PlainGraphic g(&vm, 0);
    g.setName("panel");
    g.setWidth(120.5f);
    g.setHeight(33);
    g.setScalable(false);
    g.setAdjustment(0, 15);
    g.setAdjustment(2, 0.25f);
    const std::string text = writeLines(g);
    EXPECT_NE(text.find("\n\nGRAPHIC name='panel' path='0' type='no type'"), std::string::npos) << text;
    EXPECT_NE(text.find("\nGR_PROPERTY graphic='panel' name='width' id='0' value='120.50'"),
              std::string::npos);
    EXPECT_NE(text.find("name='scalable' id='0' value='no'"), std::string::npos);
    EXPECT_EQ(text.find("name='Offset'"), std::string::npos) << "defaults are left out";

    PlainGraphic back(&vm, 0);
    back.setName("panel");
    std::size_t at = 0;
    while ((at = text.find("GR_PROPERTY", at)) != std::string::npos)
    {
        char propertyName[64] = {}, value[64] = {};
        std::sscanf(text.c_str() + at, "GR_PROPERTY graphic='%*[^']' name='%63[^']' id='%*d' value='%63[^']'",
                    propertyName, value);
        back.readProperty(propertyName, 0, value);
        ++at;
    }
    EXPECT_EQ(back.getWidth(), 120.5f);
    EXPECT_EQ(back.getHeight(), 33.0f);
    EXPECT_FALSE(back.isScalable());
    EXPECT_FLOAT_EQ(back.getOwnAdjustment(0), 15.0f);
    EXPECT_FLOAT_EQ(back.getOwnAdjustment(2), 0.25f);
    EXPECT_EQ(writeLines(back), text);

    vm.setReducedOutput(true);
    EXPECT_EQ(writeLines(g).find("name='width'"), std::string::npos);
    // Bitmaps are never written as GRAPHIC lines, even while used.
    MemoryPng png(&vm, "knob.png");
    png.addUser(0);
    EXPECT_EQ(writeLines(png), "");
}

// A graphic that is repeated, not stretched, covers its area without seams at a fractional
// scale too: every tile starts and ends on a device pixel, so none of their edges blends a
// translucent graphic in twice or leaves a pixel short of it.
TEST(Graphic, RepeatedTilesLeaveNoSeamsAtFractionalScales)
{
    for (const float scale : {1.0f, 1.1f, 1.25f, 1.3f, 1.5f, 2.0f})
    {
        AM_ViewMan vm(nullptr, nullptr);
        ViewGraphics::SolidGraphic grain(&vm, "Grain", 0xffffff80u);
        grain.setWidth(64.0f);
        grain.setHeight(64.0f);
        grain.setScalable(false);
        const AM_Rect area{0.0f, 0.0f, 300.0f, 200.0f};
        const auto w = static_cast<std::int32_t>(std::ceil(area.width * scale));
        const auto h = static_cast<std::int32_t>(std::ceil(area.height * scale));
        AM_Context context;
        context.resize(w, h);
        context.setScale(scale, w, h);
        context.clear();
        grain.paintFill(context, area, 0.0f, nullptr, nullptr);
        const std::uint32_t first = context.getPixel(0, 0);
        std::int32_t seams = 0;
        for (std::int32_t y = 0; y < h - 1; ++y)
            for (std::int32_t x = 0; x < w - 1; ++x)
                seams += context.getPixel(x, y) != first;
        EXPECT_EQ(seams, 0) << "at scale " << scale;
    }
}
