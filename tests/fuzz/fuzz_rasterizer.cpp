// Random paths, clips and shadings through the software rasterizer: coordinates of any
// float bit pattern (NaN, infinities, huge values) and paths far outside the buffer must
// never write outside the clip or past the buffer, whose exact size lets the address
// sanitizer see a single word too far.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_PathRasterizer.h"
#include "FuzzReader.h"

namespace
{
// Coordinates mostly near the buffer, sometimes any float.
struct Reader : FuzzReader
{
    float coordinate() { return number(0.37f); }
};

// Colours every pixel from its position, so shaded fills run too.
struct Stripes : PathShader
{
    bool shadePixel(const vec2& p, AM_Colour& c) override
    {
        c.setRGBAf(p.x / 64.0f, p.y / 64.0f, 0.5f, 0.75f);
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{{data, size}};
    const std::int32_t width = 1 + in.byte() % 48;
    const std::int32_t height = 1 + in.byte() % 48;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0x11223344u);

    AM_PathRasterizer r;
    r.pixels = pixels.data();
    r.stride = width * 4;
    r.clipLeft = in.byte() % width;
    r.clipTop = in.byte() % height;
    r.clipRight = r.clipLeft + 1 + in.byte() % (width - r.clipLeft);
    r.clipBottom = r.clipTop + 1 + in.byte() % (height - r.clipTop);
    const std::uint8_t shading = in.byte();
    r.shading = shading % 4;
    AM_Colour colour;
    colour.setRGBA8(in.byte(), in.byte(), in.byte(), in.byte());
    AM_Colour end;
    if (shading & 0x10)
    {
        end.setRGBA8(in.byte(), in.byte(), in.byte(), in.byte());
        end.setLocation(in.byte() / 200.0f);
        colour.add(new AM_Colour(end));
        colour.setRotation(in.byte() % 9);
    }
    r.colour = &colour;
    Stripes stripes;
    r.shader = &stripes;
    r.gradientStart = {in.coordinate(), in.coordinate()};
    r.gradientEnd = {in.coordinate(), in.coordinate()};

    // Two fills with the same rasterizer: the first one's leftovers must not reach the second.
    for (int fill = 0; fill < 2; ++fill)
    {
        std::vector<vec2> path;
        const std::size_t n = in.byte();
        for (std::size_t i = 0; i < n && in.size; ++i)
            path.push_back(in.byte() == 0xFF ? kBreakMarker : vec2{in.coordinate(), in.coordinate()});
        softwareFillPath(r, path);
    }
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            const bool inside = x >= r.clipLeft && x < r.clipRight && y >= r.clipTop && y < r.clipBottom;
            if (!inside && pixels[static_cast<std::size_t>(y * width + x)] != 0x11223344u) std::abort();
        }
    return 0;
}
