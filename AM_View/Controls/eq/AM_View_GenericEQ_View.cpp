#include "AM_View/Controls/eq/AM_View_GenericEQ_View.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Ports.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

using GenericEQBandCurve::Family;
using GenericEQBandCurve::SumPoint;

namespace
{
// One accepted kind per port, in port order (see GenericEQPorts::acceptedKind).
struct PortTable
{
    std::array<std::int32_t, GenericEQPorts::kCount> kinds{};
    std::array<AM_ViewPortDefinition, GenericEQPorts::kCount> definitions{};
    PortTable()
    {
        for (std::int32_t p = 0; p < GenericEQPorts::kCount; ++p)
        {
            const auto i = static_cast<std::size_t>(p);
            kinds[i] = GenericEQPorts::acceptedKind(p);
            AM_ViewPortDefinition& d = definitions[i];
            d.number = static_cast<std::uint32_t>(p);
            std::snprintf(d.name, sizeof d.name, "%s", GenericEQPorts::name(p).c_str());
            d.numTypes = 1;
            d.types = &kinds[i];
        }
    }
};
const PortTable& portTable()
{
    static const PortTable table;
    return table;
}

const AM_Name32 kColours[32] = {
    AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"), AM_Name32("Meter"),
    AM_Name32("EQ_Handle1"), AM_Name32("EQ_Handle2"), AM_Name32("EQ_Handle3"), AM_Name32("EQ_Handle4"),
    AM_Name32("EQ_Handle5"), AM_Name32("EQ_Handle6"), AM_Name32("EQ_Handle7"), AM_Name32("EQ_Handle8"),
    AM_Name32("EQ_HandleOutline"), AM_Name32("EQ_HandleText"), AM_Name32("EQ_Fill1"), AM_Name32("EQ_Fill2"),
    AM_Name32("EQ_Fill3"), AM_Name32("EQ_Fill4"), AM_Name32("EQ_Fill5"), AM_Name32("EQ_Fill6"),
    AM_Name32("EQ_Fill7"), AM_Name32("EQ_Fill8"), AM_Name32("EQ_Outline1"), AM_Name32("EQ_Outline2"),
    AM_Name32("EQ_Outline3"), AM_Name32("EQ_Outline4"), AM_Name32("EQ_Outline5"), AM_Name32("EQ_Outline6"),
    AM_Name32("EQ_Outline7"), AM_Name32("EQ_Outline8"), AM_Name32("EQ_NeutralLine"),
    // Spelled so in every skin.
    AM_Name32("GainHanlde")};
const AM_Name32 kGraphics[5] = {AM_Name32("Background"), AM_Name32("Peaking (SVG-Anim)"),
                                AM_Name32("Shelving (SVG-Anim)"), AM_Name32("Bandpass (SVG-Anim)"),
                                AM_Name32("Highpass (SVG-Anim)")};

constexpr std::uint32_t kItemDisabled = 0x400000, kItemChecked = 0x60000;

BezierSegment straight(float x0, float y0, float x1, float y1)
{
    BezierSegment s;
    s.p0 = {x0, y0};
    s.p1 = {x0 + (x1 - x0) / 3.0f, y0 + (y1 - y0) / 3.0f};
    s.p2 = {x1 - (x1 - x0) / 3.0f, y1 - (y1 - y0) / 3.0f};
    s.p3 = {x1, y1};
    return s;
}
} // namespace

AM_View_GenericEQ_View::Clipboard& AM_View_GenericEQ_View::clipboard()
{
    static Clipboard shared;
    return shared;
}

AM_View_GenericEQ_View::AM_View_GenericEQ_View(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    for (std::int32_t i = 1; i < kMaxBands; ++i)
        frequency[static_cast<std::size_t>(i)] = 100.0f / static_cast<float>(i);
    meterFrequency = frequency;
    for (auto& h : handleSizes)
        h = {10.0f, 10.0f};
    setDefaultName(getObjectId());
    declareResources(0, GenericEQPorts::kCount, portTable().definitions.data(), 0, nullptr, 32, kColours, 5,
                     kGraphics, true);
    boundsChanged();
}

AM_View_GenericEQ_View::~AM_View_GenericEQ_View() = default;

void AM_View_GenericEQ_View::boundsChanged()
{
    const AM_Rect& b = getBounds();
    xScale = b.width / kDesignWidth;
    yScale = b.height / kDesignHeight;
}

// --- ports --------------------------------------------------------------------------------------

bool AM_View_GenericEQ_View::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    const bool done = AM_FontControl::connectParameterPort(port, parameter);
    // A layout begun before the mode was connected found no list; the next draw builds it.
    if (done && port == GenericEQPorts::kMode && parameter && layout.layoutState == 1) layout.layoutState = 0;
    return done;
}

std::int32_t AM_View_GenericEQ_View::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_FontControl::setParameterValue(port, value);
    if (!value) return result;
    using namespace GenericEQPorts;
    if (port == kDescription)
    {
        description = static_cast<const EqDescription*>(value);
        layout.resetForDescription();
        applyEqDescription(*description);
        return result;
    }
    float v = *static_cast<const float*>(value);
    if (const AM_ParamInfo* info = getParamInfo(port); info && info->kindLow() == kParamKind_Meter)
        v = std::clamp(v, info->minValue, info->maxValue);
    const auto band = [](std::int32_t p) { return static_cast<std::size_t>(p % 8); };
    if (port >= 0 && port < 8)
        frequency[band(port)] = v;
    else if (port >= 8 && port < 16)
        gain[band(port)] = v;
    else if (port >= 16 && port < 24)
        Q[band(port)] = v;
    else if (port == kOutputGain)
        outputGain = v;
    else if (port >= 25 && port < 33)
        meterFrequency[band(port - 25)] = v;
    else if (port >= 33 && port < 41)
        meterGain[band(port - 25)] = v;
    else if (port >= 41 && port < 49)
        meterQ[band(port - 25)] = v;
    else if (port == kOutputGainMeter)
        meterOutputGain = v;
    else if (port == kMode)
    {
        const auto mode = static_cast<std::int32_t>(std::floor(v + 0.5f));
        // An engine that describes itself gives the band count and, through the Filter
        // Type ports, every band's kind: its mode names no layout of the list (which it
        // never builds), and the six-band fallback would drop its bands.
        if (description)
            layout.currentMode = mode;
        else
            layout.selectFilterMode(mode);
    }
    else if (port == kDescriptionChanged)
    {
        if (descriptionCounter.update(v, description != nullptr))
        {
            layout.resetForDescription();
            applyEqDescription(*description);
        }
    }
    else if (port >= kFilterType && port < kSelectedBand)
        layout.setFilterTypeFromParameter(port - kFilterType, v);
    else if (port == kSelectedBand)
        selectedBand = static_cast<std::int32_t>(std::floor(v + 0.5f));
    else if (port >= kPan && port < kStereoShift)
        pan[static_cast<std::size_t>(port - kPan)] = v;
    else if (port >= kStereoShift && port < kCount)
        stereoShift[static_cast<std::size_t>(port - kStereoShift)] = v;
    else
        AM_STD::logPrintf("AM_View_GenericEQ_View::setParameterValue(): Unhandled inNumPort %d", port);
    return result;
}

float* AM_View_GenericEQ_View::getPortValuePointer(std::int32_t port)
{
    if (port >= 0 && port < 8) return &frequency[static_cast<std::size_t>(port)];
    if (port >= 8 && port < 16) return &gain[static_cast<std::size_t>(port - 8)];
    if (port >= 16 && port < 24) return &Q[static_cast<std::size_t>(port - 16)];
    if (port == GenericEQPorts::kOutputGain) return &outputGain;
    return nullptr;
}

void* AM_View_GenericEQ_View::getPortComplexData(std::int32_t port)
{
    return getPortValuePointer(port);
}

void AM_View_GenericEQ_View::applyEqDescription()
{
    if (description) applyEqDescription(*description);
}

void AM_View_GenericEQ_View::applyEqDescription(const EqDescription& record)
{
    // Connecting delivers every value at once: a layout request meanwhile must not start
    // the layout again.
    layout.layoutState = 1;
    layout.setBandCountFromDescription(record.bandCount);
    layout.filterKindMapping = record.filterKindMapping;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const auto connectTo = [&](const AM_ParamInfo* definition, std::int32_t port)
    {
        if (!definition || !vi) return;
        const std::string name(definition->shortName,
                               strnlen(definition->shortName, sizeof definition->shortName));
        if (const AM_ParamInfo* found = vi->findParameter(record.moduleName.c_str(), name.c_str()))
            connectParameterPort(port, found);
    };
    static constexpr std::int32_t kListPorts[6] = {
        0, 8, 16, GenericEQPorts::kFilterType, GenericEQPorts::kPan, GenericEQPorts::kStereoShift};
    for (std::int32_t b = 0; b < layout.bandCount; ++b)
        for (std::size_t l = 0; l < 6; ++l)
            if (static_cast<std::size_t>(b) < record.lists[l].size())
                connectTo(record.lists[l][static_cast<std::size_t>(b)], kListPorts[l] + b);
    connectTo(record.selectedBand, GenericEQPorts::kSelectedBand);
    connectTo(record.mode, GenericEQPorts::kMode);
    connectTo(record.descriptionChanged, GenericEQPorts::kDescriptionChanged);
    layout.markReady();
}

void AM_View_GenericEQ_View::timerTick()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    bool changed = false;
    for (std::int32_t port = 25; port < 49; ++port)
    {
        const AM_ParameterPort* p = getPort(port);
        if (!p || p->parameter < 0) continue;
        const float v = vi->fetchParameterValue(p->parameter, false);
        float* field = port < 33   ? &meterFrequency[static_cast<std::size_t>(port - 25)]
                       : port < 41 ? &meterGain[static_cast<std::size_t>(port - 33)]
                                   : &meterQ[static_cast<std::size_t>(port - 41)];
        const float before = *field;
        setParameterValue(port, &v);
        changed = changed || *field != before;
    }
    if (changed) invalidate();
}

// --- the layout's host ----------------------------------------------------------------------------

bool AM_View_GenericEQ_View::modeParameter(AM_GenericEQ_Layout::ModeParameter& out)
{
    const AM_ParamInfo* info = getParamInfo(GenericEQPorts::kMode);
    if (!info) return false;
    out.kind = static_cast<std::int32_t>(info->kindLow());
    out.minimum = info->minValue;
    out.maximum = info->maxValue;
    out.defaultValue = info->defaultValue;
    return true;
}

std::string AM_View_GenericEQ_View::modeDisplayText(float value)
{
    return cutToWholeCharacters(portDisplayText(GenericEQPorts::kMode, value), 31);
}

std::string AM_View_GenericEQ_View::portDisplayText(std::int32_t port, float value)
{
    const AM_ParamInfo* info = getParamInfo(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!info || !vi) return {};
    AM_View_Interface::ValueString text;
    vi->getParameterDisplayForValue(text, info->ParamID, value, 0);
    return std::string(text.text());
}

void AM_View_GenericEQ_View::sendPortValue(std::int32_t port, float value)
{
    setAndSendParameterValue(port, &value);
}

// --- frames and band curves -------------------------------------------------------------------------

void AM_View_GenericEQ_View::loadSvgFrames()
{
    for (std::int32_t slot = 1; slot <= 4; ++slot)
    {
        std::vector<UnoSpline::Array> read;
        auto* multi = dynamic_cast<AM_MultiFrameGraphic*>(getGraphic(slot));
        for (std::int32_t j = 0; multi && j < multi->getNumFrames(); ++j)
        {
            const auto* svg = dynamic_cast<const AM_View_SVG*>(multi->getFrame(j));
            if (!svg)
            {
                AM_STD::logPrintf("not a SVG: %s frame %d", multi->getName(), j);
                continue;
            }
            if (auto curve = svg->readCurveGroups()) read.push_back(*curve);
        }
        frames[static_cast<std::size_t>(slot - 1)] =
            GenericEQBandCurve::prepareFrames(static_cast<Family>(slot - 1), std::move(read));
    }
}

GenericEQBandCurve::Geometry AM_View_GenericEQ_View::geometry() const
{
    const AM_Rect& b = getBounds();
    return GenericEQBandCurve::Geometry::fromBounds(b.x, b.y, b.width, b.height, xScale, yScale);
}

void AM_View_GenericEQ_View::setOutlineColour(AM_Context& context, std::int32_t band)
{
    const AM_Colour* c = getColour(kColOutline1 + band);
    context.setBlendMode(1);
    if (band == activeBand)
    {
        context.setColour(c);
        return;
    }
    const float luma = 0.299f * c->getRed() + 0.587f * c->getGreen() + 0.114f * c->getBlue();
    const float alpha = luma > 0.0f ? c->getAlpha() * bandOutlineAlpha / luma : c->getAlpha();
    context.setColourRGBAf(c->getRed(), c->getGreen(), c->getBlue(), std::min(alpha, 1.0f));
}

bool AM_View_GenericEQ_View::makeSpline(AM_Context& context, std::int32_t band, std::int32_t n, bool meter,
                                        std::int32_t variant)
{
    const auto b = static_cast<std::size_t>(band);
    const std::int32_t kind = layout.filterKinds[b];
    if (kind == Off) return true;
    GenericEQBandCurve::BandValues values{meter ? meterFrequency[b] : frequency[b],
                                          meter ? meterGain[b] : gain[b], meter ? meterQ[b] : Q[b]};
    if (variant == 1 || variant == 2)
    {
        const float sign = variant == 1 ? -1.0f : 1.0f;
        values.frequency = std::clamp(values.frequency + sign * stereoShift[b] / 2.0f, 0.0f, 100.0f);
        values.gain += sign * pan[b] / 4.0f;
    }
    if (!layout.gainless && (kind == LowPass || kind == HighPass)) values.gain = 0.0f;
    GenericEQBandCurve::KindRow row{};
    if (!GenericEQBandCurve::kindRow(kind, row))
    {
        AM_STD::logPrintf("ALERT! No source for Filtertype in AM_View_GenericEQ_View::makeSpline - band: %d, "
                          "filterTypes: %d",
                          band, kind);
        return false;
    }
    gainKindFlag = row.gainKind;
    GenericEQBandCurve::FrameList& list = frames[static_cast<std::size_t>(row.family)];
    if (list.frames.empty()) loadSvgFrames();
    if (list.frames.empty()) return false;
    const GenericEQBandCurve::Geometry g = geometry();
    if (!GenericEQBandCurve::buildBandCurve(list, row, values, g, bandCurve, &morphScratch)) return false;
    if (bandCurve.size() == 0) return false;

    if (!layout.gainless && n > 0)
    {
        GenericEQBandCurve::addToSum(bandCurve, sum.data(), n, g);
        if (meter) return true;
    }
    const bool closesBelow = layout.gainless && (kind == BandPass || kind == LowPass || kind == HighPass);
    const float yb = closesBelow ? g.yc + 400.0f * g.ys : g.yc;
    std::vector<BezierSegment> path;
    const UnoSpline::Point& first = bandCurve.points[0];
    const UnoSpline::Point& last = bandCurve.points[bandCurve.size() - 1];
    if (first.y != yb)
    {
        const float x = std::min(first.x, g.left);
        path.push_back(straight(x, yb, x, first.y));
    }
    if (first.x > g.left)
    {
        path.push_back(straight(g.left, first.y, first.x, first.y));
        AM_STD::logPrintf("Spline over-trimmed at start");
    }
    for (std::int32_t i = 0; i + 1 < bandCurve.size(); ++i)
        path.push_back(bandCurve.segment(i));
    if (last.x < g.right)
    {
        path.push_back(straight(last.x, last.y, g.right, last.y));
        AM_STD::logPrintf("Spline under-trimmed at end");
    }
    if (meter || variant != 0)
    {
        context.strokeCurve(path, bandOutlineWidth, false);
        return true;
    }
    if (getColour(kColOutline1 + band))
    {
        setOutlineColour(context, band);
        context.strokeCurve(path, bandOutlineWidth, false);
    }
    if (last.y != yb)
    {
        const float x = std::max(last.x, g.right);
        path.push_back(straight(x, last.y, x, yb));
    }
    if (const AM_Colour* fill = getColour(kColFill1 + band))
    {
        context.setBlendMode(1);
        context.setColour(fill);
        context.fillCurve(path);
    }
    return true;
}

void AM_View_GenericEQ_View::applyShapeToSum(std::int32_t band)
{
    const auto b = static_cast<std::size_t>(band);
    // The summed points are (x, y) float pairs, as the shapes' points are.
    static_assert(sizeof(SumPoint) == sizeof(GenericEQShapes::Point));
    GenericEQShapes::applyShape(reinterpret_cast<GenericEQShapes::Point*>(sum.data()), pointCount,
                                meterFrequency[b] * xScale, meterGain[b] * 2.0f, meterQ[b],
                                layout.filterKinds[b], xScale, yScale);
}

void AM_View_GenericEQ_View::drawBandFallback(AM_Context& context, std::int32_t band, std::int32_t n,
                                              float left, float baseline)
{
    const auto b = static_cast<std::size_t>(band);
    const float ix = static_cast<float>(static_cast<std::int32_t>(left));
    const float iy = static_cast<float>(static_cast<std::int32_t>(baseline));
    polygon[static_cast<std::size_t>(n + 1)] = {ix - 2.0f, iy};
    polygon[0] = {left, iy};
    for (std::int32_t i = 1; i <= n; ++i)
        polygon[static_cast<std::size_t>(i)].y = 0.0f;
    GenericEQShapes::applyShape(polygon.data() + 1, n, meterFrequency[b] * xScale, meterGain[b] * 2.0f,
                                meterQ[b], layout.filterKinds[b], xScale, yScale);
    if (!layout.gainless)
        for (std::int32_t i = 0; i < n; ++i)
            sum[static_cast<std::size_t>(i)].y += polygon[static_cast<std::size_t>(1 + i)].y;
    for (std::int32_t i = 0; i < n; ++i)
    {
        auto& p = polygon[static_cast<std::size_t>(1 + i)];
        p = {left + 2.0f * static_cast<float>(i), p.y + iy};
    }
    std::vector<vec2> points(static_cast<std::size_t>(n + 2));
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {polygon[i].x, polygon[i].y};
    if (const AM_Colour* fill = getColour(kColFill1 + band))
    {
        context.setBlendMode(1);
        context.setColour(fill);
        std::vector<vec2> shape = points;
        context.fillPath(shape);
    }
    if (!getColour(kColOutline1 + band)) return;
    setOutlineColour(context, band);
    std::int32_t from = 1, to = n + 1;
    if (!(bandOutlineCompleteEQ && band == activeBand))
    {
        from = -1;
        for (std::int32_t i = 1; i <= n && from < 0; ++i)
            if (std::fabs(points[static_cast<std::size_t>(i)].y - iy) > 0.3f) from = i;
        if (from < 0) return;
        to = n + 1;
        for (std::int32_t i = from + 1; i <= n; ++i)
            if (std::fabs(points[static_cast<std::size_t>(i)].y - iy) <= 0.3f)
            {
                to = i;
                break;
            }
    }
    std::vector<vec2> line(points.begin() + from, points.begin() + to);
    context.strokePath(line, bandOutlineWidth, false);
}

// --- drawing ----------------------------------------------------------------------------------------

void AM_View_GenericEQ_View::drawSumCurve(AM_Context& context)
{
    if (pointCount < 2) return;
    std::vector<vec2> points(static_cast<std::size_t>(pointCount));
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {sum[i].x, sum[i].y};
    std::int32_t write = 0;
    simplifyPolyline(points, 0.1f, 0, pointCount - 1, write);
    points.resize(static_cast<std::size_t>(write + 1));
    context.strokePath(points, meterLineWidth, false);
}

void AM_View_GenericEQ_View::drawBandHandle(AM_Context& context, std::int32_t band, float zc)
{
    const auto b = static_cast<std::size_t>(band);
    const AM_Rect& r = getBounds();
    const std::int32_t kind = layout.filterKinds[b];
    const float f = kind == Off ? handleOffAlpha : 1.0f;
    const AM_Colour* handle = getColour(kColHandle1 + band);
    const AM_Colour* value = getColour(kColValue);
    if (band == selectedBand && value)
        context.setColourRGBAf(value->getRed(), value->getGreen(), value->getBlue(), value->getAlpha() * f);
    else if (handle)
        context.setColourRGBAf(handle->getRed(), handle->getGreen(), handle->getBlue(),
                               handle->getAlpha() * f);
    else
        context.setColourRGBAf(1, 1, 1, 1);
    const float left = r.x + 10.0f * xScale;
    const bool showsQ = GenericEQEditing::handleShowsQ(kind, layout.gainless);
    const vec2 centre{left + 2.0f * frequency[b] * xScale,
                      showsQ ? r.y + zc - (Q[b] - 50.0f) * yScale : r.y + zc - 2.0f * gain[b] * yScale};
    const float hw = handleSizes[b][0], hh = handleSizes[b][1];
    context.fillCircle(centre, hw * 0.5f * yScale);
    if (!handle) return;
    if (const AM_Colour* ring = getColour(kColHandleOutline))
    {
        if (band == activeBand)
            context.setColour(ring);
        else
            context.setColourRGBAf(ring->getRed(), ring->getGreen(), ring->getBlue(),
                                   ring->getAlpha() * handleInactiveAlpha);
        context.strokeCircle(centre, hw * 0.45f * yScale + 0.025f * yScale, 0.05f * yScale);
    }
    if (handleHighlightAlpha != 0.0f)
    {
        context.setColourRGBAf(1, 1, 1, handleHighlightAlpha);
        const float rr = hw * 0.2f * yScale;
        context.fillCircle({centre.x - rr, centre.y - rr}, rr);
    }
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (const AM_Colour* text = getColour(kColHandleText)) context.setColour(text);
    char number[16];
    std::snprintf(number, sizeof number, "%d", band + 1);
    const float t = showsQ ? (Q[b] - 50.0f) * 0.5f : gain[b];
    const float bw = hw * 1.15f * xScale, bh = hh * 1.15f * yScale;
    const AM_Rect box{left + 2.0f * frequency[b] * xScale - bw / 2,
                      r.y + r.height / 2 - bh / 2 - 2.0f * t * yScale + getFontVOffset(), bw, bh};
    context.drawText(number, box, getFontAlignment(), getFontVAlignment());
}

void AM_View_GenericEQ_View::drawOutputGainHandle(AM_Context& context, float zc)
{
    if (const AM_Colour* c = getColour(kColGainHandle))
        context.setColour(c);
    else
        context.setColourRGBA32(0xFFFFFFFFu);
    const AM_Rect& r = getBounds();
    const float g = std::clamp(outputGain, -24.0f, 24.0f);
    static constexpr float kTriangle[3][2] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<vec2> points;
    for (const auto& [u, v] : kTriangle)
        points.push_back({r.x + r.width + xScale * (10.0f + 20.0f * u - 20.0f),
                          r.y + zc + yScale * (10.0f + 20.0f * v - 20.0f) - 2.0f * g * yScale});
    context.fillPath(points);
}

void AM_View_GenericEQ_View::draw(AM_Context& context)
{
    if (layout.layoutState != 2) layout.initFilterConfigurations();
    const AM_Rect& r = getBounds();
    context.pushClip();
    context.intersectClip(r);
    if (AM_Graphic* background = getGraphic(0))
        background->paint(context, r, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (const AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(r);
    }
    if (const AM_Colour* c = getColour(kColBorder))
    {
        context.setColour(c);
        context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
    handleSize = std::clamp(handleSize, 0.0f, 32768.0f);
    const GenericEQBandCurve::SumLayout sl =
        GenericEQBandCurve::SumLayout::of(r.x, r.y, r.width, r.height, xScale, layout.currentMode);
    const std::int32_t n = std::max(sl.count, 0);
    if (n != pointCount)
    {
        pointCount = n;
        sum.assign(static_cast<std::size_t>(n), {});
        polygon.assign(static_cast<std::size_t>(n + 2), {});
        for (auto& h : handleSizes)
            h = {handleSize, handleSize};
    }
    else if (isEditMode())
    {
        for (auto& h : handleSizes)
            h = {handleSize, handleSize};
    }
    const std::int32_t bands = std::clamp(layout.bandCount, 0, kMaxBands);
    if (const AM_Colour* value = getColour(kColValue))
    {
        GenericEQBandCurve::resetSum(sum.data(), {n, sl.left, sl.step, sl.baseline});
        const auto drawBand = [&](std::int32_t i)
        {
            if (makeSpline(context, i, n, false, 0)) return;
            AM_STD::logPrintf("can't spline band %d for %d points", i, n);
            drawBandFallback(context, i, n, sl.left, sl.baseline);
        };
        for (std::int32_t i = 0; i < bands; ++i)
            if (i != activeBand) drawBand(i);
        if (activeBand >= 0 && activeBand < bands) drawBand(activeBand);
        if (const AM_Colour* neutral = getColour(kColNeutralLine))
        {
            context.setColour(neutral);
            context.drawLine({sl.left, sl.baseline}, {sl.left + 601.0f * xScale, sl.baseline},
                             neutralLineWidth);
        }
        if (!layout.gainless)
        {
            context.setColour(value);
            drawSumCurve(context);
        }
    }
    if (const AM_Colour* meter = getColour(kColMeter))
    {
        context.setColour(meter);
        if (!layout.gainless) GenericEQBandCurve::resetSum(sum.data(), {n, sl.left, sl.step, sl.baseline});
        for (std::int32_t i = 0; i < bands; ++i)
            if (!makeSpline(context, i, n, true, 0))
            {
                AM_STD::logPrintf("can't meter spline band %d for %d points", i, n);
                applyShapeToSum(i);
            }
        if (!layout.gainless) drawSumCurve(context);
    }
    if (bandDrawStereo)
        for (std::int32_t i = 0; i < bands; ++i)
        {
            const auto b = static_cast<std::size_t>(i);
            const float cap = i == selectedBand ? 0.75f : 0.2f;
            float a = std::fabs(stereoShift[b]) * 0.03f;
            if (layout.panFlags[b]) a += std::fabs(pan[b]) * 0.015f;
            context.setColourRGBAf(0.8f, 0.8f, 0.8f, a > 0.0f ? std::min(a, cap) : 0.0f);
            for (std::int32_t variant : {1, 2})
                if (!makeSpline(context, i, n, false, variant))
                {
                    AM_STD::logPrintf("can't stereo spline band %d for %d points", i, n);
                    applyShapeToSum(i);
                }
        }
    if (layout.layoutState == 2)
    {
        const float zc = (r.height - 1.0f) * 0.5f;
        for (std::int32_t i = 0; i < bands; ++i)
            drawBandHandle(context, i, zc);
        drawOutputGainHandle(context, zc);
    }
    context.popClip();
}

// --- editing ------------------------------------------------------------------------------------------

GenericEQEditing::View AM_View_GenericEQ_View::editingView() const
{
    const AM_Rect& r = getBounds();
    return {r.x, r.y, r.width, r.height, xScale, yScale};
}

GenericEQEditing::Box AM_View_GenericEQ_View::handleBox(std::int32_t band) const
{
    const auto b = static_cast<std::size_t>(band);
    return GenericEQEditing::bandHandleBox(editingView(), frequency[b], gain[b], Q[b], layout.filterKinds[b],
                                           layout.gainless, handleSizes[b][0], handleSizes[b][1]);
}

GenericEQEditing::Box AM_View_GenericEQ_View::outputGainBox() const
{
    return GenericEQEditing::outputGainBox(editingView(), outputGain);
}

void AM_View_GenericEQ_View::sendValue(std::int32_t port, float value)
{
    setAndSendParameterValue(port, &value);
}

bool AM_View_GenericEQ_View::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    shiftHeld = ctrlHeld = false;
    if (modifiers & AM_Modifier::Alt)
    {
        for (std::int32_t port = 0; port <= GenericEQPorts::kOutputGain; ++port)
            sendValue(port, *getPortValuePointer(port));
        return false;
    }
    if (viewMan) viewMan->invalidateRect(getBounds());
    rightButtonDrag = (modifiers & AM_Modifier::Secondary) != 0;
    dragEditsQ = false;
    startFrequency = frequency;
    startGain = gain;
    startQ = Q;
    lastMouseY = point.y;
    const std::int32_t bands = std::clamp(layout.bandCount, 0, kMaxBands);
    for (bool offPass : {false, true})
        for (std::int32_t i = 0; i < bands; ++i)
        {
            const std::int32_t kind = layout.filterKinds[static_cast<std::size_t>(i)];
            if ((kind == Off) != offPass) continue;
            const GenericEQEditing::Box box = handleBox(i);
            if (!box.contains(point.x, point.y)) continue;
            activeBand = i;
            sendValue(GenericEQPorts::kSelectedBand, static_cast<float>(i));
            dragOffset = {point.x - (box.x + box.width / 2), point.y - (box.y + box.height / 2)};
            mouseDownAt = point;
            shiftHeld = (modifiers & AM_Modifier::Shift) != 0;
            ctrlHeld = (modifiers & AM_Modifier::Control) != 0;
            dragEditsQ = GenericEQEditing::handleShowsQ(kind, layout.gainless);
            return true;
        }
    if (outputGainBox().contains(point.x, point.y))
    {
        activeBand = bands;
        mouseDownAt = point;
        return true;
    }
    activeBand = -1;
    if (rightButtonDrag && viewMan)
    {
        AM_Menu::Menu menu(viewMan);
        fillContextMenu(menu);
        viewMan->showMenuAt(point, modifiers, menu);
    }
    return false;
}

AM_DragResult AM_View_GenericEQ_View::playMouseDrag(const vec2& point)
{
    if (activeBand < 0) return AM_DragResult::KeepPointer;
    const std::int32_t bands = std::clamp(layout.bandCount, 0, kMaxBands);
    if (activeBand == bands)
    {
        const float dy = point.y - lastMouseY;
        if (dy == 0.0f) return AM_DragResult::KeepPointer;
        lastMouseY = point.y;
        sendValue(GenericEQPorts::kOutputGain,
                  GenericEQEditing::dragOutputGain(outputGain, dy, editingView()));
        return AM_DragResult::KeepPointer;
    }
    if (activeBand > bands) return AM_DragResult::KeepPointer;
    const float dx = point.x - mouseDownAt.x, dy = point.y - mouseDownAt.y;
    const auto each = [&](const std::function<void(std::int32_t)>& edit)
    {
        if (ctrlHeld)
            for (std::int32_t i = 0; i < bands; ++i)
                edit(i);
        else
            edit(activeBand);
    };
    if (rightButtonDrag)
    {
        each(
            [&](std::int32_t i) {
                sendValue(16 + i,
                          GenericEQEditing::dragQ(startQ[static_cast<std::size_t>(i)], dy, shiftHeld));
            });
        return AM_DragResult::KeepPointer;
    }
    each(
        [&](std::int32_t i)
        {
            const auto b = static_cast<std::size_t>(i);
            const GenericEQEditing::BandValues after = GenericEQEditing::dragBand(
                {startFrequency[b], startGain[b], startQ[b]}, dx, dy, shiftHeld, dragEditsQ, editingView());
            sendValue(i, after.frequency);
            if (dragEditsQ)
                sendValue(16 + i, after.q);
            else
                sendValue(8 + i, after.gain);
        });
    showBandInfo(activeBand, dragEditsQ ? 1 : 0);
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_GenericEQ_View::playMouseUp(const vec2&)
{
    activeBand = -1;
}

void AM_View_GenericEQ_View::playDoubleClick(const vec2& point, std::uint32_t)
{
    const std::int32_t bands = std::clamp(layout.bandCount, 0, kMaxBands);
    const auto reset = [&](std::int32_t port, bool toDefault, float value)
    {
        const AM_ParamInfo* info = getParamInfo(port);
        if (info && viewMan)
        {
            viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", info, this));
            sendValue(port, toDefault ? info->defaultValue : value);
            viewMan->commitUndo();
        }
        invalidate();
        activeBand = -1;
    };
    for (std::int32_t i = 0; i < bands; ++i)
    {
        if (!handleBox(i).contains(point.x, point.y)) continue;
        const GenericEQEditing::Reset r =
            GenericEQEditing::doubleClickReset(i, layout.filterKinds[static_cast<std::size_t>(i)],
                                               layout.gainless, ctrlHeld, layout.currentMode);
        reset(r.port, r.toDefault, r.value);
        return;
    }
    if (outputGainBox().contains(point.x, point.y)) reset(GenericEQPorts::kOutputGain, true, 0.0f);
}

void AM_View_GenericEQ_View::showBandInfo(std::int32_t band, std::int32_t infoKind)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line || band < 0 || band >= kMaxBands) return;
    const auto b = static_cast<std::size_t>(band);
    const GenericEQEditing::InfoTexts texts =
        GenericEQEditing::bandInfo(activeBand, infoKind, {frequency[b], gain[b], Q[b]});
    line->owner = this;
    line->setNameText(texts.name.c_str());
    line->setValueText(texts.value.c_str());
    viewMan->setInfoLineState(0, 1);
    viewMan->showInfoLine(0);
}

void AM_View_GenericEQ_View::fillContextMenu(AM_Menu::Menu& menu)
{
    menu.addAction("Copy",
                   [this]
                   {
                       Clipboard& c = clipboard();
                       for (std::int32_t port = 0; port <= GenericEQPorts::kOutputGain; ++port)
                           c.values[static_cast<std::size_t>(port)] =
                               connected(port) ? *getPortValuePointer(port) : 0.0f;
                       c.filled = true;
                   });
    AM_Menu::Action* paste =
        menu.addAction("Paste",
                       [this]
                       {
                           const Clipboard& c = clipboard();
                           if (!c.filled) return;
                           for (std::int32_t port = 0; port <= GenericEQPorts::kOutputGain; ++port)
                               if (connected(port)) sendValue(port, c.values[static_cast<std::size_t>(port)]);
                           invalidate();
                       });
    if (!clipboard().filled) paste->setFlags(paste->getFlags() | kItemDisabled);
    menu.addSeparator();
    menu.addAction("Clear",
                   [this]
                   {
                       for (std::int32_t port = 0; port <= GenericEQPorts::kOutputGain; ++port)
                           if (const AM_ParamInfo* info = getParamInfo(port); info && (info->kindLow() & 1u))
                               sendValue(port, info->defaultValue);
                       invalidate();
                   });
    if (layout.offersFormantPresets())
    {
        if (!layout.formantPresetsBuilt()) layout.buildFormantPresets();
        AM_Menu::Menu* formants = menu.newSubMenu("Preset Formants");
        for (const auto& entry : layout.formantPresets())
        {
            const std::string name = entry.first;
            formants->addAction(name, true, [this, name] { layout.applyFormantPreset(name); });
        }
    }
    menu.addSeparator();
    const auto countOf = [](const AM_ParamInfo* info)
    {
        return info && info->kindLow() == kParamKind_Int
                   ? static_cast<std::int32_t>(info->maxValue - info->minValue) + 1
                   : 0;
    };
    if (const AM_ParamInfo* mode = getParamInfo(GenericEQPorts::kMode))
    {
        menu.addSeparator();
        const std::int32_t count = countOf(mode);
        for (std::int32_t i = 0; count > 1 && i < count; ++i)
        {
            const std::string text = cutToWholeCharacters(
                portDisplayText(GenericEQPorts::kMode, mode->minValue + static_cast<float>(i)), 31);
            AM_Menu::Action* a = menu.addAction(
                text, true,
                [this, i]
                {
                    AM_STD::logPrintf("handled perform menu is called. switching eq mode to %d", i);
                    sendValue(GenericEQPorts::kMode, static_cast<float>(i));
                    invalidate();
                });
            if (i == layout.currentMode) a->setFlags(a->getFlags() | kItemChecked);
        }
    }
    if (const AM_ParamInfo* actions = getParamInfo(GenericEQPorts::kActions))
    {
        menu.addSeparator();
        const std::int32_t count = countOf(actions);
        for (std::int32_t i = 1; count > 1 && i < count; ++i)
        {
            const std::string text = cutToWholeCharacters(
                portDisplayText(GenericEQPorts::kActions, actions->minValue + static_cast<float>(i)), 31);
            if (text == "-")
            {
                menu.addSeparator();
                continue;
            }
            menu.addAction(text, true,
                           [this, i]
                           {
                               AM_STD::logPrintf("handled eqAction is called. Action %d", i);
                               sendValue(GenericEQPorts::kActions, static_cast<float>(i));
                               sendValue(GenericEQPorts::kActions, 0.0f);
                           });
        }
    }
}

// --- skin ---------------------------------------------------------------------------------------------

std::int32_t AM_View_GenericEQ_View::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = floatProperty("MeterLineWidth", &meterLineWidth, 0.01f, 10, 0.1f, 0.01f);
    records[n++] = floatProperty("NeutralLineWidth", &neutralLineWidth, 0.01f, 10, 0.1f, 0.01f);
    records[n++] = floatProperty("HandleSize", &handleSize, 5, 20, 10, 0.1f);
    records[n++] = floatProperty("BandOutlineWidth", &bandOutlineWidth, 0.01f, 10, 0.1f, 0.01f);
    records[n++] = floatProperty("HandleInactiveAlpha", &handleInactiveAlpha, 0, 1, 0.5f, 0.01f);
    records[n++] = floatProperty("BandOutlineAlpha", &bandOutlineAlpha, 0, 1, 0.5f, 0.01f);
    records[n++] = floatProperty("HandleHighlightAlpha", &handleHighlightAlpha, 0, 0.3f, 0.1f, 0.01f);
    records[n++] = yesNoProperty("BandOutlineCompleteEQ", &bandOutlineCompleteEQ, false);
    records[n++] = floatProperty("HandleOffAlpha", &handleOffAlpha, 0, 1, 0.4f, 0.01f);
    records[n++] = yesNoProperty("BandDrawStereo", &bandDrawStereo, false);
    return n;
}

bool AM_View_GenericEQ_View::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (kind == INT_MAX && (entry.id & 0xFFFF) == 5) return true;
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}
