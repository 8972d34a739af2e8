// Random sizes, scales, origins, clips, rectangles (any float bit pattern), blend modes
// and resampling filters through drawing one context into another, followed by a random
// filter on the target: no read or write may leave either buffer, whose exact sizes let
// the address sanitizer see one word too far, and no float may become an undefined
// integer.
#include <cstdint>
#include <cstring>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "FuzzReader.h"

namespace
{
struct Reader : FuzzReader
{
    float number() { return FuzzReader::number(0.73f); }
};

void setUp(AM_Context& c, Reader& in)
{
    const std::int32_t w = 1 + in.byte() % 48;
    const std::int32_t h = 1 + in.byte() % 48;
    c.resize(w, h);
    c.setScale(in.number(), w, h);
    c.setOrigin(in.number(), in.number());
    c.setClipRect({in.number(), in.number(), in.number(), in.number()});
    std::uint32_t* p = c.getPixels();
    for (std::int32_t i = 0; i < w * h; ++i)
        p[i] = static_cast<std::uint32_t>(in.byte()) * 0x01010101u ^ static_cast<std::uint32_t>(in.byte())
                                                                         << 8;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{{data, size}};
    AM_Context source, target;
    setUp(source, in);
    setUp(target, in);
    target.setResampleFilter(in.byte() % 9);
    target.setBlendMode(in.byte() % 16);
    const AM_Rect rect{in.number(), in.number(), in.number(), in.number()};
    const std::int32_t mode = static_cast<std::int32_t>(in.byte() % 17) - 1;
    source.drawOffscreen(target, rect, mode);
    source.drawOffscreenScaled(target, rect, mode);
    const float a = in.number(), b = in.number(), c = in.number(), d = in.number();
    switch (in.byte() % 17)
    {
    case 0:
        target.alpha(a);
        break;
    case 1:
        target.mask(&source, a, b > 0);
        break;
    case 2:
        target.copyMask(&source);
        break;
    case 3:
        target.greyscale();
        break;
    case 4:
        target.copyRedValueToAlpha();
        break;
    case 5:
        target.blur4(a, b, c, d);
        break;
    case 6:
        target.blur8(a, b, c, d, d, c, b, a);
        break;
    case 7:
        target.blurDirectional(a, b);
        break;
    case 8:
        target.brightnessContrast(a, b);
        break;
    case 9:
        target.gamma(a);
        break;
    case 10:
        target.gauss(a);
        break;
    case 11:
        target.sharpen(a);
        break;
    case 12:
        target.noise(a, b);
        break;
    case 13:
        target.dither(a);
        break;
    case 14:
        target.tint(a, b, c);
        break;
    case 15:
        target.hsv(a, b, c, d > 0);
        break;
    default:
        target.bump();
        break;
    }
    std::uint32_t w = target.getPixel(0, 0);
    blendPixel(w, source.getPixel(0, 0), mode);
    return 0;
}
