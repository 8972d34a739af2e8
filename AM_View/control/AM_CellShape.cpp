#include "AM_View/graphics/AM_Shapes.h"

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_FastRandom.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A working value of a count-like field: skin text is read unchecked, so NaN and values
// outside the record's range fall back into it.
float limited(float v, float low, float high, float fallback)
{
    return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}
// Squares drawn along a side of that many pixels: a cell each while cells are a pixel or
// more, else one per whole pixel.
std::int32_t blocksAcross(float pixels)
{
    if (!std::isfinite(pixels) || pixels >= static_cast<float>(AM_CellShape::kGridSize))
        return AM_CellShape::kGridSize;
    return std::max(1, static_cast<std::int32_t>(pixels));
}
} // namespace

std::int32_t& AM_CellShape::sharedCountdown()
{
    static std::int32_t countdown = 0;
    return countdown;
}

AM_CellShape::AM_CellShape(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    for (float*& row : grid)
        row = new float[kGridSize];
    seed();
}

AM_CellShape::~AM_CellShape()
{
    for (float* row : grid)
        delete[] row;
}

void AM_CellShape::seed()
{
    for (float* row : grid)
        for (std::int32_t c = 0; c < kGridSize; ++c)
            row[c] = fastRandomFloat();
}

std::int32_t AM_CellShape::describeProperties(AM_View_Property* r)
{
    r[0] = floatProperty("radius1", &radius1, 1, 50, 10, 1);
    r[1] = floatProperty("radius2", &radius2, 1, 50, 10, 1);
    r[2] = floatProperty("weight1", &weight1, 1, 50, 1, 1);
    r[3] = floatProperty("weight2", &weight2, 1, 50, 1, 1);
    r[4] = floatProperty("offset", &offset, -10, 10, 0, 0.1f);
    r[5] = floatProperty("restart", &restart, -10, 10, 0, 0.1f);
    return 6;
}

void AM_CellShape::generation()
{
    constexpr std::int32_t n = kGridSize;
    const float r1 = limited(radius1, 1.0f, 50.0f, 10.0f), r2 = limited(radius2, 1.0f, 50.0f, 20.0f);
    const std::int32_t R = static_cast<std::int32_t>(r1 + r2);
    const std::int32_t outerLimit = R * R;
    const std::int32_t innerLimit = static_cast<std::int32_t>(r1 * r1);
    const double w1 = weight1, w2 = weight2;

    // A cell's sum runs over a disc of offsets; row by row the disc is one span of
    // columns (and the inner disc a narrower span inside it), so each row of the disc is
    // two differences of running sums along the old grid's row, taken in double over
    // the row repeated three times so that spans may wrap either way.
    constexpr std::int32_t kSpan = 3 * n;
    std::vector<double> running(static_cast<std::size_t>(n) * (kSpan + 1));
    for (std::int32_t r = 0; r < n; ++r)
    {
        double* p = &running[static_cast<std::size_t>(r) * (kSpan + 1)];
        p[0] = 0.0;
        for (std::int32_t k = 0; k < kSpan; ++k)
            p[k + 1] = p[k] + grid[r][k % n];
    }
    struct RowSpan
    {
        std::int32_t dy;
        std::int32_t outer; // |dx| up to this is in the disc
        std::int32_t inner; // |dx| up to this counts positively; -1: none
    };
    std::vector<RowSpan> spans;
    double kernel = 0.0; // the weights of the disc added up
    for (std::int32_t b = -R; b <= R; ++b)
    {
        const std::int32_t bb = b * b;
        if (bb > outerLimit) continue;
        RowSpan s{b, 0, -1};
        while ((s.outer + 1) * (s.outer + 1) + bb <= outerLimit)
            ++s.outer;
        if (bb <= innerLimit)
        {
            s.inner = 0;
            while ((s.inner + 1) * (s.inner + 1) + bb <= innerLimit)
                ++s.inner;
        }
        const std::int32_t innerCount = s.inner >= 0 ? 2 * s.inner + 1 : 0;
        kernel += w1 * innerCount - w2 * (2 * s.outer + 1 - innerCount);
        spans.push_back(s);
    }
    const auto spanSum = [&](std::int32_t row, std::int32_t column, std::int32_t half)
    {
        const double* p = &running[static_cast<std::size_t>(row) * (kSpan + 1)];
        return p[n + column + half + 1] - p[n + column - half];
    };
    std::vector<double> sums(static_cast<std::size_t>(n) * n);
    double total = 0.0;
    for (std::int32_t r = 0; r < n; ++r)
        for (std::int32_t c = 0; c < n; ++c)
        {
            double sum = 0.0;
            for (const RowSpan& s : spans)
            {
                const std::int32_t row = (r + s.dy + n) % n;
                const double outer = spanSum(row, c, s.outer);
                const double inner = s.inner >= 0 ? spanSum(row, c, s.inner) : 0.0;
                sum += w1 * inner - w2 * (outer - inner);
            }
            sums[static_cast<std::size_t>(r) * n + c] = sum;
            total += grid[r][c];
        }
    // Every cell's value enters the sums of all its neighbours with the disc's weights,
    // so the sum of all sums is the kernel's weight times the grid's total.
    const double average = kernel * total * (1.0 / 65536.0);
    for (std::int32_t r = 0; r < n; ++r)
        for (std::int32_t c = 0; c < n; ++c)
        {
            const bool live = sums[static_cast<std::size_t>(r) * n + c] > offset + average;
            grid[r][c] = std::clamp(grid[r][c] + (live ? 1.0f : -1.0f), 0.0f, 1.0f);
        }
}

void AM_CellShape::paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
                         const AM_Colour*)
{
    if (restart != seedMark)
    {
        seed();
        restart = seedMark;
    }
    std::int32_t& countdown = sharedCountdown();
    if (--countdown < 0)
    {
        generation();
        countdown = 5;
    }
    // Below a pixel per cell a cell's square is thinner than the path simplification's
    // tolerance and vanishes; the grid is then drawn as one square per pixel, each the
    // mean of the cells it covers.
    const float scale = context.getScale() > 0.0f ? context.getScale() : 1.0f;
    const std::int32_t columns = blocksAcross(rect.width * scale);
    const std::int32_t rows = blocksAcross(rect.height * scale);
    const float cw = rect.width / static_cast<float>(columns), ch = rect.height / static_cast<float>(rows);
    for (std::int32_t r = 0; r < rows; ++r)
    {
        const std::int32_t r0 = r * kGridSize / rows, r1 = (r + 1) * kGridSize / rows;
        for (std::int32_t c = 0; c < columns; ++c)
        {
            const std::int32_t c0 = c * kGridSize / columns, c1 = (c + 1) * kGridSize / columns;
            float sum = 0.0f;
            for (std::int32_t gr = r0; gr < r1; ++gr)
                for (std::int32_t gc = c0; gc < c1; ++gc)
                    sum += grid[gr][gc];
            const float v = sum / static_cast<float>((r1 - r0) * (c1 - c0));
            context.setColourRGBAf(v, v, v, 1.0f);
            context.fillRect({rect.x + static_cast<float>(c) * cw, rect.y + static_cast<float>(r) * ch, cw, ch});
        }
    }
}
