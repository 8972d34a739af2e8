#include "AM_View/Cairo/AM_DX2D_Graphic.h"

#include <gtest/gtest.h>

#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "tests/AM_View/Software/PngFixtures.h"
#include "tests/support/TempFolder.h"

namespace
{
std::uint32_t pixelOf(AM_Context& c, int x, int y)
{
    AM_BitmapAccess a;
    c.bitmapAccess(a, 0, "test");
    return a.pixels ? a.pixels[std::size_t(y) * std::size_t(a.stride) + std::size_t(x)] : 0xDEADBEEFu;
}

// A 2 x 2 RGBA file of one colour.
std::string writeSquare(const TempFolder& folder, const char* name, std::uint8_t r, std::uint8_t alpha)
{
    PngFixtures::File file;
    file.width = 2;
    file.height = 2;
    file.samples.assign(16, 0);
    for (std::size_t i = 0; i < 16; i += 4)
    {
        file.samples[i] = r;
        file.samples[i + 3] = alpha;
    }
    const std::string path = folder.file(name);
    EXPECT_TRUE(PngFixtures::write(path, file));
    return path;
}
} // namespace

// One upload per target and generation; the CPU copy goes with the upload and the file
// is read again for a new generation.
TEST(DXNativeGraphic, UploadsOncePerTargetGeneration)
{
    TempFolder folder;
    AM_DX2D_Graphic graphic(nullptr, writeSquare(folder, "red.png", 255, 255), "red", 1);
    EXPECT_EQ(graphic.fileLoads(), 0) << "nothing is read before it is needed";
    AM_DX2D_Context c(8, 8, true);

    c.beginFrame();
    graphic.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    graphic.paint(c, {4, 4, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    c.endFrame();
    EXPECT_EQ(graphic.uploads(), 1);
    EXPECT_EQ(graphic.fileLoads(), 1);
    EXPECT_FALSE(graphic.hasCpuPixels()) << "freed after the upload";
    EXPECT_TRUE(graphic.prepared());
    EXPECT_EQ(pixelOf(c, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(c, 6, 6), 0xFFFF0000u);

    // A lost device gives a new target generation: read and uploaded again.
    c.beginFrame();
    c.setColourRGBA32(0x000000FFu);
    c.fillRect({0, 0, 1, 1});
    c.dxStateRecord()->currentTarget->injectEndDrawFailure(d2d::D2DERR_RECREATE_TARGET);
    c.endFrame();
    c.beginFrame();
    graphic.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    c.endFrame();
    EXPECT_EQ(graphic.uploads(), 2);
    EXPECT_EQ(graphic.fileLoads(), 2);
    EXPECT_EQ(c.totals().aggFallbacks, 0u);
}

// A new gamma index reloads the file at that gamma; indices outside 0, 1, 3, 4 are 2.2.
TEST(DXNativeGraphic, GammaChangeReloads)
{
    const struct
    {
        std::int32_t index;
        double gamma;
    } table[] = {{0, 2.6}, {1, 2.4}, {2, 2.2}, {3, 2.05}, {4, 1.9}, {5, 2.2}, {-1, 2.2}};
    for (const auto& t : table)
        EXPECT_DOUBLE_EQ(AM_DX2D_Graphic::gammaForIndex(t.index), t.gamma) << t.index;

    TempFolder folder;
    AM_DX2D_Graphic graphic(nullptr, writeSquare(folder, "mid.png", 128, 255), "mid", 1);
    AM_DX2D_Context c(4, 4, true);
    c.beginFrame();
    graphic.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    c.endFrame();
    const std::uint32_t neutral = pixelOf(c, 1, 1);
    graphic.setGammaIndex(0);
    EXPECT_FALSE(graphic.prepared());
    c.beginFrame();
    graphic.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    c.endFrame();
    EXPECT_EQ(graphic.fileLoads(), 2);
    EXPECT_EQ(graphic.uploads(), 2);
    EXPECT_NE(pixelOf(c, 1, 1), neutral);

    // The editor's reload walk drops what was loaded; the next draw reads the file again.
    EXPECT_FALSE(graphic.reload(true));
    EXPECT_FALSE(graphic.prepared());
    c.beginFrame();
    graphic.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    c.endFrame();
    EXPECT_EQ(graphic.fileLoads(), 3);
}

// Size and transparency come from the file; a missing file answers 0 and draws nothing
// but a counted fallback; other contexts get nothing.
TEST(DXNativeGraphic, SizesTransparencyAndMissingFiles)
{
    TempFolder folder;
    AM_DX2D_Graphic opaque(nullptr, writeSquare(folder, "opaque.png", 10, 255), "opaque", 1);
    AM_DX2D_Graphic almost(nullptr, writeSquare(folder, "almost.png", 10, 254), "almost", 2);
    EXPECT_EQ(opaque.getWidth(), 2.0f);
    EXPECT_EQ(opaque.getHeight(), 2.0f);
    EXPECT_FALSE(opaque.hasTransparentPixels());
    EXPECT_EQ(almost.getWidth(), 2.0f);
    EXPECT_TRUE(almost.hasTransparentPixels());

    AM_DX2D_Graphic missing(nullptr, folder.file("none.png"), "none", 3);
    EXPECT_EQ(missing.getWidth(), 0.0f);
    EXPECT_TRUE(missing.notLoaded());
    AM_DX2D_Context c(4, 4, true);
    c.beginFrame();
    missing.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    missing.paint(c, {0, 0, 4, 4}, 0, 0, 0.999f, nullptr, nullptr); // the transformed path
    c.endFrame();
    EXPECT_EQ(c.totals().aggFallbacks, 2u);

    AM_Context plain;
    plain.resize(4, 4);
    opaque.paint(plain, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
    EXPECT_EQ(pixelOf(plain, 1, 1), 0u);
}

// A graphic of an editor loads at the gamma the editor's graphics-gamma setting chose.
TEST(DXNativeGraphic, TheEditorsGammaSettingChoosesTheLoadGamma)
{
    TempFolder folder;
    const std::string path = writeSquare(folder, "mid.png", 128, 255);
    const auto drawn = [](AM_DX2D_Graphic& g)
    {
        AM_DX2D_Context c(4, 4, true);
        c.beginFrame();
        g.paint(c, {0, 0, 4, 4}, 0, 0, 1.0f, nullptr, nullptr);
        c.endFrame();
        return pixelOf(c, 1, 1);
    };
    AM_DX2D_Graphic neutral(nullptr, path, "neutral", 1);
    AM_DX2D_Graphic darker(nullptr, path, "darker", 2);
    darker.setGammaIndex(4);
    const std::uint32_t atNeutral = drawn(neutral);
    const std::uint32_t atDarker = drawn(darker);
    ASSERT_NE(atNeutral, atDarker);

    AM_ViewMan vm;
    vm.setGraphicsGamma(4);
    AM_DX2D_Graphic ofEditor(&vm, path, "of the editor", vm.nextObjectId());
    EXPECT_EQ(drawn(ofEditor), atDarker);
    vm.setGraphicsGamma(2);
    AM_DX2D_Graphic ofNeutralEditor(&vm, path, "of a neutral editor", vm.nextObjectId());
    EXPECT_EQ(drawn(ofNeutralEditor), atNeutral);
}
