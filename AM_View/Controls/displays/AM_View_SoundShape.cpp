/*
 * Draws one of four pictures, picked by shape, from eight input values. setParameterValue stores
 * what arrives at a port and asks for a redraw when it changed; input() hands out the stored value
 * or, for a port that was given none, the table default of the current picture. curves() works the
 * sample lines out of those inputs afresh at each call, and draw() lays background, grid, fill,
 * lines, stage dots and border over one another in that order. No curve is kept between draws, so
 * a new input, shape or size needs nothing more than an invalidate.
 */
#include "AM_View/Controls/displays/AM_View_SoundShape.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/displays/AM_SoundShapes.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kInputKinds[] = {kParamKind_Float, kParamKind_Int};
// The port numbers run from 0 to 7 without a gap because they also index values, given and the
// columns of kDefaults.
const AM_ViewPortDefinition kPorts[AM_View_SoundShape::kInputs] = {
    {0, "Input 1", 2, kInputKinds}, {1, "Input 2", 2, kInputKinds}, {2, "Input 3", 2, kInputKinds},
    {3, "Input 4", 2, kInputKinds}, {4, "Input 5", 2, kInputKinds}, {5, "Input 6", 2, kInputKinds},
    {6, "Input 7", 2, kInputKinds}, {7, "Input 8", 2, kInputKinds}};
// The order must match the Colour enum, whose numbers are passed to getColour as slots.
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Grid"),
                              AM_Name32("Value"),      AM_Name32("Value2"), AM_Name32("Value3"),
                              AM_Name32("Fill")};

// The modules' defaults, by picture and input.
constexpr float kDefaults[4][AM_View_SoundShape::kInputs] = {
    {3, 3, 4, -1, 0, 0, 0, 0},    // saws, a square sub an octave down
    {1, 50, 100, 20, 0, 0, 0, 0}, // the envelope's defaults
    {0, 150, 0, 0, 0, 0, 0, 0},   // an open low-pass
    {1, 0, 2, 0, 0, 0, 0, 0},     // a triangle at the first LFO's rate
};

// The samples a curve takes across w pixels: two a pixel, so that steep edges stay sharp.
std::int32_t samplesFor(float w)
{
    // A plot 188 pixels wide takes 376 samples. The floor of 16 also covers a width of 0, since
    // curves() divides by the count less one; the cap bounds the work on a very wide control.
    return std::clamp(static_cast<std::int32_t>(2.0f * w), 16, 4096);
}

// Spreads the samples evenly over the width of r and turns values into heights, with y growing
// downwards: between -1.1 and 1.1 a value of 0 gives f = 0.5, the middle. Values outside the range
// are held at the edge. A single sample lands on the left edge, and bottom and top must differ.
std::vector<vec2> place(const std::vector<float>& v, const AM_Rect& r, float bottom, float top)
{
    std::vector<vec2> out;
    out.reserve(v.size());
    const float n = static_cast<float>(v.size() > 1 ? v.size() - 1 : 1);
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const float f = std::clamp((v[i] - bottom) / (top - bottom), 0.0f, 1.0f);
        out.push_back({r.x + r.width * static_cast<float>(i) / n, r.y + r.height * (1.0f - f)});
    }
    return out;
}
} // namespace

AM_View_SoundShape::AM_View_SoundShape(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, kInputs, kPorts, 0, nullptr, static_cast<std::int32_t>(std::size(kColours)), kColours,
                     0, nullptr, false);
    setDefaultName(getObjectId());
}

// The base class handles the value first and its result is returned unchanged. A null value or a
// port out of range leaves the stored inputs as they were.
std::int32_t AM_View_SoundShape::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_ViewControl::setParameterValue(port, value);
    if (port < 0 || port >= kInputs || !value) return result;
    // The engine's own value, as the knobs read it: the one given may be a mapped position.
    float v = *static_cast<const float*>(value);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (const AM_ParameterPort* p = getPort(port); p && p->parameter >= 0 && vi)
        v = vi->getParameterValue(p->parameter, false);
    // The given flag has to be tested too: values starts at 0, so a first 0 at the filter's second
    // port looks unchanged although it replaces the default of 150 on screen.
    if (!given[static_cast<std::size_t>(port)] || values[static_cast<std::size_t>(port)] != v) invalidate();
    values[static_cast<std::size_t>(port)] = v;
    given[static_cast<std::size_t>(port)] = true;
    return result;
}

// The default depends on shape, so switching the picture also changes what unconnected ports stand
// for. The clamp keeps the row inside the four of kDefaults.
float AM_View_SoundShape::input(std::int32_t port) const
{
    if (port < 0 || port >= kInputs) return 0.0f;
    const auto i = static_cast<std::size_t>(port);
    return given[i] ? values[i] : kDefaults[std::clamp(shape, 0, 3)][i];
}

// The margin is 6 pixels, or an eighth of the shorter side on small controls: 200 by 100 leaves
// 188 by 88, while 40 by 24 has a margin of 3 and leaves 34 by 18.
AM_Rect AM_View_SoundShape::plotRect() const
{
    const AM_Rect& b = getBounds();
    const float inset = std::min(6.0f, std::min(b.width, b.height) / 8.0f);
    return {b.x + inset, b.y + inset, std::max(0.0f, b.width - 2 * inset),
            std::max(0.0f, b.height - 2 * inset)};
}

std::vector<std::vector<vec2>> AM_View_SoundShape::curves() const
{
    namespace S = AM_SoundShapes;
    const AM_Rect r = plotRect();
    std::vector<std::vector<vec2>> out;
    const auto round = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
    switch (shape)
    {
    case kOscillators:
    {
        // Three lanes side by side: oscillator 1 and 2 over two cycles, the sub over the
        // same four cycles of theirs, so that its octave shows as two cycles or one.
        const float gap = 8.0f, lane = std::max(1.0f, (r.width - 2 * gap) / 3.0f);
        const float width = S::pulseWidth(input(4));
        // The switch lies halfway between -1 and -2 octaves. The default of -1 gives 2, hence 4 /
        // 2 = 2 cycles in the sub's lane; -2 gives 4 and a single cycle.
        const float octaves = input(3) <= -1.5f ? 4.0f : 2.0f;
        const float morphs[3] = {input(0), input(1), input(2)};
        const bool inverts[3] = {input(5) >= 0.5f, input(6) >= 0.5f, false};
        for (std::int32_t k = 0; k < 3; ++k)
        {
            const AM_Rect l{r.x + static_cast<float>(k) * (lane + gap), r.y, lane, r.height};
            const std::int32_t n = samplesFor(lane);
            const float cycles = k < 2 ? 2.0f : 4.0f / octaves;
            std::vector<float> v(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i)
            {
                const float phase = cycles * static_cast<float>(i) / static_cast<float>(n - 1);
                // The last sample's phase is exactly the whole number of cycles, where the next
                // cycle would begin. Stepping back by 1e-6 keeps it at the end of the last one
                // drawn.
                v[static_cast<std::size_t>(i)] = S::waveform(
                    morphs[k], phase == cycles ? phase - 1e-6f : phase, k < 2 ? width : 0.5f, inverts[k]);
            }
            // The range of 1.1 leaves a sample of 1 a little below the top edge: 0.1 / 2.2 of the
            // height, or 4 pixels of 88, so the stroke has room.
            out.push_back(place(v, l, -1.1f, 1.1f));
        }
        break;
    }
    case kEnvelope:
    {
        float ends[3];
        const S::Envelope e{input(0), input(1), input(2), input(3), input(4)};
        out.push_back(place(S::envelope(e, samplesFor(r.width), ends), r, 0.0f, 1.0f));
        break;
    }
    case kFilter:
    {
        const S::Filter f{round(input(0)), input(1), input(2), input(3), round(input(4))};
        out.push_back(place(S::filterResponse(f, samplesFor(r.width)), r, kFilterBottomDb, kFilterTopDb));
        break;
    }
    default:
    {
        S::Lfo l;
        l.wave = round(input(0));
        // Past six pixels a cycle the waves would alias into noise: the fastest rates show
        // as the densest clean waves the screen holds.
        const double densest = std::max(1.0, static_cast<double>(r.width) / 6.0) / S::kLfoSeconds;
        // The lower bound inside densest still allows one cycle across a plot narrower than six
        // pixels; 188 pixels allow about 31.
        l.rateHz = std::min(S::lfoRateHz(input(1), round(input(2))), densest);
        l.phase = input(3);
        l.positive = input(4) >= 0.5f;
        l.delay = input(5);
        out.push_back(place(S::lfo(l, samplesFor(r.width)), r, -1.1f, 1.1f));
        break;
    }
    }
    return out;
}

// Snaps the stage ends to samples of the drawn curve, so the grid lines and dots sit on the line
// itself and not between two of its points.
std::vector<vec2> AM_View_SoundShape::stagePoints() const
{
    if (shape != kEnvelope) return {};
    const std::vector<std::vector<vec2>> c = curves();
    const AM_Rect r = plotRect();
    float ends[3];
    const AM_SoundShapes::Envelope e{input(0), input(1), input(2), input(3), input(4)};
    // Two samples are enough here, because just the stage ends are wanted; they come back as
    // fractions of the plot's width.
    AM_SoundShapes::envelope(e, 2, ends);
    std::vector<vec2> out;
    const std::vector<vec2>& curve = c.front();
    for (const float x : ends)
    {
        const float at = r.x + x * r.width;
        // The curve's sample nearest the stage's end.
        const auto nearest = std::min_element(curve.begin(), curve.end(),
                                              [at](const vec2& a, const vec2& b)
                                              { return std::fabs(a.x - at) < std::fabs(b.x - at); });
        out.push_back(*nearest);
    }
    return out;
}

void AM_View_SoundShape::drawGrid(AM_Context& context, const AM_Rect& r)
{
    AM_Colour* grid = getColour(kColourGrid);
    if (!grid) return;
    context.setColour(grid);
    const float middle = r.y + r.height / 2.0f;
    switch (shape)
    {
    case kOscillators:
    {
        // The gap and the lanes repeat the split made in curves(); change both together or the
        // centre lines leave their waveforms.
        const float gap = 8.0f, lane = (r.width - 2 * gap) / 3.0f;
        for (std::int32_t k = 0; k < 3; ++k)
        {
            const float x = r.x + static_cast<float>(k) * (lane + gap);
            context.drawLine({x, middle}, {x + lane, middle}, 1.0f);
        }
        break;
    }
    case kFilter:
    {
        // 0 dB, and the decades 100 Hz, 1 kHz and 10 kHz.
        const float zero = r.y + r.height * kFilterTopDb / (kFilterTopDb - kFilterBottomDb);
        // With 24 dB at the top and -60 at the bottom, 0 dB lies 24 / 84 of the height down, about
        // 25 pixels of 88.
        context.drawLine({r.x, zero}, {r.x + r.width, zero}, 1.0f);
        const float octaves = std::log2(AM_SoundShapes::kHighestHz / AM_SoundShapes::kLowestHz);
        for (const float hz : {100.0f, 1000.0f, 10000.0f})
        {
            // Frequency runs logarithmically, so the three decades stand equally far apart, about
            // 3.32 octaves each.
            const float x = r.x + r.width * std::log2(hz / AM_SoundShapes::kLowestHz) / octaves;
            context.drawLine({x, r.y}, {x, r.y + r.height}, 1.0f);
        }
        break;
    }
    case kEnvelope:
    {
        for (const vec2& p : stagePoints())
            context.drawLine({p.x, r.y}, {p.x, r.y + r.height}, 1.0f);
        break;
    }
    default:
        context.drawLine({r.x, middle}, {r.x + r.width, middle}, 1.0f);
        break;
    }
}

void AM_View_SoundShape::draw(AM_Context& context)
{
    const AM_Rect& b = getBounds();
    if (AM_Colour* background = getColour(kColourBackground))
    {
        context.setColour(background);
        context.fillRect(b);
    }
    const AM_Rect r = plotRect();
    drawGrid(context, r);
    std::vector<std::vector<vec2>> lines = curves();
    // The envelope and the filter are areas: filled down to the bottom under their line.
    if (AM_Colour* fill = getColour(kColourFill); fill && (shape == kEnvelope || shape == kFilter))
    {
        // A copy, because the two bottom corners that close the area must not become part of the
        // line stroked below. The curve ends at the right, so the right corner comes first.
        std::vector<vec2> area = lines.front();
        area.push_back({r.x + r.width, r.y + r.height});
        area.push_back({r.x, r.y + r.height});
        context.setColour(fill);
        context.fillPath(area);
    }
    const Colour order[3] = {kColourValue, kColourValue2, kColourValue3};
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (AM_Colour* c = getColour(order[std::min<std::size_t>(k, 2)]))
        {
            context.setColour(c);
            context.strokePath(lines[k], lineWidth, false);
        }
    if (AM_Colour* dots = getColour(kColourValue2); dots && shape == kEnvelope)
    {
        context.setColour(dots);
        for (const vec2& p : stagePoints())
            context.fillCircle(p, 2.5f);
    }
    if (AM_Colour* border = getColour(kColourBorder))
    {
        context.setColour(border);
        context.strokeRect(b, 1.0f);
    }
}

// The base class fills its records first and n goes on from its count, so the caller's array must
// have room for two more.
std::int32_t AM_View_SoundShape::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = makePropertyRecord(P::kInteger, "Shape", &shape, 0, 3, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Line Width", &lineWidth, 0.5f, 5, 1.5f, 0.1f);
    return n;
}
