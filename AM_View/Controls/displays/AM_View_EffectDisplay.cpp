/*
 * Draws an animated picture of an audio effect from nine parameter values held as fractions from 0
 * to 1. A picture is built in stages: pixel coordinates are mapped to dither cells and noise
 * texels, one of the effect renderers turns the inputs into an intensity for each pixel, and each
 * intensity becomes a premultiplied colour word that is copied to an offscreen context and drawn.
 * The timer scrolls the noise, computes the picture again at the size last drawn, and asks for a
 * repaint only if a word differs. Drawing and timer share the pixel map, the intensity buffer and
 * the noise texture, so each pass overwrites what the other left there. Settings arrive from skin
 * text or straight through inspector records, and both routes apply limits because several
 * settings serve as table indices or divisors.
 */
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

float clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

// Expects t already clamped to 0..1; outside that range the cubic turns back. It eases both ends:
// 0.25 gives 0.0625 * 2.5 = 0.15625.
float smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Returns the rank of a cell in an n by n ordered-dither matrix, each rank from 0 to n*n-1 once. n
// must be a power of two, and x and y must lie in 0..n-1. The position inside the quadrant carries
// the weight of four and the quadrant itself adds 0 to 3, so neighbouring cells get distant ranks.
// For n = 4 at x = 3, y = 1: the inner cell (1, 1) gives 1, the quadrant (1, 0) gives 2, so the
// rank is 4 * 1 + 2 = 6.
std::int32_t bayer(std::int32_t x, std::int32_t y, std::int32_t n)
{
    static const std::int32_t b2[2][2] = {{0, 2}, {3, 1}}; // [y][x]
    if (n <= 2) return b2[y & 1][x & 1];
    const std::int32_t m = n / 2;
    return 4 * bayer(x % m, y % m, m) + b2[(y / m) & 1][(x / m) & 1];
}

// Indexed by the 8 by 8 Bayer rank, not by position. The values rise with the rank, so cells light
// up in Bayer order and only the brightness at which each one lights is bent.
const float kPattern8Values[64] = {
    0.0803357f, 0.152532f, 0.205099f, 0.247645f, 0.28383f,  0.315521f, 0.343821f, 0.369445f,
    0.392892f,  0.414523f, 0.43461f,  0.453367f, 0.47096f,  0.487528f, 0.503182f, 0.518019f,
    0.532116f,  0.545545f, 0.558363f, 0.570623f, 0.58237f,  0.593646f, 0.604486f, 0.614923f,
    0.624986f,  0.634703f, 0.644098f, 0.653194f, 0.662012f, 0.670572f, 0.678891f, 0.686987f,
    0.694877f,  0.702576f, 0.710099f, 0.717461f, 0.724675f, 0.731757f, 0.738718f, 0.745574f,
    0.752338f,  0.759023f, 0.765644f, 0.772216f, 0.778754f, 0.785274f, 0.791793f, 0.798331f,
    0.804908f,  0.811546f, 0.818271f, 0.825112f, 0.832101f, 0.83928f,  0.846693f, 0.854399f,
    0.862469f,  0.870995f, 0.880097f, 0.889944f, 0.900775f, 0.912968f, 0.927167f, 0.94467f};

// One point of the threshold curve that pattern16 interpolates. The list must stay in ascending
// rank without duplicates, because the search takes the first knot at or above the rank and
// divides by the distance between neighbours.
struct Knot
{
    std::int32_t rank;
    float value;
};
const Knot kPattern16Knots[] = {
    {0, 0.0483176f}, {1, 0.0669989f},  {2, 0.0843301f},  {4, 0.11575f},    {8, 0.169133f},   {16, 0.252473f},
    {32, 0.370543f}, {64, 0.52172f},   {96, 0.623292f},  {128, 0.702527f}, {160, 0.772071f}, {192, 0.84018f},
    {224, 0.91399f}, {240, 0.955446f}, {248, 0.977819f}, {254, 0.995462f}, {255, 0.998482f}};

// Between the listed ranks the curve is linear in rank.
float pattern16(std::int32_t rank)
{
    // The search starts at the second knot so that a knot before it exists; rank 0 then gives
    // exactly the first value. Rank 3 falls halfway between ranks 2 and 4: 0.0843301 + 0.0314199 *
    // 0.5, about 0.1000.
    for (std::size_t i = 1; i < std::size(kPattern16Knots); ++i)
        if (rank <= kPattern16Knots[i].rank)
        {
            const Knot& a = kPattern16Knots[i - 1];
            const Knot& b = kPattern16Knots[i];
            return a.value + (b.value - a.value) * static_cast<float>(rank - a.rank) /
                                 static_cast<float>(b.rank - a.rank);
        }
    return kPattern16Knots[std::size(kPattern16Knots) - 1].value;
}

// Thresholds by position, as [y][x]. Both 4 by 4 tables hold the same sixteen values in different
// places, so a flat area lights equally many cells with either. They run from 0.1 to 0.9: below
// 0.1 no cell lights, from 0.9 on all do.
const float kRandom4_1Table[4][4] = {{0.199556f, 0.455556f, 0.498222f, 0.516f},
                                     {0.284889f, 0.715111f, 0.800444f, 0.484f},
                                     {0.1f, 0.587111f, 0.412889f, 0.644f},
                                     {0.356f, 0.501778f, 0.544444f, 0.9f}};
const float kRandom4_2Table[4][4] = {{0.800444f, 0.484f, 0.715111f, 0.412889f},
                                     {0.199556f, 0.544444f, 0.644f, 0.501778f},
                                     {0.356f, 0.284889f, 0.498222f, 0.455556f},
                                     {0.516f, 0.9f, 0.587111f, 0.1f}};
const float kRandom8_1Table[8][8] = {
    {0.499093f, 0.804863f, 0.195137f, 0.827438f, 0.544444f, 0.562988f, 0.446687f, 0.216906f},
    {0.455556f, 0.623457f, 0.762132f, 0.50252f, 0.49748f, 0.495062f, 0.172562f, 0.584757f},
    {0.850819f, 0.376543f, 0.9f, 0.258025f, 0.512195f, 0.722625f, 0.522676f, 0.149181f},
    {0.669413f, 0.487805f, 0.470874f, 0.517032f, 0.875006f, 0.653288f, 0.403149f, 0.500907f},
    {0.463618f, 0.536382f, 0.346712f, 0.529126f, 0.330587f, 0.704082f, 0.741975f, 0.390249f},
    {0.499899f, 0.313656f, 0.295918f, 0.477324f, 0.362031f, 0.437012f, 0.237868f, 0.508163f},
    {0.553313f, 0.1f, 0.482968f, 0.596851f, 0.415243f, 0.637969f, 0.573469f, 0.491837f},
    {0.783094f, 0.686344f, 0.277375f, 0.124994f, 0.504938f, 0.500101f, 0.426531f, 0.609751f}};
const float kRandom8_2Table[8][8] = {
    {0.330587f, 0.313656f, 0.390249f, 0.124994f, 0.573469f, 0.762132f, 0.637969f, 0.517032f},
    {0.487805f, 0.237868f, 0.522676f, 0.455556f, 0.741975f, 0.295918f, 0.499093f, 0.426531f},
    {0.403149f, 0.415243f, 0.482968f, 0.783094f, 0.362031f, 0.9f, 0.669413f, 0.277375f},
    {0.804863f, 0.609751f, 0.195137f, 0.470874f, 0.562988f, 0.1f, 0.446687f, 0.463618f},
    {0.477324f, 0.544444f, 0.512195f, 0.491837f, 0.500101f, 0.584757f, 0.499899f, 0.149181f},
    {0.49748f, 0.553313f, 0.504938f, 0.346712f, 0.653288f, 0.686344f, 0.850819f, 0.500907f},
    {0.623457f, 0.437012f, 0.704082f, 0.258025f, 0.722625f, 0.529126f, 0.216906f, 0.536382f},
    {0.172562f, 0.495062f, 0.50252f, 0.376543f, 0.827438f, 0.596851f, 0.508163f, 0.875006f}};

// Echo spacing as a fraction of the picture width, looked up through delayDivisionIndex. At 1/4 a
// row starting at the left edge has echoes at 0, 1/4, 1/2 and 3/4 of the width.
const float kDivisions[14] = {1.0f / 32, 1.0f / 16, 1.0f / 24, 1.0f / 16, 3.0f / 32, 1.0f / 12, 1.0f / 8,
                              3.0f / 16, 1.0f / 6,  1.0f / 4,  3.0f / 8,  1.0f / 3,  1.0f / 2,  3.0f / 4};
const float kChorusDepth[3] = {0.6f, 1.0f, 1.3f};

const char* const kModeNames[] = {"Reverb", "Delay", "Chorus", "Chorus2", "TesselDelay"};
// A name's place here is the dither type itself: setProperty stores the index it finds and
// outputProperties looks the name up by it. Reordering this list would change what saved names
// mean.
const char* const kDitherNames[] = {"None",      "Bayer2",    "Bayer4",    "Bayer8",
                                    "Bayer16",   "Pattern4",  "Pattern8",  "Pattern16",
                                    "Random4_1", "Random4_2", "Random8_1", "Random8_2"};

// The inspector's choices, in the order of the modes and dither types.
const AM_Name32 kModeChoices[] = {AM_Name32("Reverb"),  AM_Name32("Delay"),       AM_Name32("Chorus"),
                                  AM_Name32("Chorus2"), AM_Name32("TesselDelay"), AM_Name32()};
const AM_Name32 kDitherChoices[] = {AM_Name32("None"),
                                    AM_Name32("Bayer2"),
                                    AM_Name32("Bayer4"),
                                    AM_Name32("Bayer8"),
                                    AM_Name32("Bayer16"),
                                    AM_Name32("Pattern4"),
                                    AM_Name32("Pattern8"),
                                    AM_Name32("Pattern16"),
                                    AM_Name32("Random4_1"),
                                    AM_Name32("Random4_2"),
                                    AM_Name32("Random8_1"),
                                    AM_Name32("Random8_2"),
                                    AM_Name32()};

const std::int32_t kBothKinds[] = {1, 0};
const std::int32_t kFloatKind[] = {1};
const std::int32_t kIntKind[] = {0};
// The number that opens each entry is also the index into inputs.p, portMin and portMax, so port
// 0, shown as "Parameter 1", is read as in.p[0] by the renderers.
const AM_ViewPortDefinition kEffectPorts[] = {
    {0, "Parameter 1", 2, kBothKinds}, {1, "Parameter 2", 2, kBothKinds}, {2, "Parameter 3", 2, kBothKinds},
    {3, "Parameter 4", 2, kBothKinds}, {4, "Parameter 5", 1, kIntKind},   {5, "Parameter 6", 1, kIntKind},
    {6, "Parameter 7", 1, kIntKind},   {7, "Parameter 8", 1, kFloatKind}, {8, "Parameter 9", 1, kIntKind}};
const AM_Name32 kEffectColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value")};
const AM_Name32 kEffectGraphics[] = {AM_Name32("ReverbNoise"), AM_Name32("unused?"),
                                     AM_Name32("NoiseGraphic")};

// Shared pixel steps of every picture.
struct PixelSteps
{
    // The references are borrowed for one render call, so a PixelSteps must not outlive the inputs
    // and the map it was built from.
    const EffectInputs& in;
    const EffectPixelMap& map;
    // Null when there is no usable texture, and the noise step then passes values through. When it
    // is set, the map must have been updated with this texture's size, since xNoise and yNoise
    // index straight into it.
    const EffectNoise* noise;

    float noisy(float v, std::int32_t i, std::int32_t j, float depth) const
    {
        if (!noise) return v;
        const float n =
            noise->at(map.xNoise[static_cast<std::size_t>(i)], map.yNoise[static_cast<std::size_t>(j)]);
        // Noise can only darken: samples of 0.5 and above give a factor clamped to 1. With a depth
        // of 0.4, a sample of 0 leaves 0.6 of the value and a sample of 0.25 leaves 0.8.
        return v * clampf((2.0f * n - 1.0f) * depth + 1.0f, 0.0f, 1.0f);
    }
    float dithered(float v, std::int32_t i, std::int32_t j) const
    {
        if (in.ditherType == 0) return v;
        const float t = AM_EffectPictures::ditherThreshold(
            map.xCell[static_cast<std::size_t>(i)], map.yCell[static_cast<std::size_t>(j)], in.ditherType);
        // The lit or unlit dot is added to a share of the undithered value, so with ditherDry
        // above 0 the result can exceed 1. For v = 0.6, t = 0.5 and ditherDry = 0.5 it is 1.3;
        // pixelWord does the final limiting.
        return v * in.ditherDry + (v >= t ? 1.0f : 0.0f);
    }
};

// Paints a cloud that fades towards the right and, as p[1] grows, towards the top. The intensity
// is the product of both fades, darkened by noise, dithered, and then scaled by the root of p[2],
// so p[2] = 0 leaves the picture empty.
void renderReverb(const PixelSteps& px, std::vector<float>& out)
{
    const EffectInputs& in = px.in;
    const float a = clampf(in.p[0], 0.001f, 1.0f);
    const float b = clampf(in.p[1], 0.0f, 1.0f);
    const float s = std::sqrt(in.p[2]);
    const float noiseDepth = 0.4f * in.p[3] + 0.03f;
    const float level = 0.6f * in.p[2] + 0.4f;
    const std::int32_t w = px.map.width;
    for (std::int32_t j = 0; j < px.map.height; ++j)
    {
        // With b = 0 the divisor is 0.5 and every row reaches 1, so there is no vertical fade.
        // With b = 1 it is 1.3: the top edge starts near 0.38 before smoothing and full strength
        // comes at 0.8 of the height.
        const float sy =
            smoothstep(clampf((px.map.yNorm[static_cast<std::size_t>(j)] + 0.5f) / (0.8f * b + 0.5f), 0, 1));
        const float g = sy * std::exp(-0.25f * (1.0f - sy));
        for (std::int32_t i = 0; i < w; ++i)
        {
            // Falls in a straight line from about 0.9 at the left to zero at xNorm = 0.9 * (a +
            // 0.15). For a = 1 that is 1.035, just past the right edge; for the smallest a it is
            // about 0.136.
            const float f =
                clampf(0.9f - px.map.xNorm[static_cast<std::size_t>(i)] / (a + 0.15f), 0.0f, 1.0f);
            float v = px.noisy(g * f, i, j, noiseDepth) * level;
            v = px.dithered(v, i, j);
            out[static_cast<std::size_t>(j * w + i)] = v * 2.0f * s;
        }
    }
}

// Draws echoes as half discs: the upper row shows the part above its line, the lower row the part
// below its line. p[3] opens an empty gap between the two lines, p[0] sets size and brightness,
// and p[1] sets how fast later echoes fade. alternate changes both the layout made by placeEchoes
// and the rate of decay.
void renderDelay(const PixelSteps& px, bool alternate, std::vector<float>& out)
{
    const EffectInputs& in = px.in;
    const float wPix = static_cast<float>(px.map.width);
    const float hPix = static_cast<float>(px.map.height);
    const float unit = 0.3f * hPix;
    const float radius = (0.9f + 0.1f * in.p[0]) * unit;
    const float k1 = 0.4f * in.p[0] + 0.4f;
    const float k2 = 2.0f * std::sqrt(in.p[0]);
    AM_EffectPictures::EchoRows rows;
    AM_EffectPictures::placeEchoes(in, wPix, alternate, rows);
    const float half = 0.5f * unit * clampf(in.p[3], 0.0f, 1.0f);
    const float upperLine = hPix / 2 - half;
    const float lowerLine = hPix / 2 + half;
    const float feedback = 0.95f * in.p[1];
    const float noiseDepth = 0.6f * in.p[7] + 0.03f;
    // Squared outer limit, including the half pixel of soft rim, so that pixels outside a disc are
    // rejected before the square root and the power are computed.
    const float reach = (radius + 0.5f) * (radius + 0.5f);
    for (std::int32_t j = 0; j < px.map.height; ++j)
    {
        const float cy = static_cast<float>(j) + 0.5f;
        const AM_EffectPictures::Echo* echoes = nullptr;
        std::int32_t count = 0;
        float line = 0.0f;
        // Rows strictly between the two lines keep a null list and stay black. With no gap both
        // lines lie on the centre, and a row exactly on it goes to the upper list.
        if (cy <= upperLine)
        {
            echoes = rows.upper;
            count = rows.upperCount;
            line = upperLine;
        }
        else if (cy >= lowerLine)
        {
            echoes = rows.lower;
            count = rows.lowerCount;
            line = lowerLine;
        }
        for (std::int32_t i = 0; i < px.map.width; ++i)
        {
            float total = 0.0f, cover = 0.0f;
            const float cx = static_cast<float>(i) + 0.5f;
            for (std::int32_t e = 0; e < count; ++e)
            {
                // An echo's x is the left edge of its disc, hence the added radius: an echo at 0
                // touches the left side of the picture instead of being cut in half.
                const float dx = cx - (radius + echoes[e].x);
                const float dy = cy - line;
                const float d2 = dx * dx + dy * dy;
                if (d2 > reach) continue;
                const float r = std::sqrt(d2);
                // Coverage falls from 1 to 0 over the one pixel around the rim; a pixel centre
                // exactly on the radius gets 0.5.
                const float c = clampf(radius - r + 0.5f, 0.0f, 1.0f);
                const float power =
                    alternate ? static_cast<float>(echoes[e].k) : 0.5f * static_cast<float>(echoes[e].k);
                // The first echo has k = 0 and keeps full strength even with zero feedback,
                // because pow(0, 0) is 1. At full feedback the base is 0.95, so k = 2 gives 0.9025
                // with alternate and 0.95 without.
                const float decay = std::pow(feedback, power);
                // Overlapping echoes fill what is left up to 1 instead of adding up. With a
                // gradient from 1 at the centre to 0 at the rim, two echoes at half radius and
                // decays of 1 and 0.95 give 0.5 + 0.475 * 0.5 = 0.7375.
                total += decay * (r / radius * (in.gradientEdge - in.gradientCenter) + in.gradientCenter) *
                         (1.0f - total);
                cover += (1.0f - cover) * c;
            }
            float v = 0.0f;
            if (echoes)
            {
                total = px.noisy(total, i, j, noiseDepth) * k1;
                // Coverage is applied after dithering. Applied before, it would be thresholded
                // with the shade and the smooth rim would be lost.
                v = cover * k2 * px.dithered(total, i, j);
            }
            out[static_cast<std::size_t>(j * px.map.width + i)] = v;
        }
    }
}

struct Voice
{
    float y;
    float thickness;
    float dir;
};

// Fills the area between the centre line and each of two or four sine curves. The curves depend
// only on the column, so they are worked out once per column first and the pixel loop just reads
// them. second selects a different rule for phase, cycles and amplitude, and leaves out the final
// brightness scaling.
void renderChorus(const PixelSteps& px, bool second, std::vector<float>& out)
{
    const EffectInputs& in = px.in;
    // Splits p[3] into three equal choices, with the clamp folding the top value into the last:
    // 0.2 gives 0, 0.5 gives 1, and 0.7 or 1 gives 2. chorusVoices repeats this formula and both
    // must agree, since q = 2 goes with four voices.
    const std::int32_t q = static_cast<std::int32_t>(clampf(3.0f * in.p[3], 0.0f, 2.0f));
    const std::int32_t voices = AM_EffectPictures::chorusVoices(in);
    const float noiseDepth =
        clampf(in.p[1] * in.noiseAmount * in.p[2] * in.p[0] * kChorusDepth[q] + 0.05f, 0.0f, 1.0f);
    const float wPix = static_cast<float>(px.map.width);
    const float hPix = static_cast<float>(px.map.height);
    const float centre = hPix / 2;
    float phi, z, m, a0, a1, w1;
    if (!second)
    {
        const float spread[3] = {0.2f, 0.35f, 0.6f};
        phi = -2.0f * kPi * spread[q];
        z = 2.0f * in.p[1] + 0.75f;
        // Change of the curve's angle per pixel column. It must match the cycles used for theta
        // below, because the slope, and with it the width of the soft edge, is derived from it.
        m = z * 2.0f * kPi / wPix;
        a0 = (0.7f * in.p[2] + 0.3f) * hPix / 2;
        a1 = 0.8f * a0;
        w1 = std::sqrt(in.p[0]) * (q == 2 ? 0.6f : 0.8f);
    }
    else
    {
        const float start = q == 2 ? -3.0f * kPi / 10 : -kPi / 10;
        const float spread = q == 0 ? 0.25f : (q == 1 ? 0.35f : 0.7f);
        // Moves the phase from start at p[1] = 0 to the full spread at p[1] = 1. For q = 0 that is
        // from -18 to -90 degrees.
        phi = (-2.0f * kPi * spread - start) * in.p[1] + start;
        z = 1.0f;
        m = 2.0f * kPi / wPix;
        a0 = hPix / 2;
        a1 = clampf(in.p[2], 0.0f, 1.0f) * hPix / 2;
        w1 = std::sqrt(in.p[0]) * (q == 2 ? 0.5f : 0.8f);
    }
    // Four slots per column whatever the voice count, so the index i * 4 + v holds for both cases;
    // with two voices the last two slots stay unused.
    std::vector<Voice> table(static_cast<std::size_t>(px.map.width) * 4);
    for (std::int32_t i = 0; i < px.map.width; ++i)
        for (std::int32_t v = 0; v < voices; ++v)
        {
            // Four voices are spread evenly over the phase at 0, 1/3, 2/3 and all of phi; two
            // voices take just its ends.
            const float phase = voices == 4 ? static_cast<float>(v) * phi / 3.0f : (v == 0 ? 0.0f : phi);
            const float amplitude = v == 0 ? a0 : a1;
            const float theta = 2.0f * kPi * px.map.xNorm[static_cast<std::size_t>(i)] * z + phase;
            Voice& entry = table[static_cast<std::size_t>(i * 4 + v)];
            entry.y = centre - std::sin(theta) * amplitude;
            const float slope = std::cos(theta) * (-amplitude) * m;
            // Turns a vertical distance into an approximate distance at right angles to the curve.
            // Without it the soft edge would look thinner where the curve is steep.
            entry.thickness = std::sqrt(1.0f + slope * slope);
            // Tells which side of the curve is filled: 1 for a curve above the centre line, filled
            // downwards, and -1 for one below it, filled upwards. The pixel loop multiplies by it
            // so that one formula serves both.
            entry.dir = entry.y <= centre ? 1.0f : -1.0f;
        }
    const float level = 0.8f * std::sqrt(in.p[0]) + 0.2f;
    for (std::int32_t j = 0; j < px.map.height; ++j)
    {
        const float y = static_cast<float>(j) + 0.5f;
        const float k = y - centre;
        for (std::int32_t i = 0; i < px.map.width; ++i)
        {
            float shade = 0.0f, cover = 0.0f;
            for (std::int32_t v = 0; v < voices; ++v)
            {
                const Voice& entry = table[static_cast<std::size_t>(i * 4 + v)];
                // p is the coverage on the inner side of the curve and o the coverage on the
                // curve's side of the centre line. Their product is non-zero only in the band
                // between the two, including the soft edges.
                const float p = clampf(entry.dir * (y - entry.y) / entry.thickness + 0.5f, 0.0f, 1.0f);
                const float o = clampf(0.5f - k * entry.dir, 0.0f, 1.0f);
                if (p * o > 0.0f)
                {
                    const float dist = std::fabs(entry.y - centre);
                    // Where a curve crosses the centre line the band has no height, and the
                    // division would be by zero. Elsewhere r runs from 0 at the centre line to 1
                    // at the curve.
                    const float r = dist <= 0.001f ? 0.0f : clampf(std::fabs(k) / dist, 0.0f, 1.0f);
                    const float u = std::sqrt(std::max(0.0f, 1.0f - r * r));
                    const float value = clampf(
                        (in.gradientEdge - in.gradientCenter) * (1.0f - u) + in.gradientCenter, 0.0f, 1.0f);
                    shade += value * (v == 0 ? 1.0f : w1) * (1.0f - shade);
                    cover += (1.0f - cover) * p * o;
                }
                // Each voice's band takes the noise in turn.
                if (noiseDepth > 0.0f) shade = px.noisy(shade, i, j, noiseDepth);
            }
            float intensity;
            if (!second)
                intensity = cover * 2.0f * std::sqrt(in.p[0]) * px.dithered(shade * level, i, j);
            else
                intensity = cover * px.dithered(shade, i, j);
            out[static_cast<std::size_t>(j * px.map.width + i)] = intensity;
        }
    }
}
} // namespace

// Rebuilds the lookup tables for one picture. The arrays are resized only when the picture size
// changes, but their contents are filled on every call, because the cell size and the noise offset
// can change while the size stays the same.
void EffectPixelMap::update(std::int32_t w, std::int32_t h, float pixelSize, std::int32_t noiseWidth,
                            std::int32_t noiseHeight, float noiseOffset)
{
    const float cell = std::max(1.0f, pixelSize);
    if (w != width)
    {
        xNorm.assign(static_cast<std::size_t>(std::max(0, w)), 0.0f);
        xCell.assign(xNorm.size(), 0);
        xNoise.assign(xNorm.size(), 0);
        width = w;
    }
    if (h != height)
    {
        yNorm.assign(static_cast<std::size_t>(std::max(0, h)), 0.0f);
        yCell.assign(yNorm.size(), 0);
        yNoise.assign(yNorm.size(), 0);
        height = h;
    }
    // Columns wrap at half the texture width, so the picture, which spans the full width, shows
    // the same half twice. For an even width this also makes the wrap of noiseOffset at the full
    // width seamless.
    const std::int32_t halfWidth = noiseWidth / 2;
    for (std::int32_t i = 0; i < width; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        xNorm[at] = (static_cast<float>(i) + 0.5f) / static_cast<float>(width);
        // Pixels sharing a cell share a threshold, which makes dither dots larger than a pixel. At
        // a cell size of 3, pixels 0 to 2 fall in cell 0 and pixel 3 opens cell 1.
        xCell[at] = static_cast<std::int32_t>((static_cast<float>(i) + 0.5f) / cell);
        if (halfWidth > 0 && noiseHeight > 0)
        {
            std::int32_t column =
                static_cast<std::int32_t>(static_cast<float>(noiseWidth) * xNorm[at] - noiseOffset) %
                halfWidth;
            // The remainder keeps the sign of its left side, so a large offset gives a negative
            // column. With a width of 256, xNorm 0.25 and offset 100: 64 - 100 = -36, which
            // becomes 92.
            if (column < 0) column += halfWidth;
            xNoise[at] = column;
        }
    }
    for (std::int32_t j = 0; j < height; ++j)
    {
        const auto at = static_cast<std::size_t>(j);
        yNorm[at] = (static_cast<float>(j) + 0.5f) / static_cast<float>(height);
        yCell[at] = static_cast<std::int32_t>((static_cast<float>(j) + 0.5f) / cell);
        if (halfWidth > 0 && noiseHeight > 0)
        {
            std::int32_t row =
                static_cast<std::int32_t>(static_cast<float>(noiseHeight) * yNorm[at]) % noiseHeight;
            if (row < 0) row += noiseHeight;
            yNoise[at] = row;
        }
    }
}

namespace AM_EffectPictures
{
// Returns the level a value must reach for its cell to light. The first switch finds the matrix
// size and the second the value, so a new type needs a case in the first, or it returns 0 before
// reaching the second. Cell coordinates repeat every n, negative ones included.
float ditherThreshold(std::int32_t x, std::int32_t y, std::int32_t type)
{
    std::int32_t n = 0;
    switch (type)
    {
    case kBayer2:
        n = 2;
        break;
    case kBayer4:
    case kPattern4:
    case kRandom4_1:
    case kRandom4_2:
        n = 4;
        break;
    case kBayer8:
    case kPattern8:
    case kRandom8_1:
    case kRandom8_2:
        n = 8;
        break;
    case kBayer16:
    case kPattern16:
        n = 16;
        break;
    default:
        return 0.0f;
    }
    x = ((x % n) + n) % n;
    y = ((y % n) + n) % n;
    switch (type)
    {
    case kPattern4:
    {
        // Spreads ranks 0 to 15 over -1 to 1 and bends them around the middle, giving 0.1 for rank
        // 0 and 0.95 for rank 15. The sign is taken out first because a negative base with the
        // power 1.5 is not a number.
        const float t = (static_cast<float>(bayer(x, y, 4)) - 7.5f) / 7.5f;
        return 0.525f + 0.425f * (t < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(t), 1.5f);
    }
    case kPattern8:
        return kPattern8Values[bayer(x, y, 8)];
    case kPattern16:
        return pattern16(bayer(x, y, 16));
    case kRandom4_1:
        return kRandom4_1Table[y][x];
    case kRandom4_2:
        return kRandom4_2Table[y][x];
    case kRandom8_1:
        return kRandom8_1Table[y][x];
    case kRandom8_2:
        return kRandom8_2Table[y][x];
    default:
        // The half step keeps thresholds off both ends, so 0 lights no cell and 1 lights every
        // cell. For n = 2 they are 0.125, 0.375, 0.625 and 0.875.
        return (static_cast<float>(bayer(x, y, n)) + 0.5f) / static_cast<float>(n * n);
    }
}

// Multiplying by 14 undoes the scaling of a port that runs from 0 to 13: a raw 7 arrives as 7/13,
// becomes 7.54 and truncates to 7. A raw 13 would give 14, which the clamp brings back to the last
// entry.
std::int32_t delayDivisionIndex(float time)
{
    return static_cast<std::int32_t>(clampf(14.0f * time, 0.0f, 13.0f));
}

float delayDivision(std::int32_t index)
{
    return kDivisions[std::clamp(index, 0, 13)];
}

void placeEchoes(const EffectInputs& in, float width, bool alternate, EchoRows& rows)
{
    const bool linked = in.p[6] >= 0.5f;
    const float su = width * delayDivision(delayDivisionIndex(linked ? in.p[2] : in.p[5]));
    const float sl = width * delayDivision(delayDivisionIndex(linked ? in.p[2] : in.p[4]));
    const std::int32_t pattern = static_cast<std::int32_t>(clampf(3.0f * in.p[8], 0.0f, 2.0f));
    rows.upperCount = rows.lowerCount = 0;
    auto put = [](Echo* row, std::int32_t& count, float x, std::int32_t k, float w)
    {
        if (count < kMaxEchoes && x < w) row[count++] = {x, k};
    };
    auto runRow = [&](Echo* row, std::int32_t& count, float start, float step)
    {
        // A zero step would never leave the picture: the row holds as many as it can.
        for (std::int32_t k = 0; count < kMaxEchoes; ++k)
        {
            const float x = start + static_cast<float>(k) * step;
            if (x >= width) break;
            row[count++] = {x, k};
        }
    };
    if (pattern == 0)
    {
        runRow(rows.upper, rows.upperCount, 0.0f, su);
        runRow(rows.lower, rows.lowerCount, 0.0f, sl);
        return;
    }
    if (!alternate)
    {
        float x = 0.0f;
        // The echoes jump between the rows, each step adding the spacing of the row just used, and
        // k counts across both so the decay runs on. With width 320, su = 40, sl = 80 and pattern
        // 1: upper 0, lower 40, upper 120, lower 160. The fixed count ends the loop even if x
        // stays inside the picture.
        for (std::int32_t u = 0; u < 256; ++u)
        {
            const bool upper = (u % 2 == 0) == (pattern == 1);
            if (upper)
            {
                put(rows.upper, rows.upperCount, x, u, width);
                x += su;
            }
            else
            {
                put(rows.lower, rows.lowerCount, x, u, width);
                x += sl;
            }
        }
        return;
    }
    // Here both rows repeat with the same spacing and one is shifted by the other's own spacing;
    // each counts k from 0. With su = 40 and sl = 80: lower 0, 80, 160, upper 40, 120, 200.
    if (pattern == 1)
    {
        runRow(rows.lower, rows.lowerCount, 0.0f, sl);
        runRow(rows.upper, rows.upperCount, su, sl);
    }
    else
    {
        runRow(rows.upper, rows.upperCount, 0.0f, su);
        runRow(rows.lower, rows.lowerCount, sl, su);
    }
}

std::int32_t chorusVoices(const EffectInputs& in)
{
    return static_cast<std::int32_t>(clampf(3.0f * in.p[3], 0.0f, 2.0f)) == 2 ? 4 : 2;
}

// Fills out with one intensity per pixel, row by row, replacing its old size and contents. The map
// must already be updated for the wanted size, and its width and height must not be negative. A
// mode outside the listed cases is drawn as the second chorus.
void render(std::int32_t mode, const EffectInputs& in, const EffectPixelMap& map, const EffectNoise* noise,
            std::vector<float>& out)
{
    out.assign(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height), 0.0f);
    const PixelSteps px{in, map, noise};
    switch (mode)
    {
    case kReverb:
        renderReverb(px, out);
        break;
    case kDelay:
        renderDelay(px, false, out);
        break;
    case kTesselDelay:
        renderDelay(px, true, out);
        break;
    case kChorus:
        renderChorus(px, false, out);
        break;
    default:
        renderChorus(px, true, out);
        break;
    }
}

// Packs a word with alpha in the top byte, then red, green and blue, each colour already
// multiplied by alpha. Values are truncated: intensity 0.5 with colour (1, 0.5, 0) and alpha 1
// gives 127, 127, 63 and 0, or 0x7F7F3F00. Intensities above 1 or below 0 are legal and end at the
// limits.
std::uint32_t pixelWord(float intensity, float r, float g, float b, float a)
{
    const auto alpha = static_cast<std::uint32_t>(clampf(intensity * a * 255.0f, 0.0f, 255.0f));
    const float fa = static_cast<float>(alpha);
    const auto red = static_cast<std::uint32_t>(clampf(fa * r, 0.0f, 255.0f));
    const auto green = static_cast<std::uint32_t>(clampf(fa * g, 0.0f, 255.0f));
    const auto blue = static_cast<std::uint32_t>(clampf(fa * b, 0.0f, 255.0f));
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}
} // namespace AM_EffectPictures

AM_View_EffectDisplay::AM_View_EffectDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds), portMin{-100.0f, -100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      portMax{100.0f, 100.0f, 1.0f, 1.0f, 13.0f, 13.0f, 1.0f, 1.0f, 2.0f}
{
    declareResources(0, kNumPorts, kEffectPorts, 0, nullptr, 3, kEffectColours, 3, kEffectGraphics, true);
    setDefaultName(getObjectId());
}

AM_View_EffectDisplay::~AM_View_EffectDisplay() = default;

bool AM_View_EffectDisplay::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (parameter && port >= 0 && port < kNumPorts)
    {
        portMin[port] = parameter->minValue;
        portMax[port] = parameter->maxValue;
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// Stores the value as a fraction of the port's range, which is the only form the renderers see.
// value must point to a float on every port. On a port from -100 to 100, -50 becomes 0.25; an
// empty or reversed range gives 0 instead of a division by zero. The base gets the raw value even
// when the port is out of range.
std::int32_t AM_View_EffectDisplay::setParameterValue(std::int32_t port, const void* value)
{
    if (value && port >= 0 && port < kNumPorts)
    {
        const float range = portMax[port] - portMin[port];
        const float v = *static_cast<const float*>(value);
        inputs.p[port] = range > 0.0f ? clampf((v - portMin[port]) / range, 0.0f, 1.0f) : 0.0f;
    }
    return AM_ViewControl::setParameterValue(port, value);
}

void AM_View_EffectDisplay::timerTick()
{
    animate(clockForTesting ? clockForTesting() : std::chrono::steady_clock::now());
}

// Moves the noise by at most one step per kAnimationStep, however often the timer runs. The offset
// goes on advancing while the control is hidden, and negative speeds scroll the other way.
void AM_View_EffectDisplay::animate(std::chrono::steady_clock::time_point now)
{
    if (now - lastTick < kAnimationStep) return;
    lastTick = now;
    const EffectNoise* texture = prepareNoise();
    if (!texture) return;
    noiseOffset += noiseSpeed;
    const float w = static_cast<float>(texture->width);
    noiseOffset = std::fmod(noiseOffset, w);
    if (noiseOffset < 0.0f) noiseOffset += w;
    // Weak noise moves too little to change a pixel: the picture stays as it is drawn, and
    // redrawing it each step would only cost time. A hidden picture is drawn when shown.
    if (!isVisible(true)) return;
    if (drawnWidth > 0 && drawnHeight > 0)
    {
        // Compares against the words of the last real drawing, which only renderPicture replaces.
        // A difference therefore keeps asking for a repaint until one takes place. Before the
        // first drawing there is no size to compare at, so it repaints at once.
        computePicture(drawnWidth, drawnHeight, nextWords);
        if (nextWords == drawnWords) return;
    }
    invalidate();
}

// Paints the noise graphic once into its own context and keeps its red channel as floats from 0 to
// 1. Returns null when there is nothing usable, which callers take as no noise. The pointer refers
// to a member, so it must not be kept beyond the control.
const EffectNoise* AM_View_EffectDisplay::prepareNoise()
{
    AM_Graphic* graphic = getGraphic(kGraphicNoise);
    // A graphic of several frames gives only its first as texture.
    if (auto* multi = dynamic_cast<AM_MultiFrameGraphic*>(graphic)) graphic = multi->getFrame(0);
    // A bitmap still being decoded would leave a blank texture that its size never renews.
    if (auto* bitmap = dynamic_cast<AM_PngGraphic*>(graphic); bitmap && !bitmap->isLoaded()) return nullptr;
    const std::int32_t w = graphic ? static_cast<std::int32_t>(graphic->getWidth()) : 0;
    const std::int32_t h = graphic ? static_cast<std::int32_t>(graphic->getHeight()) : 0;
    // A texture one pixel wide has no half to scroll through: as good as none.
    if (w <= 1 || h <= 0 || !viewMan) return nullptr;
    // Size is the only key of this cache: the graphic is painted and read again only when its
    // width or height differs from the stored one.
    if (noiseContext && noise.width == w && noise.height == h) return &noise;
    noiseContext =
        viewMan->createOffscreenContext(AM_Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});
    if (!noiseContext) return nullptr;
    noiseContext->resize(w, h);
    // At a scale of one a texel is one pixel, so the reading loop below can address the texture by
    // whole coordinates.
    noiseContext->setScale(1.0f, w, h);
    noiseContext->clear();
    graphic->paint(*noiseContext, AM_Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}, 0.0f,
                   0.0f, 1.0f, nullptr, nullptr);
    noise.width = w;
    noise.height = h;
    noise.red.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            noise.red[static_cast<std::size_t>(j * w + i)] =
                static_cast<float>((noiseContext->getPixel(i, j) >> 16) & 0xFFu) / 255.0f;
    return &noise;
}

void AM_View_EffectDisplay::draw(AM_Context& context)
{
    if (AM_Colour* background = getColour(kColourBackground))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kColourBorder))
    {
        context.setColour(border);
        context.strokeRect(
            AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}, 0.8f);
    }
    if (mode == AM_EffectPictures::kReverb)
        if (AM_Graphic* cloud = getGraphic(kGraphicReverbNoise))
            cloud->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    renderPicture(context);
}

// Computes the picture at device resolution and draws it one unit inside the bounds, which leaves
// the border visible. Nothing is drawn without a value colour or when no area remains inside the
// border.
void AM_View_EffectDisplay::renderPicture(AM_Context& target)
{
    AM_Colour* colour = getColour(kColourValue);
    if (!colour || !viewMan) return;
    const AM_Rect area{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
    if (area.width <= 0.0f || area.height <= 0.0f) return;
    const float scale = std::max(0.001f, target.getScale());
    // Rounded up so that a fractional size is still covered: at scale 1.5 a width of 101 gives
    // 151.5 and so 152 pixels.
    const auto w = static_cast<std::int32_t>(std::ceil(scale * area.width));
    const auto h = static_cast<std::int32_t>(std::ceil(scale * area.height));
    if (!renderContext) renderContext = viewMan->createOffscreenContext(area);
    if (!renderContext) return;
    if (renderContext->getPixelWidth() != w || renderContext->getPixelHeight() != h)
        renderContext->resize(w, h);
    renderContext->setScale(scale, w, h);
    renderContext->clear();
    // The words and the size stored after them belong together: animate computes its next picture
    // at this size and compares it with these words.
    computePicture(w, h, drawnWords);
    drawnWidth = w;
    drawnHeight = h;
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            renderContext->setPixel(i, j, drawnWords[static_cast<std::size_t>(j * w + i)]);
    renderContext->drawOffscreen(target, area, 0);
}

// Runs the whole chain from inputs to colour words, for drawing as well as for the timer's
// comparison; only the target vector differs. Without a value colour, words is still sized and
// filled with zeros, so callers can index it.
void AM_View_EffectDisplay::computePicture(std::int32_t w, std::int32_t h, std::vector<std::uint32_t>& words)
{
    const EffectNoise* texture = prepareNoise();
    AM_Colour* colour = getColour(kColourValue);
    words.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
    if (!colour) return;
    pixelMap.update(w, h, pixelSize, texture ? texture->width : 0, texture ? texture->height : 0,
                    noiseOffset);
    AM_EffectPictures::render(mode, inputs, pixelMap, texture, intensities);
    const float r = colour->getRed(), g = colour->getGreen(), b = colour->getBlue(), a = colour->getAlpha();
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = AM_EffectPictures::pixelWord(intensities[k], r, g, b, a);
}

void AM_View_EffectDisplay::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value)
    {
        const auto number = [&] { return static_cast<float>(std::atof(value)); };
        bool own = true;
        if (std::strcmp(name, "mode") == 0)
        {
            // Names and numbers are both accepted, and a value matching neither leaves mode 0.
            mode = 0;
            if (!std::strcmp(value, "Delay") || !std::strcmp(value, "1")) mode = AM_EffectPictures::kDelay;
            if (!std::strcmp(value, "TesselDelay") || !std::strcmp(value, "4"))
                mode = AM_EffectPictures::kTesselDelay;
            if (!std::strcmp(value, "Chorus") || !std::strcmp(value, "2")) mode = AM_EffectPictures::kChorus;
            if (!std::strcmp(value, "Chorus2") || !std::strcmp(value, "3"))
                mode = AM_EffectPictures::kChorus2;
        }
        else if (std::strcmp(name, "dithering") == 0)
        {
            std::int32_t type = -1;
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kDitherNames)); ++i)
                if (std::strcmp(value, kDitherNames[i]) == 0) type = i;
            // These numbers are codes, not places in kDitherNames: "2" means Bayer2 although place
            // 2 of the list is Bayer4. Text that is neither a known name nor a number reads as 0
            // and turns dithering off.
            if (type < 0)
            {
                switch (std::atoi(value))
                {
                case 2:
                    type = AM_EffectPictures::kBayer2;
                    break;
                case 4:
                    type = AM_EffectPictures::kBayer4;
                    break;
                case 8:
                    type = AM_EffectPictures::kBayer8;
                    break;
                case 16:
                    type = AM_EffectPictures::kBayer16;
                    break;
                case 5:
                    type = AM_EffectPictures::kPattern4;
                    break;
                case 6:
                    type = AM_EffectPictures::kPattern8;
                    break;
                case 7:
                    type = AM_EffectPictures::kPattern16;
                    break;
                default:
                    type = AM_EffectPictures::kNone;
                    break;
                }
            }
            inputs.ditherType = type;
        }
        else if (std::strcmp(name, "pixelSize") == 0)
            pixelSize = std::max(1.0f, number());
        else if (std::strcmp(name, "noiseSpeed") == 0)
            noiseSpeed = number();
        else if (std::strcmp(name, "noiseAmount") == 0)
            inputs.noiseAmount = clampf(number(), 0.0f, 1.0f);
        else if (std::strcmp(name, "ditherDry") == 0)
            inputs.ditherDry = clampf(number(), 0.0f, 1.0f);
        else if (std::strcmp(name, "delayGradientCenter") == 0)
            inputs.gradientCenter = clampf(number(), 0.0f, 1.0f);
        else if (std::strcmp(name, "delayGradientEdge") == 0)
            inputs.gradientEdge = clampf(number(), 0.0f, 1.0f);
        else
            own = false;
        // The inspector's records carry the same names: the base's reading would take
        // "1" for no mode name and lose the limits.
        if (own) return;
    }
    AM_ViewControl::setProperty(name, id, value);
}

void AM_View_EffectDisplay::outputProperties(std::FILE* file)
{
    if (!file) return;
    {
        // The base writes what it has beside the inspector's records; this control writes
        // its own settings always, below.
        baseRecordsOnly = true;
        AM_ViewControl::outputProperties(file);
        baseRecordsOnly = false;
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='mode' id='0' value='%s'", getName(),
                 kModeNames[std::clamp(mode, 0, 4)]);
    const char* dither = kDitherNames[std::clamp(inputs.ditherType, 0, 11)];
    const char* const bayerNumbers[] = {"2", "4", "8", "16"};
    // Bayer types are written as their matrix size, a form setProperty reads back through its
    // number codes; the others go out by name. Bayer8 is written as "8", Pattern8 as "Pattern8".
    if (inputs.ditherType >= AM_EffectPictures::kBayer2 && inputs.ditherType <= AM_EffectPictures::kBayer16)
        dither = bayerNumbers[inputs.ditherType - AM_EffectPictures::kBayer2];
    std::fprintf(file, "\nPROPERTY control='%s' name='dithering' id='0' value='%s'", getName(), dither);
    const struct
    {
        const char* key;
        float value;
    } numbers[] = {{"pixelSize", pixelSize},
                   {"noiseSpeed", noiseSpeed},
                   {"noiseAmount", inputs.noiseAmount},
                   {"ditherDry", inputs.ditherDry},
                   {"delayGradientCenter", inputs.gradientCenter},
                   {"delayGradientEdge", inputs.gradientEdge}};
    for (const auto& n : numbers)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", getName(), n.key,
                     static_cast<double>(n.value));
}

// Appends eight records after those of the base and returns the new total, so the caller's array
// needs room for both. The records point at the members themselves, which means an edit bypasses
// setProperty; propertyChanged applies limits afterwards.
std::int32_t AM_View_EffectDisplay::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_ViewControl::describeProperties(records);
    if (baseRecordsOnly) return n;
    auto choice = [&](const char* title, std::int32_t* field, const AM_Name32* names, float hi, float def)
    {
        AM_View_Property r = integerProperty(title, field, names, 0.0f, hi, def);
        r.step = 1.0f;
        records[n++] = r;
    };
    // The upper limits here and in the next call are the last valid places in the name lists, so
    // they must grow with the lists.
    choice("mode", &mode, kModeChoices, 4.0f, 0.0f);
    choice("dithering", &inputs.ditherType, kDitherChoices, 11.0f, 2.0f);
    records[n++] = floatProperty("pixelSize", &pixelSize, 1.0f, 64.0f, 1.0f, 1.0f);
    records[n++] = floatProperty("noiseSpeed", &noiseSpeed, 0.0f, 4.0f, 0.15f, 0.01f);
    records[n++] = floatProperty("noiseAmount", &inputs.noiseAmount, 0.0f, 1.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("ditherDry", &inputs.ditherDry, 0.0f, 1.0f, 0.0f, 0.01f);
    records[n++] = floatProperty("delayGradientCenter", &inputs.gradientCenter, 0.0f, 1.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("delayGradientEdge", &inputs.gradientEdge, 0.0f, 1.0f, 0.0f, 0.01f);
    return n;
}

// The name is ignored: any edit rechecks these fields and repaints. The two clamps keep mode and
// dither type valid as indices.
void AM_View_EffectDisplay::propertyChanged(const char*)
{
    // An edit in the inspector keeps the limits a skin's value gets.
    pixelSize = std::max(1.0f, pixelSize);
    mode = std::clamp(mode, 0, 4);
    inputs.ditherType = std::clamp(inputs.ditherType, 0, 11);
    invalidate();
}
