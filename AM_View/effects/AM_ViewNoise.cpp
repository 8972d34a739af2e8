// The noise filter: gradient noise over octaves, cellular noise and a spot-and-stripe
// automaton, combined with the pane's pixels through a blend mode.
#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_FastRandom.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewFilterPixels.h"
#include "AM_View/effects/AM_ViewFilters.h"

namespace
{
const char* const kNoiseSlots[] = {"NoiseGradient", nullptr};

constexpr std::int32_t kB = 256;
// Masks a lattice index into 0 to 255, which works only because kB is a power of two.
constexpr std::int32_t kBM = 255;
constexpr double kN = 4096.0;
// Holds two copies of the 256 entries and two more, so that a sum such as p[bx0] + by0, at most
// 255 + 255 = 510, can be looked up without another mask.
constexpr std::size_t kTableSize = 2 * kB + 2;

// The gradient and permutation tables, filled once. They come from a generator of our
// own with a fixed seed, so the texture is the same on every run and in every process.
struct NoiseTables
{
    std::int32_t p[kTableSize];
    double g1[kTableSize];
    double g2[kTableSize][2];
    double g3[kTableSize][3];

    NoiseTables()
    {
        std::uint32_t state = 0x5EED1234u;
        // A linear congruential step giving 15-bit values, like the classic library one.
        auto r = [&state]() -> std::int32_t {
            state = state * 1103515245u + 12345u;
            return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
        };
        // Gives one of 512 steps from -1 up to 255/256: a remainder of 0 yields -1, 256 yields 0.
        auto component = [&r]() { return static_cast<double>(r() % (kB + kB) - kB) / kB; };
        // The draws share one running state, so adding, dropping or reordering a draw in this
        // constructor changes the tables and with them the texture.
        for (std::int32_t i = 0; i < kB; ++i)
        {
            p[i] = i;
            g1[i] = component();
            for (double& c : g2[i])
                c = component();
            normalise(g2[i], 2);
            for (double& c : g3[i])
                c = component();
            normalise(g3[i], 3);
        }
        // Swapping keeps p a permutation of 0 to 255 whichever partner is drawn, so a value read
        // from it is again a valid index.
        for (std::int32_t i = kB - 1; i > 0; --i)
            std::swap(p[i], p[r() % kB]);
        // The last two turns read entries 256 and 257, which the first two turns have just
        // written, so the loop has to run upwards.
        for (std::int32_t i = 0; i < kB + 2; ++i)
        {
            p[kB + i] = p[i];
            g1[kB + i] = g1[i];
            std::copy(g2[i], g2[i] + 2, g2[kB + i]);
            std::copy(g3[i], g3[i] + 3, g3[kB + i]);
        }
    }

    static void normalise(double* v, int n)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += v[i] * v[i];
        s = std::sqrt(s);
        // A vector drawn as all zeros has no direction and is left alone instead of being divided
        // by zero.
        if (s > 0.0)
            for (int i = 0; i < n; ++i)
                v[i] /= s;
    }
};

const NoiseTables& noiseTables()
{
    // Built on the first call and shared from then on; the language runs this initialisation once
    // even if several threads arrive together.
    static const NoiseTables tables;
    return tables;
}

// The lattice cell and the position inside it along one axis. Coordinates far beyond
// an int are first brought back by whole periods of the table, which keeps the cell and
// the fraction as they were. A coordinate still below zero after the offset (only at the
// far ends of zoom and ratio) takes the cell below it, as positive ones do, so that the
// texture has no seam where truncation towards zero would turn the fraction negative.
void setup(double v, std::int32_t& b0, std::int32_t& b1, double& r0, double& r1)
{
    // For v = -0.25, t is 4095.75: b0 is 4095 & 255 = 255, b1 wraps round to 0, r0 is 0.75 and r1
    // is -0.25.
    double t = v + kN;
    if (!(t >= 0.0 && t < 1073741824.0)) t -= 256.0 * std::floor(t / 256.0);
    const std::int32_t it = static_cast<std::int32_t>(t);
    b0 = it & kBM;
    b1 = (b0 + 1) & kBM;
    r0 = t - it;
    r1 = r0 - 1.0;
}

double sCurve(double t)
{
    // Rises from 0 to 1 with no slope at either end, so neighbouring cells join without a crease;
    // 0.25 gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

std::uint32_t cellFraction(std::uint32_t v, float& out)
{
    // The low 23 bits over 2 to the power 23 fit a float exactly, so the result lies from 0 to
    // just under 1 and cannot round up into the next cell.
    out = static_cast<float>(v & 0x7FFFFFu) / 8388608.0f;
    return v;
}
} // namespace

double noise2(double x, double y)
{
    // An infinite or NaN coordinate has no cell, and converting it to an integer in setup would be
    // undefined, so it counts as flat noise.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
    const NoiseTables& t = noiseTables();
    std::int32_t bx0, bx1, by0, by1;
    double rx0, rx1, ry0, ry1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    // The x cell is permuted before the y cell is added for the second lookup, so a corner's
    // gradient index depends on both axes.
    const std::int32_t i = t.p[bx0];
    const std::int32_t j = t.p[bx1];
    const std::int32_t b00 = t.p[i + by0];
    const std::int32_t b10 = t.p[j + by0];
    const std::int32_t b01 = t.p[i + by1];
    const std::int32_t b11 = t.p[j + by1];
    const double sx = sCurve(rx0);
    const double sy = sCurve(ry0);
    // Each corner contributes the dot product of its gradient with the offset from that corner to
    // the point. On a lattice point the offset is zero and that corner has the full weight, so the
    // noise is 0 there.
    double u = rx0 * t.g2[b00][0] + ry0 * t.g2[b00][1];
    double v = rx1 * t.g2[b10][0] + ry0 * t.g2[b10][1];
    const double a = lerp(sx, u, v);
    u = rx0 * t.g2[b01][0] + ry1 * t.g2[b01][1];
    v = rx1 * t.g2[b11][0] + ry1 * t.g2[b11][1];
    const double b = lerp(sx, u, v);
    return lerp(sy, a, b);
}

// Each further octave is divided by alpha once more and sampled beta times as densely: with both
// at 2 the weights run 1, 1/2, 1/4 and the frequencies 1, 2, 4. The sum is not normalised, which
// is why renderField measures its range first. Without octaves the result is 0.
double perlinNoise2D(double x, double y, double alpha, double beta, std::int32_t octaves)
{
    double sum = 0.0;
    double scale = 1.0;
    for (std::int32_t i = 0; i < octaves; ++i)
    {
        sum += noise2(x, y) / scale;
        scale *= alpha;
        x *= beta;
        y *= beta;
    }
    return sum;
}

// Every lattice cell holds one point, placed by a hash of the cell and the seed, so no points need
// storing. The cell of (x, y) and its eight neighbours are searched, and the result combines the
// three smallest squared distances.
float worleyNoise(float x, float y, std::int32_t seed)
{
    constexpr int kList = 17;
    float nearest[kList];
    std::fill(nearest, nearest + kList, 6666.0f);
    const std::int32_t fx = toInt32Limited(std::floor(x));
    const std::int32_t fy = toInt32Limited(std::floor(y));
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
        {
            // The sum is formed in 64 bits because fx may sit at the limit of an int, where adding
            // 1 would overflow; the conversion to unsigned then wraps in a defined way.
            const std::uint32_t cx = static_cast<std::uint32_t>(fx + dx);
            const std::uint32_t cy = static_cast<std::uint32_t>(fy + dy);
            std::uint32_t hash = (cy ^ (((cx + static_cast<std::uint32_t>(seed)) ^ 0x811C9DC5u) * 16777619u)) *
                                     0xCEF9134Bu +
                                 0xD3DC167Eu;
            float ox;
            float oy;
            cellFraction(hash, ox);
            // One more congruential step on the same hash gives the y offset, so the two offsets
            // of a point differ without hashing the cell twice.
            cellFraction(hash * 1103515245u + 12345u, oy);
            // Going back through a signed int restores negative cells; cell -1 would otherwise
            // count as 4294967295.
            const float px = static_cast<float>(static_cast<std::int32_t>(cx)) + ox - x;
            const float py = static_cast<float>(static_cast<std::int32_t>(cy)) + oy - y;
            float d = px * px + py * py;
            // Sorted insertion; the largest entry drops out.
            for (int k = 0; k < kList; ++k)
                if (d < nearest[k]) std::swap(d, nearest[k]);
        }
    // Squared distances of 0.10, 0.20 and 0.25 give 0.05 and a result of about 0.22. Where the
    // third exceeds the sum of the first two the value is negative and becomes 0, as it has no
    // real root.
    const float v = nearest[0] + nearest[1] - nearest[2];
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}

// ---------------------------------------------------------------------------------------

AM_View_PNoise::AM_View_PNoise(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kNoiseSlots)
{
}

const AM_Name32* AM_View_PNoise::transferNames()
{
    // The position in this list is the value stored in Transfer, so the order must stay, and the
    // upper limit of 14 in describeProperties must follow the number of names. The empty name ends
    // the list.
    static const AM_Name32 names[] = {
        AM_Name32("Blend"),        AM_Name32("Crossfade"),   AM_Name32("Multiply"),   AM_Name32("Screen"),
        AM_Name32("Overlay"),      AM_Name32("Darken"),      AM_Name32("Lighten"),    AM_Name32("Colour Dodge"),
        AM_Name32("Colour Burn"),  AM_Name32("Difference"),  AM_Name32("Colour"),     AM_Name32("Luminance"),
        AM_Name32("Behind"),       AM_Name32("Alpha"),       AM_Name32("Erase"),      AM_Name32()};
    return names;
}

const AM_Name32* AM_View_PNoise::algorithmNames()
{
    static const AM_Name32 names[] = {AM_Name32("Perlin"), AM_Name32("Simplex"), AM_Name32("Worley 1"),
                                      AM_Name32("Worley 2"), AM_Name32()};
    return names;
}

// Writes twelve records, for which the caller must provide the room, and returns their number. The
// records hold the addresses of this control's fields, so they are of use only while the control
// lives.
std::int32_t AM_View_PNoise::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = yesNoProperty("ParentBounds", &ParentBounds, true);
    records[n++] = floatProperty("Opacity", &Opacity, 0.0f, 100.0f, 100.0f, 0.25f);
    records[n++] = integerProperty("Transfer", &Transfer, transferNames(), 0.0f, 14.0f, 0.0f);
    records[n++] = integerProperty("Algorithm", &Algorithm, algorithmNames(), 0.0f, 3.0f, 0.0f);
    records[n++] = integerProperty("Complexity", &Complexity, nullptr, 1.0f, 10.0f, 8.0f);
    records[n++] = floatProperty("Alpha", &Alpha, 0.0f, 9.0f, 2.0f, 0.01f);
    records[n++] = floatProperty("Beta", &Beta, 0.0f, 9.0f, 2.0f, 0.01f);
    records[n++] = floatProperty("Zoom", &Zoom, -10.0f, 10.0f, 0.0f, 0.1f);
    records[n++] = floatProperty("Ratio", &Ratio, -10.0f, 10.0f, 0.0f, 0.1f);
    records[n++] = floatProperty("Shift X", &ShiftX, -100.0f, 100.0f, 0.0f, 0.1f);
    records[n++] = floatProperty("Shift Y", &ShiftY, -100.0f, 100.0f, 0.0f, 0.1f);
    // Default 1 although the field starts at 0.
    records[n++] = floatProperty("Seed", &Seed, 0.0f, 100.0f, 1.0f, 0.1f);
    return n;
}

void AM_View_PNoise::applyFilter(AM_Context& context)
{
    // An entry in this slot replaces the grey ramp: both renderers build their GradientPixels from
    // it, and outputPixel falls back to grey when that is empty.
    const AM_Colour* colour = getColourSlot(0);
    if (Algorithm == kAutomaton)
        renderAutomaton(context, colour);
    else
        renderField(context, colour);
}

void AM_View_PNoise::outputPixel(std::uint32_t& pixel, float t, const GradientPixels& gradient) const
{
    const float op = Opacity / 100.0f;
    // The alpha is read before the crossfade below scales the pixel, so the texture is weighted by
    // the pixel's original coverage.
    const float pa = static_cast<float>(pixel >> 24);
    std::uint32_t texture;
    if (gradient.empty())
    {
        // The grey is already multiplied by the alpha and so cannot exceed it: a pixel of alpha
        // 255 with t and op at 0.5 gives alpha 127 and grey 63.
        const std::uint32_t grey = truncToByte(pa * t * op);
        texture = (std::uint32_t{truncToByte(pa * op)} << 24) | (grey << 16) | (grey << 8) | grey;
    }
    else
    {
        texture = gradient.at(t, pa / 255.0f * op);
    }
    std::int32_t mode = Transfer;
    // A crossfade first fades the pixel by the share the texture is about to take, then blends
    // normally: an opacity of 25 scales it by 191 of 255.
    if (Transfer == 1) pixel = multiplyWord(pixel, truncToByte(255.0f - op * 255.0f));
    if (mode == 0 || mode == 1) mode = kBlend_Normal;
    blendPixel(pixel, texture, mode);
}

float AM_View_PNoise::fieldValue(double x, double y) const
{
    if (Algorithm == kWorley1)
        return worleyNoise(static_cast<float>(x), static_cast<float>(y), toInt32Limited(Seed));
    // Whichever algorithm other than kWorley1 arrives here gets the gradient noise.
    return static_cast<float>(perlinNoise2D(x, y, Alpha, Beta, complexity()));
}

void AM_View_PNoise::renderField(AM_Context& context, const AM_Colour* colour)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "filter");
    if (!filterPixelsUsable(a)) return;
    // The longer side spans one unit and the middle of the pane lies at 0: at 200 by 100 pixels a
    // step is 0.005, x starts at -0.5 and y at -0.25.
    const double unit = 1.0 / std::max(a.width, a.height);
    const double zoom = std::exp2(static_cast<double>(Zoom));
    const double ratio = std::exp2(static_cast<double>(Ratio));
    const double x0 = -a.width * unit / 2.0;
    const double y0 = -a.height * unit / 2.0;
    // The factors apply before the shift, so zoom and ratio pivot about the middle of the pane.
    // Both are powers of two: a Ratio of 1 doubles the span in x and halves it in y.
    auto sampleX = [&](std::int32_t j) { return (x0 + j * unit) * ratio * zoom + ShiftX + 2048.0; };
    auto sampleY = [&](std::int32_t i) { return (y0 + i * unit) * zoom / ratio + ShiftY + 2048.0; };

    // The first pass finds the range of the field and the second stretches it to 0 to 1. Both must
    // sample alike, hence the shared lambdas. The starting values are crossed over so that the
    // first sample replaces both.
    float lo = 100000.0f;
    float hi = -100000.0f;
    for (std::int32_t i = 0; i < a.height; ++i)
        for (std::int32_t j = 0; j < a.width; ++j)
        {
            const float v = fieldValue(sampleX(j), sampleY(i));
            if (std::isnan(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const GradientPixels gradient(colour);
    forEachFilterPixel(a, [&](std::uint32_t& p, std::int32_t j, std::int32_t i) {
        const float v = fieldValue(sampleX(j), sampleY(i));
        float t = 0.0f;
        // A flat field has no range to divide by, so it gives t = 0, as does a NaN sample.
        if (hi != lo && !std::isnan(v)) t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
        outputPixel(p, t, gradient);
    });
    context.noteOperation("noise");
}

namespace
{
struct Offset
{
    std::int8_t dx, dy;
    bool innerDisc;
};

// The integer points of the disc of radius 5, the inner disc of radius 3 marked.
struct DiscOffsets
{
    // Room for the whole 11 by 11 square; the disc takes 81 of these places, 29 of them in the
    // inner disc.
    Offset offsets[121];
    std::int32_t count = 0;
    DiscOffsets()
    {
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
                if (dx * dx + dy * dy <= 25)
                    offsets[count++] = {static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy),
                                        dx * dx + dy * dy <= 9};
    }
};

const DiscOffsets& discOffsets()
{
    static const DiscOffsets d;
    return d;
}

// A coordinate brought into 0..n-1 around the edges; a pane narrower than the disc
// wraps more than once.
std::int32_t wrap(std::int32_t v, std::int32_t n)
{
    // The remainder takes the sign of v, so -3 in a width of 10 gives -3 and then 7. n must not be
    // 0, which automatonResponseOf checks beforehand.
    v %= n;
    return v < 0 ? v + n : v;
}
} // namespace

float AM_View_PNoise::automatonResponse(std::int32_t x, std::int32_t y) const
{
    // Reads the previous generation, so renderAutomaton must have set the width and height and
    // copied the state before calling this.
    return automatonResponseOf(automatonPrevious.data(), automatonWidth, automatonHeight, x, y, Alpha, Beta);
}

float AM_View_PNoise::automatonResponseOf(const float* values, std::int32_t w, std::int32_t h, std::int32_t x,
                                          std::int32_t y, float alpha, float beta)
{
    if (!values || w < 1 || h < 1) return 0.0f;
    const DiscOffsets& d = discOffsets();
    float sum = 0.0f;
    for (std::int32_t k = 0; k < d.count; ++k)
    {
        const Offset& o = d.offsets[k];
        const std::int32_t px = wrap(x + o.dx, w);
        const std::int32_t py = wrap(y + o.dy, h);
        // The inner disc adds and the ring around it subtracts. This short-range support against
        // longer-range suppression is what makes spots and stripes grow.
        sum += (o.innerDisc ? alpha : -beta) *
               values[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)];
    }
    return sum;
}

void AM_View_PNoise::renderAutomaton(AM_Context& context, const AM_Colour* colour)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "filter");
    if (!filterPixelsUsable(a)) return;
    const std::size_t n = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    // The arrays stay with the control and only grow, so repaints reuse them.
    if (automatonState.size() < n) automatonState.resize(n);
    if (automatonPrevious.size() < n) automatonPrevious.resize(n);
    automatonWidth = a.width;
    automatonHeight = a.height;

    AM_FastRandom g;
    g.b = static_cast<std::uint32_t>(toInt32Limited(Seed));
    // The field is filled afresh from Seed on each call and does not continue from the last
    // repaint.
    for (std::size_t i = 0; i < n; ++i)
        automatonState[i] = g.nextOneToTwo() - 1.0f;

    for (std::int32_t iteration = 0; iteration < complexity(); ++iteration)
    {
        // Each generation reads this copy and writes the state, so the scan order has no
        // influence. The copy stops at n because the arrays may be larger than the present pane.
        std::copy(automatonState.begin(), automatonState.begin() + static_cast<std::ptrdiff_t>(n),
                  automatonPrevious.begin());
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += automatonPrevious[i];
        const double mean = sum / static_cast<double>(n);
        for (std::int32_t y = 0; y < a.height; ++y)
            for (std::int32_t x = 0; x < a.width; ++x)
            {
                float& v = automatonState[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                          static_cast<std::size_t>(x)];
                // Values are not clamped between generations and may drift a whole step each time;
                // the output clamps them. From 0.3, five steps up and three down give 2.3, drawn
                // as 1, while equal numbers return to 0.3.
                v += mean < automatonResponse(x, y) ? 1.0f : -1.0f;
            }
    }

    const GradientPixels gradient(colour);
    forEachFilterPixel(a, [&](std::uint32_t& p, std::int32_t x, std::int32_t y) {
        const float v = automatonState[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                       static_cast<std::size_t>(x)];
        outputPixel(p, std::clamp(v, 0.0f, 1.0f), gradient);
    });
    context.noteOperation("noise");
}
