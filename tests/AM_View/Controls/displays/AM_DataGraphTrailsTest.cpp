/*
 * Runs the fade step on small pictures held in vectors and compares single pixels with exact
 * values. Pixels are 32-bit words with alpha on top, then red, green and blue, and fade changes
 * them in place. One test goes through the modes on a white picture, the other follows the shift
 * of mode 4.
 */
#include "AM_View/Controls/displays/AM_DataGraphTrails.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
using AM_DataGraphTrails::fade;
using AM_DataGraphTrails::Picture;

constexpr std::uint32_t kWhite = 0xffffffffu;

TEST(DataGraphTrails, EachModeFadesAndTintsByItsRule)
{
    const struct
    {
        const char* what;
        std::int32_t mode;
        bool scope, variant;
        float blur;
        std::uint32_t pixel;
    } cases[] = {
        {"eco clears", 0, true, false, 100, 0},
        {"glow without a scope fades to 75 %", 2, false, false, 100, 0xbfbfbfbfu},
        {"glow tints toward red", 2, true, false, 100, 0xe0e09f1cu},
        {"glow for the other products", 2, true, true, 100, 0xdb6ddb6du},
        {"fire", 3, true, false, 100, 0xe5e5b31cu},
        {"glow function, blur 100 keeps the picture", 11, true, false, 100, kWhite},
        {"glow function, blur 0 clears", 11, true, false, 0, 0},
        {"glow function, blur 50", 11, true, false, 50, 0xbebebebeu},
        {"any other mode", 7, true, false, 100, 0xe0e0a91cu},
    };
    for (const auto& c : cases)
    {
        // Index 5 is pixel (1, 1), which has neighbours on all sides. As the picture is white
        // throughout, mixing with them changes nothing and the mode's own factors show.
        std::vector<std::uint32_t> px(4 * 3, kWhite);
        fade(Picture{px.data(), 4, 3}, c.mode, c.scope, c.variant, c.blur);
        EXPECT_EQ(px[5], c.pixel) << c.what << std::hex << " got " << px[5];
    }
}

TEST(DataGraphTrails, WindMovesRightAndUpAndEmptiesTheEdges)
{
    const std::int32_t w = 6, h = 5;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = kWhite - static_cast<std::uint32_t>(i);
    // The copy is needed because fade overwrites the picture it reads from.
    const auto before = px;
    fade(Picture{px.data(), w, h}, 4, true, false, 100);
    for (std::int32_t x = 0; x < w; ++x)
        EXPECT_EQ(px[static_cast<std::size_t>((h - 1) * w + x)], 0u) << "bottom row " << x;
    for (std::int32_t y = 0; y < h; ++y)
        EXPECT_EQ(px[static_cast<std::size_t>(y * w)], 0u) << "left column " << y;
    // (3, 1) now holds what (1, 3) held, faded: alpha and red x 230, green x 200, no blue.
    const std::uint32_t was = before[static_cast<std::size_t>(3 * w + 1)];
    // The product is formed before the shift: 255 * 230 >> 8 is 229 and 255 * 200 >> 8 is 199, so
    // the result is 0xe5e5c700.
    const std::uint32_t a = (was >> 24) * 230 >> 8, r = ((was >> 16) & 0xff) * 230 >> 8,
                        g = ((was >> 8) & 0xff) * 200 >> 8;
    EXPECT_EQ(px[static_cast<std::size_t>(1 * w + 3)], (a << 24) | (r << 16) | (g << 8));
    // Nothing comes in from outside the picture.
    EXPECT_EQ(px[static_cast<std::size_t>(0 * w + 1)], 0u);
}
} // namespace
