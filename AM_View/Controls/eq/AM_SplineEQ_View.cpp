/*
 * Draws four equaliser bands as filter responses, with their sum and a round handle per band, and
 * lets the mouse edit them. Values arrive through setParameterValue or from the mouse, are kept in
 * the bands array and become curves again at each draw. Drawing also fills handleCentres and
 * bandCurves, so hit tests work on the geometry of the last draw and find nothing before the
 * first. The dragging and hovering flags hold off outside values while the user is at a handle,
 * and the user's edits leave through sendBand.
 */
#include "AM_View/Controls/eq/AM_SplineEQ_View.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kBandKinds[] = {kParamKind_Float};

// The index in the table is the port number. Ports 0 to 23 are three groups of eight slots: port
// 10 has group 10 / 8 = 1 and number 10 % 8 + 1 = 3, so it is "Gain Band 3".
struct SplineEqPorts
{
    AM_ViewPortDefinition table[AM_View_SplineEQ::kPortCount];
    SplineEqPorts()
    {
        const char* const groups[] = {"Freq", "Gain", "Q"};
        for (std::int32_t p = 0; p < AM_View_SplineEQ::kPortCount; ++p)
        {
            AM_ViewPortDefinition& d = table[p];
            d.number = static_cast<std::uint32_t>(p);
            d.numTypes = 1;
            d.types = kBandKinds;
            if (p < 3 * AM_View_SplineEQ::kBandSlots)
                std::snprintf(d.name, sizeof d.name, "%s Band %d", groups[p / AM_View_SplineEQ::kBandSlots],
                              p % AM_View_SplineEQ::kBandSlots + 1);
        }
        std::snprintf(table[AM_View_SplineEQ::kPortGlobalGain].name, sizeof table[0].name, "Global Gain");
        std::snprintf(table[AM_View_SplineEQ::kPortSnapshotMorph].name, sizeof table[0].name,
                      "Snapshot Morph");
        std::snprintf(table[AM_View_SplineEQ::kPortMorphGain].name, sizeof table[0].name, "Morph Gain 1");
    }
};
const SplineEqPorts kPorts;

// The order has to match the Colour enum: three single colours, then six groups of four. Group 3
// with b = 1 gives 3 + 12 + 1 = 16, which is kColHoveredHandle1 + 1.
struct SplineEqColours
{
    AM_Name32 names[AM_View_SplineEQ::kColourCount];
    SplineEqColours()
    {
        names[0].assign("Background");
        names[1].assign("Zero Line");
        names[2].assign("Mixed Curve");
        const char* const groups[] = {"Handle",        "Curve",        "Fill",
                                      "HoveredHandle", "HoveredCurve", "HoveredFill"};
        for (std::int32_t g = 0; g < 6; ++g)
            for (std::int32_t b = 0; b < AM_View_SplineEQ::kBands; ++b)
            {
                char name[32];
                std::snprintf(name, sizeof name, "%s%d", groups[g], b + 1);
                names[3 + 4 * g + b].assign(name);
            }
    }
};
const SplineEqColours kColours;
const AM_Name32 kGraphics[] = {AM_Name32("Background")};

// The fast base-2 logarithm the note numbers are made from (440 Hz gives 69).
float axisLog2(float f)
{
    return (UnoSpline::frequencyToNote(f) - 69.0f) / 12.0f + 8.7861328125f;
}
const float kLogMin = axisLog2(AM_View_SplineEQ::kMinFrequency);
const float kLogMax = axisLog2(AM_View_SplineEQ::kMaxFrequency);

// The prewarped integrator gain of a state-variable filter at w = f / fs: a rational
// approximation of tan(pi w).
float prewarp(float w)
{
    // The factor c - 1.570797 below vanishes at w = 0.5, where the tangent has its pole, so w has
    // to stay under that. The axis ends at 20000 / 48000 = 0.417.
    const float c = 3.1415927f * w;
    return 0.7197523f * c * (c + 3.4828176f) * (c - 3.1587996f) * (c - 16.588167f) /
           ((c + 1.5766186f) * (c + 9.960001f) * (c - 1.570797f) * (c - 5.3251066f));
}

constexpr std::int32_t kSwitchCommand = 5;
} // namespace

AM_View_SplineEQ::AM_View_SplineEQ(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    declareResources(0, kPortCount, kPorts.table, 0, nullptr, kColourCount, kColours.names, 1, kGraphics,
                     false);
    setTakesMouseWheel(true);
    const std::int32_t types[kBands] = {2, 0, 0, 4};
    const float frequencies[kBands] = {100.0f, 500.0f, 2000.0f, 10000.0f};
    for (std::int32_t b = 0; b < kBands; ++b)
    {
        // A band's index must equal its place in the array: colours and the hover test go by
        // index, ports and hit tests by place.
        SplineEqBand& band = bands[static_cast<std::size_t>(b)];
        band.type = types[b];
        band.frequency = frequencies[b];
        band.index = b;
    }
}

AM_View_SplineEQ::~AM_View_SplineEQ() = default;

void AM_View_SplineEQ::updatePlot()
{
    plot = {bounds.x + kInset, bounds.y + kInset, bounds.width - 2 * kInset, bounds.height - 2 * kInset};
}

float AM_View_SplineEQ::frequencyToX(float frequency) const
{
    // The clamp keeps a handle inside the plot, so 5 Hz lands on x = 0 just as 20 Hz does.
    const float f = std::clamp(frequency, kMinFrequency, kMaxFrequency);
    return (axisLog2(f) - kLogMin) / (kLogMax - kLogMin) * plot.width;
}

float AM_View_SplineEQ::xToFrequency(float x) const
{
    if (plot.width <= 0.0f) return std::exp2(kLogMin);
    return std::exp2(kLogMin + (kLogMax - kLogMin) * x / plot.width);
}

float AM_View_SplineEQ::pitchToFrequency(float v)
{
    // b is the distance from 110 Hz in octaves: v = 12 gives 0, v = 36 gives 2 and so 440 Hz.
    const float b = (v + 57.0f - 69.0f) / 12.0f;
    // Splits b into whole octaves k and a rest r from 0 to 1, where the cubic stands in for 2 to
    // the power r. Halves round to even by default, so b = 1 gives k = 0 and r = 1; the cubic is
    // then 2 and the result still 220 Hz.
    const float k = std::nearbyint(b - 0.5f);
    const float r = b - k;
    return 110.0f * std::exp2(k) * (((0.079440236f * r + 0.22449434f) * r + 0.69606566f) * r + 1.0f);
}

namespace
{
// The exponent that puts a Q of 4 at 50 percent: log(3.9 / 11.9) / log(0.5) is about 1.61. Low Q
// values thus get more of the travel.
float qExponent()
{
    return std::log((4.0f - AM_View_SplineEQ::kMinQ) / (AM_View_SplineEQ::kMaxQ - AM_View_SplineEQ::kMinQ)) /
           std::log(0.5f);
}
} // namespace

float AM_View_SplineEQ::qFromPercent(float percent)
{
    // A negative percent counts as 0, because pow of a negative base with a fractional exponent is
    // not a number.
    return kMinQ + (kMaxQ - kMinQ) * std::pow(std::max(0.0f, percent) / 100.0f, qExponent());
}

float AM_View_SplineEQ::percentFromQ(float q)
{
    const float c = std::clamp((q - kMinQ) / (kMaxQ - kMinQ), 0.0f, 1.0f);
    return 100.0f * std::pow(c, 1.0f / qExponent());
}

std::int32_t AM_View_SplineEQ::setParameterValue(std::int32_t port, const void* value)
{
    // Neither a drag nor a hovered handle is overridden from outside.
    if (dragging || hovering || !value) return 0;
    const std::int32_t result = AM_FontControl::setParameterValue(port, value);
    const float v = *static_cast<const float*>(value);
    // Port 18 gives slot 2, the Q of the third band. Slots 4 to 7 reach the base class above but
    // move no band.
    const std::int32_t slot = port % kBandSlots;
    if (port < 3 * kBandSlots && slot < kBands)
    {
        SplineEqBand& band = bands[static_cast<std::size_t>(slot)];
        if (port < kPortGain)
        {
            band.pitchValue = v;
            band.frequency = pitchToFrequency(v);
        }
        else if (port < kPortQ)
            band.gain = v;
        else
            band.q = qFromPercent(v);
    }
    else if (port == kPortGlobalGain)
    {
        // The offset is in pixels of the plot's height, which is empty until it is first worked
        // out. At a height of 100, 6 dB gives 50 - 75 = -25 and moves the curves, handles and zero
        // line up.
        updatePlot();
        gainOffset = plot.height * 0.5f - (v - kMinGain) / (kMaxGain - kMinGain) * plot.height;
    }
    else if (port == kPortSnapshotMorph)
        AM_STD::logPrintf("MORPH: %f", static_cast<double>(v));
    invalidate();
    return result;
}

// Tests a square of 16 by 16 pixels, not the circle; where handles overlap, the lowest band wins.
// The result is a band index only because draw adds the centres in band order.
std::int32_t AM_View_SplineEQ::hitHandle(const vec2& point) const
{
    for (std::size_t i = 0; i < handleCentres.size(); ++i)
        if (std::fabs(point.x - handleCentres[i].x) <= kHandleRadius &&
            std::fabs(point.y - handleCentres[i].y) <= kHandleRadius)
            return static_cast<std::int32_t>(i);
    return -1;
}

void AM_View_SplineEQ::mouseMoved(const vec2& point, const vec2&)
{
    hoveredBand = hitHandle(point);
    hovering = hoveredBand >= 0;
    invalidate();
}

void AM_View_SplineEQ::mouseExited(const vec2&, const vec2&)
{
    // hoveredBand keeps its last value, so readers test this flag first. Left set, it would make
    // setParameterValue go on refusing values.
    hovering = false;
    invalidate();
}

bool AM_View_SplineEQ::playMouseDown(const vec2& point, std::uint32_t)
{
    const std::int32_t hit = hitHandle(point);
    if (hit < 0) return false;
    draggedBand = hit;
    dragging = true;
    return true;
}

// The qualified call runs the base version directly, as this class's own override returns 0 during
// a drag or hover.
void AM_View_SplineEQ::sendBand(std::int32_t port, float value)
{
    // The engine's answer arrives while the flags hold it off; the band has the value, and
    // the port keeps it for the gesture's undo record.
    AM_FontControl::setParameterValue(port, &value);
    setAndSendParameterValue(port, &value);
}

AM_DragResult AM_View_SplineEQ::playMouseDrag(const vec2& point)
{
    if (!dragging || draggedBand < 0 || draggedBand >= kBands) return AM_DragResult::KeepPointer;
    updatePlot();
    // A pointer outside the plot stops at its edge. The inner max keeps the upper bound from
    // dropping below 0, which std::clamp does not allow.
    const float x = std::clamp(point.x - plot.x, 0.0f, std::max(0.0f, plot.width));
    const float y = std::clamp(point.y - plot.y, 0.0f, std::max(0.0f, plot.height));
    SplineEqBand& band = bands[static_cast<std::size_t>(draggedBand)];
    band.frequency = xToFrequency(x);
    // The inverse of pitchToFrequency: 440 Hz is note 69 and gives 36.
    band.pitchValue = UnoSpline::frequencyToNote(band.frequency) - 33.0f;
    // y grows downwards: at a height of 100, y = 25 gives -12 + 24 * 75 / 100 = 6 dB.
    band.gain =
        plot.height > 0.0f ? kMinGain + (kMaxGain - kMinGain) * (plot.height - y) / plot.height : 0.0f;
    invalidate();
    sendBand(kPortFreq + draggedBand, band.pitchValue);
    sendBand(kPortGain + draggedBand, band.gain);
    return AM_DragResult::KeepPointer;
}

void AM_View_SplineEQ::playMouseUp(const vec2&)
{
    dragging = false;
}

void AM_View_SplineEQ::playDoubleClick(const vec2& point, std::uint32_t)
{
    // Does not stop at the first hit, so overlapping handles are all reset.
    for (std::size_t i = 0; i < handleCentres.size() && i < bands.size(); ++i)
        if (std::fabs(point.x - handleCentres[i].x) <= kHandleRadius &&
            std::fabs(point.y - handleCentres[i].y) <= kHandleRadius)
        {
            bands[i].gain = 0.0f;
            invalidate();
            sendBand(kPortGain + static_cast<std::int32_t>(i), 0.0f);
        }
}

void AM_View_SplineEQ::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (!hovering || hoveredBand < 0 || hoveredBand >= kBands) return;
    SplineEqBand& band = bands[static_cast<std::size_t>(hoveredBand)];
    // One unit of dy is one percent, not a fixed step of Q: from Q 4 (50 percent), dy = 3 leads to
    // 53 percent and a Q of about 4.38.
    const float p = std::clamp(percentFromQ(band.q) + static_cast<float>(dy), 0.0f, 100.0f);
    band.q = qFromPercent(p);
    band.qPercent = p;
    invalidate();
    sendBand(kPortQ + hoveredBand, p);
}

bool AM_View_SplineEQ::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    if (entryNumber == 0 || kind == 0) return true;
    if (kind == kEditMenuKind && AM_PopupEntries::kindOf(entry.id) == kSwitchCommand) return true;
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// Turns the band into filter coefficients, samples the response across the plot and resamples it.
// As it also appends to handleCentres, it has to run once per band, in band order, after draw has
// cleared that list.
void AM_View_SplineEQ::computeBandCurve(const SplineEqBand& band, std::vector<vec2>& points, vec2& centre)
{
    const float handleX = frequencyToX(band.frequency);
    centre = {plot.x + handleX, plot.y + gainToY(band.gain) + gainOffset};
    handleCentres.push_back(centre);

    const float w = band.frequency / kSampleRate;
    // a is the square root of the linear gain: 12 dB gives a = 1.995 and a * a = 3.98. At 0 dB a
    // is 1, so m1 and m2 become 0 and the curve is flat for each type.
    const float a = std::pow(10.0f, band.gain / 40.0f);
    const float slope = 0.1f + 1.9f * (band.q - kMinQ) / (kMaxQ - kMinQ);
    // The output is m0 times the input plus m1 times the band-pass plus m2 times the low-pass;
    // these start values pass the input unchanged.
    float g = prewarp(w), k = 1.0f, m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    if (band.type == 2)
    {
        // Scaling g by the root of a puts half the dB gain at the band's frequency. Far below it
        // the gain is m0 + m2 = a * a, far above it m0 = 1; the high shelf swaps the two ends.
        g /= std::sqrt(a);
        k = 1.0f / slope;
        m1 = k * (a - 1.0f);
        m2 = a * a - 1.0f;
    }
    else if (band.type == 4)
    {
        g *= std::sqrt(a);
        k = 1.0f / slope;
        m0 = a * a;
        m1 = k * (1.0f - a) * a;
        m2 = 1.0f - a * a;
    }
    else
    {
        // The band-pass reaches 1 / k at the centre, so the gain there is 1 + m1 / k = a * a.
        k = 1.0f / (a * band.q);
        m1 = k * (a * a - 1.0f);
    }
    const float a0 = g * g + g * k + 1.0f, a1 = 2.0f * g * g - 2.0f, a2 = g * g - g * k + 1.0f;
    const float b0 = m0 * a0 + m1 * g + m2 * g * g, b1 = m0 * a1 + 2.0f * m2 * g * g,
                b2 = m0 * a2 - m1 * g + m2 * g * g;

    std::vector<float> xs;
    xs.reserve(202);
    // The handle's own x makes sure a narrow bell is sampled at its top; the right edge is added
    // because the even steps end at 199 / 200 of the width. The sort puts both in place.
    xs.push_back(handleX);
    xs.push_back(plot.width);
    for (std::int32_t i = 0; i < 200; ++i)
        xs.push_back(static_cast<float>(i) * plot.width / 200.0f);
    std::sort(xs.begin(), xs.end());
    std::vector<AM_CubicSpline::Point> samples;
    samples.reserve(xs.size());
    for (float x : xs)
    {
        const float omega = 2.0f * 3.1415927f * xToFrequency(x) / kSampleRate;
        const std::complex<float> z = std::polar(1.0f, omega), z2 = z * z;
        const float magnitude = std::abs((b0 * z2 + b1 * z + b2) / (a0 * z2 + a1 * z + a2));
        const float db = magnitude > 0.0f ? 20.0f * std::log10(magnitude) : kMinGain * 10.0f;
        samples.emplace_back(x, gainToY(db));
    }
    std::vector<AM_CubicSpline::Point> columns;
    AM_CubicSpline().resample(samples, columns);
    points.clear();
    for (const auto& [x, y] : columns)
        if (x >= 0.0f && x <= plot.width) points.push_back({x, y});
}

void AM_View_SplineEQ::drawBandCurve(AM_Context& context, const SplineEqBand& band,
                                     const AM_Colour* curveColour, const AM_Colour* fillColour)
{
    std::vector<vec2> points;
    vec2 centre{};
    computeBandCurve(band, points, centre);
    // Stored before the shift below, because drawMixedCurve adds the plot's position and
    // gainOffset itself. It is stored without any colour too, so the sum does not depend on the
    // skin.
    bandCurves.push_back(points);
    for (vec2& p : points)
    {
        p.x += plot.x;
        p.y += plot.y + gainOffset;
    }
    const float m = zeroLine();
    if (fillColour)
    {
        std::vector<vec2> area;
        area.reserve(points.size() + 2);
        area.push_back({plot.x, m});
        area.insert(area.end(), points.begin(), points.end());
        area.push_back({plot.x + plot.width, m});
        context.setColour(fillColour);
        context.fillPath(area);
    }
    if (curveColour)
    {
        context.setColour(curveColour);
        context.strokePath(points, 1.0f, false);
    }
}

void AM_View_SplineEQ::drawMixedCurve(AM_Context& context)
{
    std::vector<vec2> points;
    const float half = plot.height * 0.5f;
    for (std::int32_t x = 0; static_cast<float>(x) < plot.width; ++x)
    {
        // Pixels are proportional to dB, so adding the distances from the middle adds the gains.
        // At a height of 100, curves at 40 and 45 give 50 - 10 - 5 = 35. A column that a curve
        // lacks counts as 0 dB.
        float y = half;
        for (const std::vector<vec2>& c : bandCurves)
            if (static_cast<std::size_t>(x) < c.size()) y -= half - c[static_cast<std::size_t>(x)].y;
        points.push_back({plot.x + static_cast<float>(x), plot.y + gainOffset + y});
    }
    if (AM_Colour* c = getColour(kColMixedCurve))
    {
        context.setColour(c);
        context.strokePath(points, 2.0f, false);
    }
}

void AM_View_SplineEQ::drawHandleLabel(AM_Context& context, const vec2& centre, float frequency)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(frequency));
    const float x = centre.x + 40.0f > plot.x + plot.width ? centre.x - 20.0f : centre.x + 20.0f;
    // Above the handle in the upper half, below it in the lower half, then moved if too near an
    // edge: with the plot's top at 8 and the centre at 30, y0 = 10 becomes y = 20.
    float y0 = centre.y - 20.0f;
    if (centre.y > plot.y + plot.height * 0.5f) y0 += 25.0f;
    float y = y0;
    if (y0 - 10.0f < plot.y)
        y = y0 + 10.0f;
    else if (y0 + 10.0f > plot.y + plot.height)
        y = y0 - 20.0f;
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    context.drawText(text, {x, y, 20.0f, 10.0f}, 1, 1);
}

void AM_View_SplineEQ::draw(AM_Context& context)
{
    updatePlot();
    // Without clearing, hitHandle would find old centres and the mixed curve would add up old
    // bands.
    handleCentres.clear();
    bandCurves.clear();
    if (AM_Graphic* back = getGraphic(0)) back->paintFill(context, bounds, 0.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    for (const SplineEqBand& band : bands)
    {
        const bool hovered = hovering && band.index == hoveredBand;
        drawBandCurve(context, band, getColour((hovered ? kColHoveredCurve1 : kColCurve1) + band.index),
                      getColour((hovered ? kColHoveredFill1 : kColFill1) + band.index));
    }
    // A second pass, so that no band's fill covers another band's handle.
    for (const SplineEqBand& band : bands)
    {
        const bool hovered = hovering && band.index == hoveredBand;
        AM_Colour* c = getColour((hovered ? kColHoveredHandle1 : kColHandle1) + band.index);
        if (c) context.setColour(c);
        const vec2 centre{plot.x + frequencyToX(band.frequency), plot.y + gainToY(band.gain) + gainOffset};
        // Comes before the test of c, so the label shows even when there is no handle colour.
        if (hovered) drawHandleLabel(context, centre, band.frequency);
        if (!c) continue;
        context.fillCircle(centre, kHandleRadius - 4.0f);
        context.strokeCircle(centre, kHandleRadius, 2.0f);
    }
    if (AM_Colour* c = getColour(kColZeroLine))
    {
        context.setColour(c);
        const float m = zeroLine();
        context.drawLine({plot.x, m}, {plot.x + plot.width, m}, 2.0f);
    }
    drawMixedCurve(context);
}
