// The filter controls' common pass, the standard and bump filters, the stack adjustment
// graphics and the float-map Gaussian they share.
#include "AM_View/effects/AM_ViewFilters.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_FastRandom.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewFilterPixels.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_View_Filter::AM_View_Filter(AM_ViewMan* vm, const AM_Rect& r, const char* type, const char* const* slotNames)
    : AM_ViewEffect(vm, r, type, slotNames)
{
    addFlags(kFilterFlag);
}

// With ParentBounds set but no parent rectangle to be had, the control's own bounds are used, so
// the returned reference is valid either way.
const AM_Rect& AM_View_Filter::getFilterArea() const
{
    return ParentBounds && getParentRect() ? *getParentRect() : getBounds();
}

// Runs the cheap tests first and touches the bitmap last. The pane pointer is tested before its
// members are read, and the pixels are checked before applyFilter, which subclasses supply. Only
// unusable pixels are logged; the other refusals return false silently.
bool AM_View_Filter::paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                                 std::uint32_t stateFlags)
{
    if (!visible || (stateFlags & kStateHidden)) return false;
    if (!pane || !pane->paintsOffscreen) return false;
    // The filter area only decides whether the filter runs at all: applyFilter is handed the
    // context and no rectangle.
    if (!rectsTouch(getFilterArea(), paintArea)) return false;
    if (needsPaneOverlap() && !rectsTouch(pane->bounds, paintArea)) return false;
    if (!pane->offscreen) return false;
    AM_BitmapAccess a;
    pane->offscreen->bitmapAccess(a, 2, "filter");
    if (!filterPixelsUsable(a))
    {
        AM_STD::logPrintf("%s", nullMessage());
        return false;
    }
    applyFilter(*pane->offscreen);
    return true;
}

// ---------------------------------------------------------------------------------------
// Pixels and maps

bool filterPixelsUsable(const AM_BitmapAccess& a)
{
    // The stride counts pixels, not bytes, and must be at least the width, which also rules out
    // negative (bottom-up) strides. Code after this test relies on at least one pixel being there.
    return a.pixels && a.width >= 1 && a.height >= 1 && a.stride >= a.width;
}

// Each product stays at or below 254, so no byte carries into the next. By this rounding k = 255
// is not quite neutral: 255 gives (65025 + 127) >> 8 = 254, while bytes up to 127 come back
// unchanged.
std::uint32_t multiplyWord(std::uint32_t word, std::uint32_t k)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= mulByte((word >> shift) & 0xFFu, k) << shift;
    return out;
}

std::uint32_t GradientPixels::at(float position, float alphaFactor) const
{
    float rgba[4];
    evaluateGradientStops(stops.data(), stops.size(), position, alphaFactor, rgba);
    const std::uint32_t a = colourByte(rgba[3]);
    const float af = static_cast<float>(a);
    return (a << 24) | (std::uint32_t{truncToByte(rgba[0] * af)} << 16) |
           (std::uint32_t{truncToByte(rgba[1] * af)} << 8) | truncToByte(rgba[2] * af);
}

namespace
{
// Each round of the blur takes 14 off the radius, so this cap limits the loop to 74 rounds.
constexpr float kMaxFloatMapRadius = 1024.0f;
} // namespace

// Splits a large radius into several smaller Gaussians run one after the other, as repeated blurs
// add up to a wider one. Radius 20 becomes 19: the first round uses u = 15 (31 weights, sigma 5)
// and leaves 5, the second uses u = 6 (13 weights, sigma 2) and leaves -9, which ends the loop.
// Radius 1 becomes 0 and leaves the map alone. The map must be packed, w values to a row; a short
// map or a radius that is not finite is refused.
void gaussFloatMap(std::vector<float>& map, std::int32_t w, std::int32_t h, float radius)
{
    if (w < 1 || h < 1 || map.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
    if (!std::isfinite(radius)) return;
    // Far beyond any radius the records allow; a radius from skin text of 1e30 would never
    // get smaller by 14 in floats.
    float r = std::min(kMaxFloatMapRadius, radius >= 1.0f ? radius - 1.0f : radius);
    // The line buffer holds the longer side, so maps of any size blur alike.
    std::vector<float> line(static_cast<std::size_t>(std::max(w, h)));
    float kernel[31];
    while (r > 0.0f)
    {
        const float o = r;
        r = o - 14.0f;
        float t = std::min(15.0f, o + 1.0f);
        // A remainder below 1 widens this round as well, so t can come close to 16. The size
        // formula would then give 33 weights, hence the limit of 31, the length of the kernel
        // array.
        if (r > 0.0f && r < 1.0f) t += r;
        const float u = std::max(1.0f, t);
        const std::int32_t n = std::min(31, 2 * static_cast<std::int32_t>(u + 0.5f) + 1);
        const std::int32_t half = n / 2;
        const double sigma = u / 3.0;
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            const double d = i - half;
            const double k = std::exp(-d * d / (2.0 * sigma * sigma)) / std::sqrt(2.0 * M_PI * sigma * sigma);
            kernel[i] = static_cast<float>(k);
            sum += k;
        }
        // Cutting the bell off at the ends loses some of its area. Dividing by the sum makes the
        // weights add up to 1, so a constant map keeps its level.
        for (std::int32_t i = 0; i < n; ++i)
            kernel[i] = static_cast<float>(kernel[i] / sum);

        // Blurs parallel lines one at a time: `across` steps from line to line, `along` from value
        // to value within a line. Results gather in the line buffer first, because later sums
        // still need the unblurred neighbours. Positions beyond an end repeat the end value.
        auto pass = [&](std::int32_t lines, std::ptrdiff_t across, std::int32_t length, std::ptrdiff_t along) {
            for (std::int32_t l = 0; l < lines; ++l)
            {
                float* base = map.data() + l * across;
                for (std::int32_t x = 0; x < length; ++x)
                {
                    float s = 0.0f;
                    for (std::int32_t j = 0; j < n; ++j)
                        s += kernel[j] * base[std::clamp(x - half + j, 0, length - 1) * along];
                    line[static_cast<std::size_t>(x)] = s;
                }
                for (std::int32_t x = 0; x < length; ++x)
                    base[x * along] = line[static_cast<std::size_t>(x)];
            }
        };
        // Rows first, then columns over the result; together they equal a two-dimensional Gaussian
        // at far lower cost.
        pass(h, w, w, 1);
        pass(w, 1, h, w);
    }
}

// ---------------------------------------------------------------------------------------
// Standard filter

namespace
{
// The order fixes the slot indices: applyFilter tests slot 0 and addNoise takes its gradient from
// slot 1.
const char* const kStandardSlots[] = {"reserved", "Noise Gradient", nullptr};
const char* const kNoSlots[] = {nullptr};

// The seed of a filter's noise: its name's characters (as signed bytes) weighted by
// position, so equal names give equal noise and repaints never flicker.
std::uint32_t nameSeed(const char* name)
{
    std::uint32_t s = 0;
    // The sum is unsigned, so long names wrap around without undefined behaviour. The signed char
    // cast gives the same seed whether or not plain char is signed. "AB" gives 16453 x (65 + 2 x
    // 66) = 3241241, "BA" gives 3224788, and an empty name gives 0.
    for (std::uint32_t i = 0; name[i]; ++i)
        s += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[i]))) * 16453u *
             (i + 1u);
    return s;
}

float nextSample(AM_FastRandom& g)
{
    return g.nextOneToTwo() - 1.0f;
}
} // namespace

AM_View_StandardFilter::AM_View_StandardFilter(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kStandardSlots)
{
}

// The positions are the values of Tint that applyFilter tests: 0 and 1 go to hsv and 2 to tint.
// The empty name ends the list, and the static array keeps the returned pointer valid.
const AM_Name32* AM_View_StandardFilter::tintNames()
{
    static const AM_Name32 names[] = {AM_Name32("Shift"), AM_Name32("Hue"), AM_Name32("Tint"), AM_Name32()};
    return names;
}

// Only position 1 has its own branch in addNoise; 0 and both "n/a" entries take the gradient path.
const AM_Name32* AM_View_StandardFilter::noiseTypeNames()
{
    static const AM_Name32 names[] = {AM_Name32("Mono/Gradient"), AM_Name32("Coloured"), AM_Name32("n/a"),
                                      AM_Name32("n/a"), AM_Name32()};
    return names;
}

// Writes 13 records without a bounds check, so the caller's array must have room for them. They
// are built on the addresses of this control's fields.
std::int32_t AM_View_StandardFilter::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = yesNoProperty("ParentBounds", &ParentBounds, true);
    records[n++] = floatProperty("Opacity", &Opacity, 0.0f, 100.0f, 100.0f, 0.25f);
    records[n++] = floatProperty("Brightness", &Brightness, -100.0f, 100.0f, 0.0f, 0.25f);
    records[n++] = floatProperty("Contrast", &Contrast, -100.0f, 100.0f, 0.0f, 0.25f);
    records[n++] = floatProperty("Gamma", &Gamma, 0.0f, 2.0f, 1.0f, 0.01f);
    records[n++] = integerProperty("Tint", &Tint, tintNames(), 0.0f, 2.0f, 0.0f);
    records[n++] = floatProperty("Hue", &Hue, -360.0f, 360.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("Saturation", &Saturation, -100.0f, 100.0f, 0.0f, 0.25f);
    records[n++] = floatProperty("Value", &Value, -100.0f, 100.0f, 0.0f, 0.25f);
    // Minimum and default 1 although the field starts at 0 (no blur): 1 blurs nothing.
    records[n++] = floatProperty("Blur", &Blur, 1.0f, 10.0f, 1.0f, 0.01f);
    records[n++] = integerProperty("Noise Type", &NoiseType, noiseTypeNames(), 0.0f, 3.0f, 0.0f);
    records[n++] = floatProperty("Noise", &Noise, 0.0f, 100.0f, 0.0f, 0.25f);
    records[n++] = floatProperty("Noise Softness", &NoiseSoftness, 0.0f, 100.0f, 0.0f, 0.25f);
    return n;
}

bool AM_View_StandardFilter::paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                                         std::uint32_t stateFlags)
{
    // Stored before the base runs, because applyFilter gets only the context and needs this
    // rectangle for the reserved fill. A direct call to applyFilter must be preceded by
    // setPaneRect.
    if (pane) paneRect = pane->bounds;
    return AM_View_Filter::paintFilter(pane, paintArea, visible, stateFlags);
}

// The steps run in a fixed order, each on the result of the one before: noise is added after the
// blur, so it stays sharp, but before the hue step, so it is recoloured too. Opacity comes last
// and fades everything, the reserved fill included. A step whose settings are neutral is skipped.
void AM_View_StandardFilter::applyFilter(AM_Context& context)
{
    AM_STD::logPrintf("start standard");
    if (Brightness != 0.0f || Contrast != 0.0f) context.brightnessContrast(Brightness / 100.0f, Contrast / 100.0f);
    if (Gamma != 1.0f) context.gamma(Gamma);
    if (Blur > 0.0f) context.gauss(Blur * pixelScale());
    if (Noise > 0.0f) addNoise(context);
    if (Hue != 0.0f || Saturation != 0.0f || Value != 0.0f)
    {
        // Negative hues move up by one turn, so -90 becomes 270 and the record's lowest value,
        // -360, becomes 0.
        const float h = Hue < 0.0f ? Hue + 360.0f : Hue;
        if (Tint == 2)
            context.tint(h, Saturation / 100.0f, Value / 100.0f);
        else
            context.hsv(h, Saturation / 100.0f, Value / 100.0f, Tint != 0);
    }
    if (getColourSlot(0))
    {
        // The reserved slot fills the pane with the context's current colour.
        const std::int32_t mode = context.getBlendMode();
        AM_STD::logPrintf("useContext->originX %f", static_cast<double>(context.getOrigin().x));
        const AM_Rect& r = paneRect;
        const vec2 corners[4] = {
            {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        context.fillPoints(corners, 4, nullptr);
        context.setBlendMode(mode);
    }
    // Values of 100 or more leave the pixels as they are.
    if (Opacity < 100.0f) context.alpha(Opacity / 100.0f);
}

// Blends a noise word over each pixel, with an alpha of the pixel's own alpha times the strength,
// so fully transparent pixels receive nothing. Noise 25 on an opaque pixel gives trunc(63.75) =
// 63. Coloured noise is drawn pixel by pixel; the other types need a whole map first, since
// softening and stretching look beyond single pixels.
void AM_View_StandardFilter::addNoise(AM_Context& context)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "filter");
    if (!filterPixelsUsable(a)) return;
    AM_FastRandom g;
    g.b = nameSeed(getName());
    const float strength = Noise * 0.01f;
    if (NoiseType == 1)
    {
        forEachFilterPixel(a, [&](std::uint32_t& p, std::int32_t, std::int32_t) {
            // Three samples are drawn even for a transparent pixel, so the pattern depends on
            // position in the bitmap and not on what was painted there.
            const float r = nextSample(g);
            const float gr = nextSample(g);
            const float b = nextSample(g);
            const float alpha = static_cast<float>(p >> 24) * strength;
            const std::uint32_t word = (std::uint32_t{truncToByte(alpha)} << 24) |
                                       (std::uint32_t{truncToByte(alpha * r)} << 16) |
                                       (std::uint32_t{truncToByte(alpha * gr)} << 8) | truncToByte(alpha * b);
            blendPixel(p, word, kBlend_Normal);
        });
        context.noteOperation("noise");
        return;
    }

    const std::size_t w = static_cast<std::size_t>(a.width);
    std::vector<float> map(w * static_cast<std::size_t>(a.height));
    for (float& v : map)
        v = nextSample(g);
    // The added 1 cancels the 1 that gaussFloatMap takes off, so softness 0 means no blur.
    gaussFloatMap(map, a.width, a.height, pixelScale() * NoiseSoftness + 1.0f);
    // Blurring pulls the values together, so they are stretched back to 0..1: in a map running
    // from 0.4 to 0.6, 0.45 becomes 0.25. The size check above ensures the map is not empty, so
    // both iterators can be read.
    const auto [lo, hi] = std::minmax_element(map.begin(), map.end());
    // Copied out, because the iterators point into the map and the loop below overwrites those
    // values.
    const float low = *lo;
    const float range = *hi - *lo;
    // A map of equal values, such as that of a single pixel, keeps them; stretching it would
    // divide by zero.
    if (range > 0.0f)
        for (float& v : map)
            v = (v - low) / range;

    const AM_Colour* gradient = getColourSlot(1);
    GradientPixels colours(gradient);
    forEachFilterPixel(a, [&](std::uint32_t& p, std::int32_t x, std::int32_t y) {
        const float v = map[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
        const float alpha = static_cast<float>(p >> 24) * strength;
        std::uint32_t word;
        // All four bytes are scaled, not just the alpha, so that the gradient's word stays
        // premultiplied.
        if (gradient)
            word = multiplyWord(colours.at(v, 1.0f), truncToByte(alpha));
        else
        {
            const std::uint32_t grey = truncToByte(alpha * v);
            word = (std::uint32_t{truncToByte(alpha)} << 24) | (grey << 16) | (grey << 8) | grey;
        }
        blendPixel(p, word, kBlend_Normal);
    });
    context.noteOperation("noise");
}

// ---------------------------------------------------------------------------------------
// Bump filter

AM_View_BumpFilter::AM_View_BumpFilter(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kNoSlots)
{
}

std::int32_t AM_View_BumpFilter::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = yesNoProperty("ParentBounds", &ParentBounds, true);
    records[n++] = floatProperty("highLight", &highLight, 0.0f, 10.0f, 0.5f, 0.01f);
    records[n++] = floatProperty("shade", &shade, 0.0f, 10.0f, 0.5f, 0.01f);
    return n;
}

void AM_View_BumpFilter::applyFilter(AM_Context& context)
{
    AM_STD::logPrintf("start bump");
    applyBump(context);
    AM_STD::logPrintf("finish bump");
}

namespace
{
struct P3
{
    float x, y, z;
};

// The unit normal of a triangle, turned to point towards the viewer.
void addTriangleNormal(const P3& a, const P3& b, const P3& c, P3& sum)
{
    const P3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const P3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    P3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A triangle without area has no direction and adds nothing; the negated test also catches a
    // NaN length.
    if (!(l > 0.0f)) return;
    // Flipping by the sign of z makes the corner order irrelevant, and applyBump does pass
    // triangles of both windings.
    const float k = (n.z < 0.0f ? -1.0f : 1.0f) / l;
    sum.x += n.x * k;
    sum.y += n.y * k;
    sum.z += n.z * k;
}
} // namespace

// Reads alpha as a height and lights each pixel by the slope around it. Where alpha rises to the
// right, the summed normal leans left, d is positive and the pixel is highlighted; where it falls,
// the pixel is shaded. A transparent pixel beside painted ones can gain alpha, so the relief may
// reach past the shape's edge.
void AM_View_BumpFilter::applyBump(AM_Context& context)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "filter");
    if (!filterPixelsUsable(a)) return;
    const float kL = 1.0f / std::sqrt(2.0f);
    forEachFilterPixel(a, [&](std::uint32_t& pixel, std::int32_t x, std::int32_t y) {
        // In place: the pixels above and to the left have already been lit.
        P3 p[3][3];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const std::int32_t px = x + dx;
                const std::int32_t py = y + dy;
                // Beyond the bitmap the height is 0, so a shape cut off by the border gets a bevel
                // there.
                float z = 0.0f;
                if (px >= 0 && px < a.width && py >= 0 && py < a.height)
                    z = static_cast<float>(a.pixels[static_cast<std::ptrdiff_t>(py) * a.stride + px] >> 24) / 255.0f;
                // Neighbours are one unit apart and full alpha is one unit high, so a step from 0
                // to 255 is a 45 degree slope.
                p[dy + 1][dx + 1] = {static_cast<float>(dx), static_cast<float>(dy), z};
            }
        const P3& ul = p[0][0];
        const P3& up = p[0][1];
        const P3& ur = p[0][2];
        const P3& left = p[1][0];
        const P3& c = p[1][1];
        const P3& right = p[1][2];
        const P3& dl = p[2][0];
        const P3& down = p[2][1];
        const P3& dr = p[2][2];
        // The eight triangles cover the four squares around the pixel, two to a square, and each
        // unit normal counts equally.
        P3 n{0.0f, 0.0f, 0.0f};
        addTriangleNormal(c, left, ul, n);
        addTriangleNormal(ul, up, c, n);
        addTriangleNormal(c, up, right, n);
        addTriangleNormal(up, ur, right, n);
        addTriangleNormal(left, dl, down, n);
        addTriangleNormal(c, down, left, n);
        addTriangleNormal(down, dr, c, n);
        addTriangleNormal(right, dr, c, n);
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // The dot product of the unit normal with a direction to the upper left, so it lies in
        // -1..1. Level ground gives 0 and takes the highlight branch with k = 0.
        const float d = l > 0.0f ? (-n.x - n.y) * kL / l : 0.0f;
        const std::uint32_t da = pixel >> 24;
        std::uint32_t out = 0;
        if (d < 0.0f)
        {
            // Composites black of strength k over the pixel: colours shrink while alpha grows.
            // With d = -0.5 and shade 1, k is 127, colour 200 becomes 100 and alpha 255 becomes
            // 127 + 127 = 254. The limit to 1 matters because shade may be as high as 10.
            const std::uint32_t k = truncToByte(std::min(1.0f, -d * shade) * 255.0f);
            for (int shift = 0; shift < 24; shift += 8)
                out |= mulByte((pixel >> shift) & 0xFFu, 255u - k) << shift;
            out |= std::min(255u, k + mulByte(da, 255u - k)) << 24;
        }
        else
        {
            // Composites white of strength k, so k is added to the colours as well: with k = 127,
            // colour 200 becomes 127 + 100 = 227.
            const std::uint32_t k = truncToByte(std::min(1.0f, d * highLight) * 255.0f);
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min(255u, k + mulByte((pixel >> shift) & 0xFFu, 255u - k)) << shift;
            out |= std::min(255u, k + mulByte(da, 255u - k)) << 24;
        }
        pixel = out;
    });
    context.noteOperation("bump");
}

// ---------------------------------------------------------------------------------------
// Stack adjustment graphics

AM_View_StackBlur::AM_View_StackBlur(AM_ViewMan* vm, std::int32_t graphicId) : AM_Graphic(vm, graphicId)
{
    setNumberedName("Blur", getObjectId());
}

// The rectangle, alpha and colours are ignored; the call goes to the context as a whole. A Blur of
// 25 passes 0.25 for all four arguments.
void AM_View_StackBlur::paint(AM_Context& context, const AM_Rect&, float, float, float, const AM_Colour*,
                              const AM_Colour*)
{
    const float b = Blur / 100.0f;
    context.blur4(b, b, b, b);
}

std::int32_t AM_View_StackBlur::describeProperties(AM_View_Property* records)
{
    // The base class fills the first records and returns their count, so this one follows them and
    // the total includes both.
    std::int32_t n = AM_Graphic::describeProperties(records);
    records[n++] = floatProperty("Blur", &Blur, 0.0f, 100.0f, 0.0f, 1.0f);
    return n;
}

AM_View_StackHSV::AM_View_StackHSV(AM_ViewMan* vm, std::int32_t graphicId) : AM_Graphic(vm, graphicId)
{
    setNumberedName("HSV", getObjectId());
}

void AM_View_StackHSV::paint(AM_Context& context, const AM_Rect&, float, float, float, const AM_Colour*,
                             const AM_Colour*)
{
    // Saturation and Value turn from percentages into fractions, -50 into -0.5, while Hue is
    // passed on as it stands, negative values included.
    context.hsv(Hue, Saturation / 100.0f, Value / 100.0f, false);
}

std::int32_t AM_View_StackHSV::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_Graphic::describeProperties(records);
    records[n++] = floatProperty("Hue", &Hue, -180.0f, 180.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("Saturation", &Saturation, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("Value", &Value, -100.0f, 100.0f, 0.0f, 1.0f);
    return n;
}
