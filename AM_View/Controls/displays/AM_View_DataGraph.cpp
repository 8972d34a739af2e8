/*
 * Connects one kind of graph data to a panel control and lets the user point at, mark and copy
 * what is drawn. The connected port sets the graph type, and calculatePath hands that port's data
 * block to calc, whose paths the rest of the code reads back. timerTick polls the ports and
 * decides when to repaint, then followCurves moves the markers onto the current curves. Markers
 * are held in referencePoints in data units and pass through dataToScreen and screenToData, while
 * mouse positions are in panel pixels. The graph mode, its preference definition and the count of
 * live graphs are shared by all graphs in the process. The scope part further down gives a source
 * dropped on the control to one of four source ports.
 */
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/AM_ValueToString.h"

using AM_DataGraphPaths::Point;

namespace
{
const std::int32_t kBlockKinds[] = {kParamKind_DataBlock};
const std::int32_t kMeterKinds[] = {kParamKind_Meter};
const std::int32_t kComplexKinds[] = {kParamKind_Complex};
const std::int32_t kFloatKinds[] = {kParamKind_Float};
const std::int32_t kPointKinds[] = {kParamKind_Complex | (7 << 8)};
const std::int32_t kIntKinds[] = {kParamKind_Int};
const std::int32_t kTextKinds[] = {kParamKind_Text};
// Each row's number equals its place in the table, and the constructor passes the length 15 as a
// plain number, so a new port means changing both.
const AM_ViewPortDefinition kPorts[] = {{0, "DataGraph Value", 1, kBlockKinds},
                                        {1, "Oscilloscope", 1, kBlockKinds},
                                        {2, "DoUpdate", 1, kMeterKinds},
                                        {3, "Plain Spectrum", 1, kComplexKinds},
                                        {4, "Blur", 1, kFloatKinds},
                                        {5, "Meter Value (On)", 1, kMeterKinds},
                                        {6, "Points", 1, kPointKinds},
                                        {7, "Meter Value (Off)", 1, kMeterKinds},
                                        {8, "ScopeSource1", 1, kIntKinds},
                                        {9, "ScopeSource2", 1, kIntKinds},
                                        {10, "ScopeSource3", 1, kIntKinds},
                                        {11, "ScopeSource4", 1, kIntKinds},
                                        {12, "Wheel", 1, kFloatKinds},
                                        {13, "Grid Y Level", 1, kIntKinds},
                                        {14, "Sample Path", 1, kTextKinds}};
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                              AM_Name32("Value2"),     AM_Name32("Marks"),  AM_Name32("Grid"),
                              AM_Name32("Value3"),     AM_Name32("Value4")};
const AM_Name32 kGraphics[] = {AM_Name32("DataGraphBackground"), AM_Name32("DataGraphAlphaMask")};
// The position of a name is the mode's number. The first three suit any graph and the last two are
// offered only with an oscilloscope, so the order matters, and the empty name ends the search in
// preferencesChanged.
const AM_Name32 kModeNames[] = {AM_Name32("eco"),  AM_Name32("fast"), AM_Name32("glow"),
                                AM_Name32("fire"), AM_Name32("wind"), AM_Name32()};
// A spectrum parameter must have exactly this length; connectParameterPort refuses any other.
constexpr std::size_t kSpectrumSize = AM_DataGraphPaths::kSpectrumBlockSize;

// Process-wide, editor thread only.
std::int32_t dataGraphMode = 2;
// Raised by each constructor and lowered by each destructor, so the last graph to go can release
// modeDefinition.
std::int32_t liveGraphs = 0;
std::unique_ptr<AM_PreferenceDefinition> modeDefinition;
// Thins out the log in calculatePath. It starts at 0, so the first call without a graph type logs
// at once, and after each message 100 such calls stay silent. All graphs share it.
std::int32_t noGraphCountdown = 0;
} // namespace

// f and l are the frequency and level of the point looked at, fp and lp those of the highest peak
// it is compared with. fp is a divisor and must not be 0.
std::array<std::string, 4> dataGraphPeakLines(float f, float l, float fp, float lp)
{
    char buffer[4][128];
    const float t = UnoSpline::frequencyToNote(f);
    // Rounding to the nearest note leaves a remainder of at most half a note either way, shown as
    // signed cents: t = 69.3 gives note 69 and 30 cents, t = 68.8 gives note 69 and -20 cents.
    const auto n = static_cast<std::int32_t>(std::floor(t + 0.5f));
    const auto c = static_cast<std::int32_t>(std::floor((t - static_cast<float>(n)) * 100.0f + 0.5f));
    AM_STD::formatTo(buffer[0], "%f Hz (%M %d Cents)", static_cast<double>(f), n, c);
    const float r = f / fp;
    // Ratios under a half are shown as a fraction, which reads better for low notes: 100 Hz
    // against a peak at 400 Hz has r = 0.25 and is written as 1/4.
    if (r >= 0.5f)
        AM_STD::formatTo(buffer[1], "max @ %fHz (x %f)", static_cast<double>(fp), static_cast<double>(r));
    else
        AM_STD::formatTo(buffer[1], "max @ %fHz (x 1/%f)", static_cast<double>(fp),
                         static_cast<double>(1.0f / r));
    AM_STD::formatTo(buffer[2], "%.1fdB", static_cast<double>(l));
    AM_STD::formatTo(buffer[3], "max @ %.1fdB (d %.1fdB )", static_cast<double>(lp),
                     static_cast<double>(l - lp));
    return {buffer[0], buffer[1], buffer[2], buffer[3]};
}

// Picks the frequency that has the most near-whole multiples among the entries after it, so the
// list should run upwards. For 100, 150, 200 and 300 the scores are 2, 1, 0 and 0, and 100 is
// returned. Entries under 50 Hz are not candidates. The result is 0 when no candidate has a
// multiple, and callers must be ready for that.
float dataGraphFundamental(const std::vector<float>& frequencies)
{
    float best = 0.0f;
    std::int32_t bestScore = 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float f = frequencies[i];
        if (f < 50.0f) continue;
        std::int32_t score = 0;
        for (std::size_t j = i + 1; j < frequencies.size(); ++j)
        {
            const float ratio = frequencies[j] / f;
            // The tolerance is absolute on the ratio, so 1.96 and 7.04 both count as whole.
            if (std::fabs(ratio - std::round(ratio)) <= 0.05f) ++score;
        }
        // Only a strictly better score replaces the choice, so on a tie the earlier entry stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

// Writes each peak as its multiple of the fundamental and its level, and leaves out graphs without
// peaks. With a fundamental of 100 a peak at 250 Hz and -12 becomes "2.5,-12". The fundamental is
// a divisor and must not be 0; copyPeaks makes sure of that with its fallbacks.
std::string dataGraphPeaksText(float fundamental, const std::vector<DataGraphPeakList>& graphs)
{
    std::string text = fmt::format("Spectral Peaks Fundamental 1.0 = {}Hz\n", fundamental);
    for (const auto& g : graphs)
    {
        if (g.peaks.empty()) continue;
        text += fmt::format("Graph {} ({} peaks)\n", g.name, g.peaks.size());
        for (const auto& p : g.peaks)
            text += fmt::format("{},{}\n", p.x / fundamental, p.y);
    }
    return text;
}

// Copies the markers the user has set or, when there are none, the peaks found on the curves
// themselves. The result is true only when text went to the clipboard; no peaks, no clipboard or a
// graph outside peaks mode give false.
bool AM_View_DataGraph::copyPeaks()
{
    if (!portConnected(kPortValue) || !calc.peaksMode()) return false;
    std::vector<DataGraphPeakList> graphs(AM_DataGraphPaths::kMaxGraphs);
    std::size_t count = 0;
    float fundamental = 0.0f;
    for (std::int32_t g = 0; g < AM_DataGraphPaths::kMaxGraphs; ++g)
    {
        const auto gi = static_cast<std::size_t>(g);
        graphs[gi].name = calc.graphName(g);
        // The pair (-1, -1) stands for a marker that deleteNear has removed but followCurves has
        // not yet erased, so it must not be exported.
        for (const auto& p : referencePoints[gi])
            if (!(p == Point{-1.0f, -1.0f})) graphs[gi].peaks.push_back(p);
        // The first marker left in the lowest-numbered graph that has any becomes the unit for all
        // graphs.
        if (fundamental == 0.0f && !graphs[gi].peaks.empty()) fundamental = graphs[gi].peaks.front().x;
        count += graphs[gi].peaks.size();
    }
    // With a graph under the pointer only its peaks are of interest, measured against the
    // point the user is looking at.
    const bool graphHovered = hoveredGraph >= 0 && hoveredGraph < AM_DataGraphPaths::kMaxGraphs;
    // infoPoint is (-1, -1) while no point is shown, so one coordinate of 0 or more is enough to
    // know there is one.
    const bool pointHovered = graphHovered && (infoPoint.x >= 0.0f || infoPoint.y >= 0.0f);
    if (count == 0)
    {
        // The curves' own peaks above the bottom edge; a new one only after the curve has
        // gone below it since the last.
        const AM_Rect& b = getBounds();
        const float bottom = b.y + b.height;
        for (std::int32_t g = 0; g < AM_DataGraphPaths::kMaxGraphs; ++g)
        {
            if (graphHovered && g != hoveredGraph) continue;
            const auto& path = calc.graphPath(g);
            auto& peaks = graphs[static_cast<std::size_t>(g)].peaks;
            // Starting as true lets the first peak count even when the curve begins above the
            // bottom edge.
            bool wasBelow = true;
            for (std::size_t k = 1; k + 1 < path.size(); ++k)
            {
                if (path[k].y >= bottom) wasBelow = true;
                // Screen y grows downwards, so a peak is a point with a smaller y than both
                // neighbours. The comparisons are strict: a flat top of two equal points is not
                // taken as a peak.
                if (!(path[k].y < path[k - 1].y && path[k].y < path[k + 1].y && path[k].y < bottom)) continue;
                const Point d = screenToData(path[k], g);
                // Peaks with no drop below the bottom edge between them are merged and the highest
                // is kept. With the bottom at 100, the heights 120, 40, 60, 30, 120 give one peak,
                // the one at 30, because 60 does not reach the edge.
                if (wasBelow || peaks.empty())
                    peaks.push_back(d);
                else if (d.y > peaks.back().y)
                    peaks.back() = d;
                wasBelow = false;
            }
            count += peaks.size();
        }
        // Without markers the point under the pointer has the first say. If there is none, each
        // graph in turn is searched for a harmonic series until one yields a result above 0.
        if (pointHovered) fundamental = screenToData(infoPoint, hoveredGraph).x;
        for (const auto& g : graphs)
        {
            if (fundamental > 0.0f) break;
            std::vector<float> f;
            for (const auto& p : g.peaks)
                f.push_back(p.x);
            fundamental = dataGraphFundamental(f);
        }
        // Last resort when no series was found: the highest peak of the first graph that has
        // peaks. The 1 stays only if no graph has any, and then the count check below returns
        // before any text is built.
        if (fundamental <= 0.0f)
        {
            fundamental = 1.0f;
            for (const auto& g : graphs)
                if (!g.peaks.empty())
                {
                    fundamental = std::max_element(g.peaks.begin(), g.peaks.end(),
                                                   [](const Point& a, const Point& c) { return a.y < c.y; })
                                      ->x;
                    break;
                }
        }
    }
    if (count == 0) return false;
    // The other graphs are emptied only now, after the fundamental was chosen, so a marker on
    // another graph can still serve as the unit.
    if (graphHovered)
        for (std::int32_t g = 0; g < AM_DataGraphPaths::kMaxGraphs; ++g)
            if (g != hoveredGraph) graphs[static_cast<std::size_t>(g)].peaks.clear();
    AM_ViewMan* vm = getViewMan();
    if (!vm || !vm->getClipboard()) return false;
    vm->getClipboard()->copyText(dataGraphPeaksText(fundamental, graphs));
    return true;
}

AM_View_DataGraph::AM_View_DataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    // The numbers 15, 8 and 2 are the lengths of the port, colour and graphic tables above and
    // must change with them.
    declareResources(0, 15, kPorts, 0, nullptr, 8, kColours, 2, kGraphics, true);
    setDefaultName(getObjectId());
    ++liveGraphs;
}

AM_View_DataGraph::~AM_View_DataGraph()
{
    // The shared definition is handed to every editor's preference list: it goes only with
    // the last data graph, never while another one may still give it out.
    if (--liveGraphs == 0) modeDefinition.reset();
}

std::int32_t AM_View_DataGraph::graphMode()
{
    return dataGraphMode;
}

void AM_View_DataGraph::setGraphMode(std::int32_t mode)
{
    dataGraphMode = mode;
}

const AM_PreferenceDefinition* AM_View_DataGraph::currentGraphModeDefinition()
{
    return modeDefinition.get();
}

// Built on the first request and then shared: the graph that asks first decides whether five or
// three modes are offered, and that holds until the last data graph is destroyed.
const AM_PreferenceDefinition& AM_View_DataGraph::graphModeDefinition() const
{
    if (!modeDefinition)
    {
        // Every other product starts in "glow"; "fire" and "wind" need an oscilloscope.
        const bool scope = const_cast<AM_View_DataGraph*>(this)->getParamInfo(kPortOscilloscope) != nullptr;
        modeDefinition = std::make_unique<AM_PreferenceDefinition>(
            AM_PreferenceDefinition{"DataGraph", "Graph Mode", "glow", 1, 1, 1, kModeNames, scope ? 5 : 3});
    }
    return *modeDefinition;
}

void AM_View_DataGraph::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    list.push_back(&graphModeDefinition());
}

// Takes over the stored mode name. A missing preference or a name not in the table leaves the
// current mode as it is.
void AM_View_DataGraph::preferencesChanged()
{
    AM_ViewMan* vm = getViewMan();
    if (!vm) return;
    const auto text = vm->getPreference("DataGraph", "Graph Mode", 1);
    if (!text) return;
    for (std::int32_t i = 0; i < 10 && kModeNames[i].c_str()[0] != '\0'; ++i)
        if (*text == kModeNames[i].c_str())
        {
            // With a glow function set, "glow" is stored as 10 plus its number, so 1 gives mode
            // 11. Tests such as dataGraphMode < 2 still treat it as a mode that is not drawn
            // directly.
            dataGraphMode = (i == 2 && glowFunction != 0) ? 10 + glowFunction : i;
            return;
        }
}

// For block parameters maxValue carries the number of elements. An unconnected port or a value of
// 0 or less gives 0, so calc is told of an empty block.
std::size_t AM_View_DataGraph::blockSize(std::int32_t port)
{
    const AM_ParamInfo* p = getParamInfo(port);
    return p && p->maxValue > 0.0f ? static_cast<std::size_t>(p->maxValue) : 0;
}

// A null parameter means the port is being disconnected. Connecting one of the four graph ports
// sets the graph type, so the port connected last decides what is drawn.
bool AM_View_DataGraph::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (parameter && port == kPortSpectrum && parameter->maxValue != static_cast<float>(kSpectrumSize))
    {
        AM_STD::logPrintf("AM_View_DataGraph::connectParameterPort %s Param 3 / %s is wrong type", getName(),
                          parameter->shortName);
        return false;
    }
    // The base class goes first, because the portConnected tests below have to see the state after
    // the change.
    const bool result = AM_FontControl::connectParameterPort(port, parameter);
    if (!parameter)
    {
        // The type falls back to none only when none of the four ports that can bring a graph is
        // connected any more.
        if (!portConnected(kPortValue) && !portConnected(kPortOscilloscope) &&
            !portConnected(kPortSpectrum) && !portConnected(kPortPoints))
            graphType = kNoGraph;
        return result;
    }
    if (result)
    {
        if (port == kPortValue) graphType = kGraphRecords;
        if (port == kPortOscilloscope) graphType = kOscilloscope;
        if (port == kPortSpectrum) graphType = kSpectrum;
        if (port == kPortPoints) graphType = kPoints;
    }
    return result;
}

void AM_View_DataGraph::calculatePath()
{
    const AM_Rect& b = getBounds();
    // In "eco" and "fast" a value graph is laid out in panel coordinates; in the other cases the
    // path starts at 0, 0. hoverSearch repeats this test to add the missing origin, so the two
    // must be changed together.
    const bool direct = dataGraphMode < 2 && portConnected(kPortValue);
    const AM_DataGraphPaths::Area area{direct ? b.x : 0.0f, direct ? b.y : 0.0f, b.width, b.height};
    AM_DataGraphPaths::Settings s;
    s.rangeDb = rangeDb;
    s.lineWidthGraph = lineWidthGraph;
    s.lineWidthNormal = lineWidthNormal;
    s.polygonLine = polygonLine;
    s.polyXoff = polyXoff;
    s.polyYoff = polyYoff;
    s.averageFactor = averageFactor;
    s.offsetFunction = offsetFunction;
    s.offsetFunctionDepth = offsetFunctionDepth;
    s.xResolution = xResolution;
    s.pointThreshold = pointThreshold;
    s.regionStart = regionStart;
    s.regionEnd = regionEnd;
    s.controlName = getName();
    auto block = [&](std::int32_t port) { return AM_FontControl::getPortComplexData(port); };
    switch (graphType)
    {
    case kGraphRecords:
        calc.graphRecord(block(kPortValue), blockSize(kPortValue), area, s);
        break;
    case kOscilloscope:
        calc.oscilloscope(block(kPortOscilloscope), blockSize(kPortOscilloscope), area);
        break;
    case kSpectrum:
        if (const AM_ParamInfo* p = getParamInfo(kPortSpectrum)) s.parameterName = p->shortName;
        calc.spectrum(block(kPortSpectrum), blockSize(kPortSpectrum), area, s);
        break;
    case kPoints:
        calc.points(block(kPortPoints), blockSize(kPortPoints), area);
        break;
    default:
        if (--noGraphCountdown < 0)
        {
            AM_STD::logPrintf("AM_View_DataGraph::calculatePath() with GraphType == GraphType_NoGraph");
            noGraphCountdown = 100;
        }
        // Leaves before verticalExtents, since this call has built no paths to measure.
        return;
    }
    calc.verticalExtents();
}

// Reads the ports, works out whether anything calls for a new picture and, if so, renders and
// repaints. A control that is not visible does nothing here, so its counters stand still until it
// is shown again.
void AM_View_DataGraph::timerTick()
{
    if (!isVisible(false)) return;
    bool changed = false;
    // Every redraw sets this counter to 3, so a graph with no other reason to change is still
    // redrawn on the third tick after the last one.
    if (--redrawCountdown <= 0) changed = true;
    redrawCountdown = std::min(redrawCountdown, 120);
    if (portConnected(kPortBlur)) blur = getValue(kPortBlur);
    if (portConnected(kPortGridY)) gridStyle = static_cast<std::int32_t>(getValue(kPortGridY));
    auto region = [&](std::int32_t port, float& stored)
    {
        if (!portConnected(port)) return;
        const float lo = getMinValue(port), hi = getMaxValue(port);
        // Brings the port's value to 0 … 1 of its range: -15 in a range of -60 … 0 gives 0.75. A
        // range without width gives 0 instead of a division by zero.
        const float v = hi == lo ? 0.0f : std::clamp((getValue(port) - lo) / (hi - lo), 0.0f, 1.0f);
        if (std::fabs(v - stored) > 1e-5f)
        {
            stored = v;
            changed = true;
        }
    };
    region(kPortMeterOn, regionEnd);
    region(kPortMeterOff, regionStart);
    // Ticks between two redraws: "eco" draws on every second tick, the other modes can draw on
    // each.
    const std::int32_t reload = dataGraphMode == 0 ? 2 : 1;
    if (portConnected(kPortDoUpdate))
    {
        const float d = getValue(kPortDoUpdate);
        // A new value on this port starts a run of redraws that goes on after the value has
        // stopped changing. With redrawsBeforeStandby at 5 that is five ticks outside "eco", which
        // asks for one redraw only. An empty graph keeps restarting the run until something is
        // drawn.
        if (d != lastDoUpdate || calc.nothingDrawn())
            burstCounter = dataGraphMode == 0 ? 1 : redrawsBeforeStandby;
        lastDoUpdate = d;
        if (burstCounter != 0)
        {
            --burstCounter;
            burstActive = true;
        }
        // burstActive outlasts the burst counter on purpose. In "eco" the counter drops to 0 on
        // the first tick while the standby counter may still need another, and the flag keeps the
        // pending redraw from being lost.
        if (burstActive && --standbyCounter <= 0)
        {
            standbyCounter = reload;
            changed = true;
            burstActive = false;
        }
    }
    else if (--standbyCounter <= 0 || calc.nothingDrawn())
    {
        standbyCounter = reload;
        changed = true;
    }
    standbyCounter = std::min(standbyCounter, 2);
    if (changed)
    {
        // A graph that is not drawn directly gets its new offscreen picture before the repaint is
        // requested.
        if (!drawsDirectly()) renderOffscreen(false);
        invalidate();
        redrawCountdown = 3;
    }
    // Runs on ticks without a redraw too, since it also clears out deleted markers.
    followCurves();
}

// Keeps each marker at its frequency and moves its level onto the current curve. It needs a value
// graph in peaks mode, as the conversions use its logarithmic axis.
void AM_View_DataGraph::followCurves()
{
    if (!portConnected(kPortValue) || !calc.peaksMode()) return;
    // Markers deleted since the last tick are really erased here. deleteNear only overwrites them,
    // so that mouseDown can count what it hit.
    for (auto& list : referencePoints)
        list.erase(std::remove(list.begin(), list.end(), Point{-1.0f, -1.0f}), list.end());
    for (std::int32_t g = 0; g < AM_DataGraphPaths::kMaxGraphs; ++g)
    {
        const auto& path = calc.graphPath(g);
        if (path.size() < 3) continue;
        for (auto& ref : referencePoints[static_cast<std::size_t>(g)])
        {
            const Point s = dataToScreen(ref);
            for (std::size_t k = 1; k < path.size(); ++k)
            {
                // The right end is exclusive, so a segment of zero width never matches and the
                // division below always has a positive divisor.
                if (!(path[k - 1].x <= s.x && s.x < path[k].x)) continue;
                // Linear interpolation along the segment: between (10, 50) and (14, 58) a marker
                // at x = 11 has t = 0.25 and c = 52.
                const float t = (s.x - path[k - 1].x) / (path[k].x - path[k - 1].x);
                const float c = path[k - 1].y + t * (path[k].y - path[k - 1].y);
                // Deviations of up to two pixels are left alone, which saves a repaint for each
                // small movement of the curve.
                if (std::fabs(s.y - c) > 2.0f)
                {
                    ref.y = screenToData({s.x, c}, g).y;
                    invalidate();
                }
                break;
            }
        }
    }
}

// Hovering is limited to large value graphs, at least 800 by 500, so small displays skip the
// search on mouse moves.
bool AM_View_DataGraph::hoverEnabled() const
{
    const AM_Rect& b = getBounds();
    return b.width >= 800.0f && b.height >= 500.0f &&
           const_cast<AM_View_DataGraph*>(this)->getParamInfo(kPortValue) != nullptr;
}

// Lists the entries mouseDown puts in its menu, in the same order and with an empty text for each
// separator. A change to one has to be made in the other.
std::vector<std::string> AM_View_DataGraph::contextMenuTexts() const
{
    auto* self = const_cast<AM_View_DataGraph*>(this);
    std::vector<std::string> texts;
    const std::int32_t modes = self->getParamInfo(kPortOscilloscope) ? 5 : 3;
    for (std::int32_t i = 0; i < modes; ++i)
        texts.emplace_back(kModeNames[i].c_str());
    if (hoverEnabled()) texts.insert(texts.end(), {"", "Hover Peaks", "Hover Closest"});
    if (self->getParamInfo(kPortValue) && calc.peaksMode()) texts.insert(texts.end(), {"", "Copy Peaks"});
    return texts;
}

// A secondary click opens the menu and starts no drag. Otherwise dragMode is settled here for the
// whole gesture: 1 places markers, 2 deletes them, 0 does nothing. The result is true only when a
// drag begins.
bool AM_View_DataGraph::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    dragMode = 0;
    if (modifiers & AM_Modifier::Secondary)
    {
        AM_ViewMan* vm = getViewMan();
        if (!vm) return false;
        AM_Menu::Menu menu(vm);
        const std::int32_t modes = portConnected(kPortOscilloscope) ? 5 : 3;
        for (std::int32_t i = 0; i < modes; ++i)
        {
            AM_Menu::Action* a = menu.addAction(kModeNames[i].c_str(), true,
                                                [vm, i]
                                                {
                                                    // The shared mode changes at once for all graphs;
                                                    // the stored name is what preferencesChanged reads
                                                    // back later.
                                                    dataGraphMode = i;
                                                    vm->setPreference("DataGraph", "Graph Mode",
                                                                      kModeNames[i].c_str(), 1, 1, true);
                                                });
            a->setFlags(AM_PopupEntries::checkFlags(i == dataGraphMode));
        }
        if (hoverEnabled())
        {
            menu.addSeparator();
            for (std::int32_t m = 0; m < 2; ++m)
                menu.addAction(m == 0 ? "Hover Peaks" : "Hover Closest", true, [this, m] { hoverMode = m; })
                    ->setFlags(AM_PopupEntries::checkFlags(m == hoverMode));
        }
        if (portConnected(kPortValue) && calc.peaksMode())
        {
            menu.addSeparator();
            menu.addAction("Copy Peaks", true, [this] { copyPeaks(); })->setFlags(1);
        }
        vm->showMenuAt(point, 0, menu);
        return false;
    }
    if (portConnected(kPortValue) && calc.peaksMode())
    {
        dragMode = 1;
        // Deleted markers are counted before and after deleteNear, because some from an earlier
        // click may still wait for the next tick. Only a rise in the count shows that this press
        // hit a marker and the drag should delete.
        const std::size_t before = [&]
        {
            std::size_t n = 0;
            for (const auto& list : referencePoints)
                n += static_cast<std::size_t>(std::count(list.begin(), list.end(), Point{-1.0f, -1.0f}));
            return n;
        }();
        deleteNear(point);
        std::size_t after = 0;
        for (const auto& list : referencePoints)
            after += static_cast<std::size_t>(std::count(list.begin(), list.end(), Point{-1.0f, -1.0f}));
        if (after != before) dragMode = 2;
        // Runs one drag step for the press itself, so a click without movement already places a
        // marker.
        mouseDrag(point);
    }
    invalidate();
    return dragMode != 0;
}

void AM_View_DataGraph::deleteNear(const vec2& point)
{
    for (auto& list : referencePoints)
        for (auto& p : list)
        {
            if (p == Point{-1.0f, -1.0f}) continue;
            const Point s = dataToScreen(p);
            // A marker outside the shown frequencies also converts to (-1, -1). Without this check
            // a click near the panel's origin could delete it unseen.
            if (s.x < 0.0f && s.y < 0.0f) continue;
            if (std::hypot(s.x - point.x, s.y - point.y) <= 6.0f) p = {-1.0f, -1.0f};
        }
}

// Finds the path point nearest to the pointer and returns its graph, or -1 if none is within 100
// pixels. On success infoPoint, hoveredGraph and infoLines describe that point; mouseDrag relies
// on infoPoint being set by this call.
std::int32_t AM_View_DataGraph::hoverSearch(const vec2& point)
{
    infoPoint = {-1.0f, -1.0f};
    if (!portConnected(kPortValue)) return -1;
    hoveredGraph = -1;
    const AM_Rect& b = getBounds();
    const bool direct = dataGraphMode < 2 && portConnected(kPortValue);
    const float ox = direct ? 0.0f : b.x, oy = direct ? 0.0f : b.y;
    std::array<Point, 4> highest;
    float best = 1000.0f;
    Point candidate;
    std::int32_t candidateGraph = -1;
    for (std::int32_t g = 0; g < AM_DataGraphPaths::kMaxGraphs; ++g)
    {
        const auto& path = calc.graphPath(g);
        auto& top = highest[static_cast<std::size_t>(g)];
        top = {-1.0f, 2000.0f};
        if (path.size() < 3) continue;
        for (std::size_t k = 0; k < path.size(); ++k)
        {
            // The first and last points lack a neighbour and so never count as peaks.
            const bool peak =
                k > 0 && k + 1 < path.size() && path[k - 1].y > path[k].y && path[k + 1].y > path[k].y;
            // The highest peak is tracked before the filter below, so it is known in both hover
            // modes. Mode 0 then looks at peaks only, mode 1 at each point of the path.
            if (peak && path[k].y < top.y) top = path[k];
            if (!peak && hoverMode == 0) continue;
            const Point p{path[k].x + ox, path[k].y + oy};
            const float d = std::hypot(p.x - point.x, p.y - point.y);
            if (d < best)
            {
                best = d;
                candidate = p;
                candidateGraph = g;
            }
        }
    }
    if (best >= 100.0f || candidateGraph < 0) return hoveredGraph = -1;
    hoveredGraph = candidateGraph;
    infoPoint = candidate;
    if (calc.peaksMode())
    {
        const Point here = screenToData(candidate, candidateGraph);
        const Point top = screenToData(highest[static_cast<std::size_t>(candidateGraph)], candidateGraph);
        infoLines = dataGraphPeakLines(here.x, here.y, top.x, top.y);
    }
    else
    {
        // Undoes the vertical layout: the distance above the zero line divided by the pixels per
        // unit. With b.y = 0, a height of 200, a zero line of 0.5 and a scale of 0.5, a point at y
        // = 50 gives (100 - 50) / 100 = 0.5, which is -6.02 dB.
        const float v = (b.y + (1.0f - calc.zeroLine(candidateGraph)) * b.height - candidate.y) /
                        (b.height * calc.scale(candidateGraph));
        char lines[3][64];
        AM_STD::formatTo(lines[0], "Value: %.5f", static_cast<double>(v));
        AM_STD::formatTo(lines[1], "Decibel: %.2f", 20.0 * std::log10(std::fabs(static_cast<double>(v))));
        lines[2][0] = '\0';
        const auto& path = calc.graphPath(candidateGraph);
        for (std::size_t k = 0; k < path.size(); ++k)
            if (path[k].x + ox == candidate.x && path[k].y + oy == candidate.y)
            {
                AM_STD::formatTo(lines[2], "Sample: %d", static_cast<std::int32_t>(k + 1));
                break;
            }
        infoLines = {lines[0], lines[1], lines[2], ""};
    }
    invalidate();
    return hoveredGraph;
}

void AM_View_DataGraph::mouseMoved(const vec2&, const vec2& point)
{
    // The view manager passes the previous position first.
    if (hoverEnabled()) hoverSearch(point);
}

// Mode 1 puts a marker on the point hoverSearch finds nearest, mode 2 wipes out markers along the
// way.
AM_DragResult AM_View_DataGraph::mouseDrag(const vec2& point)
{
    if (dragMode == 1)
    {
        const std::int32_t g = hoverSearch(point);
        if (g >= 0)
        {
            const Point d = screenToData(infoPoint, g);
            auto& list = referencePoints[static_cast<std::size_t>(g)];
            const auto same =
                std::find_if(list.begin(), list.end(), [&](const Point& p) { return p.x == d.x; });
            // Passing the same path point again yields the same x, so its marker is updated and a
            // slow drag does not pile up duplicates.
            if (same != list.end())
                same->y = d.y;
            else
                list.push_back(d);
        }
    }
    if (dragMode == 2) deleteNear(point);
    invalidate();
    return AM_DragResult::KeepPointer;
}

Point AM_View_DataGraph::dataToScreen(const Point& p) const
{
    auto* self = const_cast<AM_View_DataGraph*>(this);
    const float fmin = calc.xMinimum(), fmax = calc.xMaximum();
    // The logarithm needs a positive lowest frequency. Outside the range, or without a value graph
    // in peaks mode, the result is (-1, -1), and callers treat that as not on screen.
    if (!self->getParamInfo(kPortValue) || !calc.peaksMode() || !(fmin <= p.x && p.x <= fmax) || fmin <= 0.0f)
        return {-1.0f, -1.0f};
    const AM_Rect& b = getBounds();
    // The x axis is logarithmic: with 20 … 20000 Hz over 900 pixels, 200 Hz lies at log(10) /
    // log(1000), a third of the way, 300 pixels from the left edge.
    return {b.x + b.width * std::log(p.x / fmin) / std::log(fmax / fmin),
            b.y + (1.0f - calc.zeroLine(0)) * b.height - p.y * calc.scale(0) * b.height};
}

// Turns a panel position into a frequency and a level using graph g's own zero line and scale. On
// the 20 … 20000 Hz axis, 300 of 900 pixels gives 200 Hz again. There is no range check, so the
// bounds' size, the scale and the lowest frequency must not be 0.
Point AM_View_DataGraph::screenToData(const Point& p, std::int32_t g) const
{
    const AM_Rect& b = getBounds();
    const float fmin = calc.xMinimum(), fmax = calc.xMaximum();
    return {fmin * std::pow(fmax / fmin, (p.x - b.x) / b.width),
            (p.y - (b.y + (1.0f - calc.zeroLine(g)) * b.height)) * (-1.0f / (calc.scale(g) * b.height))};
}

void AM_View_DataGraph::mouseExited(const vec2&, const vec2&)
{
    // Repaints only if a point was being shown, and must test that before the point is cleared.
    if (infoPoint.x >= 0.0f || infoPoint.y >= 0.0f) invalidate();
    infoPoint = {-1.0f, -1.0f};
}

void AM_View_DataGraph::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (!portConnected(kPortWheel)) return;
    const float lo = getMinValue(kPortWheel), hi = getMaxValue(kPortWheel);
    // One wheel event moves the value by 1 whatever the size of dy, and the result stays within
    // the parameter's range.
    const float v = std::clamp(getValue(kPortWheel) + (dy > 0 ? 1.0f : -1.0f), lo, hi);
    setAndSendParameterValue(kPortWheel, &v);
}

// Puts a source into the first connected slot that holds 0. When none is free, the slots are
// overwritten in turn: with all four in use and rotation at 0, two further sources replace slot 1
// and then slot 2. Negative numbers, which mean no source was found, are ignored.
void AM_View_DataGraph::assignSource(std::int32_t source)
{
    if (source < 0) return;
    const float value = static_cast<float>(source);
    for (std::int32_t port = kPortScopeSource1; port < kPortScopeSource1 + 4; ++port)
        if (portConnected(port) && getValue(port) == 0.0f)
        {
            const double current = getValue(port);
            setAndSendParameterValue(port, &value);
            AM_STD::logPrintf("v %f", current);
            // Filling a free slot restarts the turn, so the next overwrite begins with the first
            // slot.
            rotation = 0;
            return;
        }
    // Four tries pass each slot once. Unconnected ones are skipped, and with none connected
    // nothing is sent.
    for (std::int32_t tries = 0; tries < 4; ++tries)
    {
        const std::int32_t c = rotation;
        rotation = (rotation + 1) % 4;
        if (portConnected(kPortScopeSource1 + c))
        {
            setAndSendParameterValue(kPortScopeSource1 + c, &value);
            return;
        }
    }
}

// Builds the list of source names from the first scope port that has a parameter, one text for
// each of its values and at most 4096. A filled list is reused; an empty one is tried again on the
// next call.
const std::vector<std::string>& AM_View_DataGraph::sourceNames()
{
    if (!scopeSourceNames.empty()) return scopeSourceNames;
    AM_ViewMan* vm = getViewMan();
    AM_View_Interface* vi = vm ? vm->getViewInterface() : nullptr;
    for (std::int32_t port = kPortScopeSource1; vi && port < kPortScopeSource1 + 4; ++port)
    {
        const AM_ParamInfo* p = getParamInfo(port);
        if (!p) continue;
        for (auto v = static_cast<std::int32_t>(p->minValue);
             v <= static_cast<std::int32_t>(p->maxValue) && v - static_cast<std::int32_t>(p->minValue) < 4096;
             ++v)
        {
            AM_View_Interface::ValueString text;
            scopeSourceNames.push_back(AM_ValueToString::formatValueString(
                vi->getParameterDisplayForValue(text, p->ParamID, static_cast<float>(v), 0)));
        }
        break;
    }
    return scopeSourceNames;
}

namespace
{
// The source name a parameter offers to a scope: "module:parameter".
std::string parameterSourceName(AM_View_Interface& vi, const AM_ParamInfo& p)
{
    const AM_ModuleTableEntry* module = vi.getModuleInfo(p.ownerIndex);
    // The length is limited to the array's size, so a name that fills it without a closing zero is
    // still read within bounds. With no module the text starts with the colon.
    const std::string moduleName =
        module ? std::string(module->longName, strnlen(module->longName, sizeof module->longName)) : "";
    return moduleName + ":" + std::string(p.longName, strnlen(p.longName, sizeof p.longName));
}
} // namespace

// Tells whether a dragged source can be assigned here. Without a connected scope port nothing can;
// kind 0 is accepted at once, and kind 4 only if its parameter's name is in the source list.
bool AM_View_DataGraph::getMappedValue(std::int32_t kind, const char*, const std::int32_t* index)
{
    bool scopePort = false;
    for (std::int32_t port = kPortScopeSource1; port < kPortScopeSource1 + 4; ++port)
        scopePort = scopePort || portConnected(port);
    if (!scopePort) return false;
    if (kind == 0) return true;
    AM_ViewMan* vm = getViewMan();
    AM_View_Interface* vi = vm ? vm->getViewInterface() : nullptr;
    const AM_ParamInfo* source = kind == 4 && index && vi ? vi->getParamInfo(*index, false) : nullptr;
    if (!source) return false;
    // A parameter may be shown when a scope source names it (our records carry no scope flag).
    const auto& names = sourceNames();
    return std::find(names.begin(), names.end(), parameterSourceName(*vi, *source)) != names.end();
}

// Turns the dropped source into a position in the source list and passes that to assignSource. The
// base class is told in every case, even if no match was found.
void AM_View_DataGraph::setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index)
{
    AM_ViewMan* vm = getViewMan();
    AM_View_Interface* vi = vm ? vm->getViewInterface() : nullptr;
    const auto& names = sourceNames();
    if (kind == 0)
    {
        AM_STD::logPrintf("AM_View_DataGraph figure out assigning %s", name ? name : "");
        std::int32_t s = -1;
        // A valid index wins over the name; the name is searched only when the index is missing or
        // out of range.
        if (index && *index >= 0 && static_cast<std::size_t>(*index) < names.size())
            s = *index;
        else if (name)
            for (std::size_t i = 0; i < names.size() && s < 0; ++i)
                if (names[i] == name) s = static_cast<std::int32_t>(i);
        assignSource(s);
    }
    else if (const AM_ParamInfo* source =
                 kind == 4 && index && vi ? vi->getParamInfo(*index, false) : nullptr)
    {
        const std::string text = parameterSourceName(*vi, *source);
        const auto found = std::find(names.begin(), names.end(), text);
        if (found != names.end())
        {
            const auto b = static_cast<std::int32_t>(found - names.begin());
            AM_STD::logPrintf("Entry %d - %s", b, found->c_str());
            assignSource(b);
        }
    }
    AM_FontControl::setModulationSource(kind, name, index);
}

void AM_View_DataGraph::boundsChanged()
{
    // The offscreen picture has the control's size and has to be rendered anew when that changes.
    if (graphType != kNoGraph && !drawsDirectly()) renderOffscreen(false);
}

void AM_View_DataGraph::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    // The refusal is filled in first and replaced only when a wav file meets a connected sample
    // port, so each other case ends as not allowed.
    drop.answer.effect = AM_DragDrop::kEffectNone;
    drop.answer.text = "Not Allowed";
    AM_Clipboard::KeyQuery wav;
    wav.formatKeys = {kWavFileKey};
    bool hasWav = false;
    for (const auto& item : drop.session.items.items())
        hasWav = hasWav || item.findEntry(wav) != nullptr;
    if (portConnected(kPortSamplePath) && hasWav)
    {
        drop.answer.text = "Load Sample";
        drop.answer.effect = AM_DragDrop::kCopy;
    }
    dragHovering = true;
    invalidate();
}

void AM_View_DataGraph::dropLeave(AM_DragDrop::RoutedDrop&)
{
    dragHovering = false;
    invalidate();
}

void AM_View_DataGraph::dropHere(AM_DragDrop::RoutedDrop& drop)
{
    dropFiles(drop.session.items);
}

// Refuses files while an archive operation runs, while the presets folder is editable or when no
// sample port is connected.
bool AM_View_DataGraph::dropFiles(const AM_Clipboard::Items& items)
{
    AM_ViewMan* vm = getViewMan();
    if (!vm || vm->isArchiveOperationRunning() || vm->isPresetsFolderEditable() ||
        !portConnected(kPortSamplePath))
        return false;
    return sendWavPaths(items);
}

// Sends the path of each wav item to the same parameter, one after the other, so with several
// files the last one sent is the value that remains. The result is true if at least one path was
// sent; items without a usable path are logged and passed over.
bool AM_View_DataGraph::sendWavPaths(const AM_Clipboard::Items& items)
{
    std::vector<const AM_Clipboard::Item*> wavs;
    for (const auto& item : items.items())
        for (const auto& e : item.entries())
            if (e.formatKey == kWavFileKey)
            {
                wavs.push_back(&item);
                // One match is enough; going on would list an item with two wav entries twice.
                break;
            }
    if (wavs.empty())
    {
        AM_STD::logPrintf("No Wav files in clipboard...");
        return false;
    }
    bool sent = false;
    for (const AM_Clipboard::Item* item : wavs)
    {
        const auto path = item->getPath(kWavFileKey);
        if (!path)
        {
            AM_STD::logPrintf("Paste has no value");
            continue;
        }
        const std::string utf8 = AM_STD::wideToUtf8(*path);
        // A longer path would be cut into another file's name.
        if (utf8.size() > kMaxPathBytes)
        {
            AM_STD::logPrintf("Drop: path of %d bytes is too long for \"Sample Path\"",
                              static_cast<std::int32_t>(utf8.size()));
            continue;
        }
        AM_STD::logPrintf("Drop: %s", utf8.c_str());
        setAndSendParameterValue(kPortSamplePath, utf8.c_str());
        sent = true;
    }
    dragHovering = false;
    invalidate();
    return sent;
}

// Appends this control's 19 records after those of the base class and returns the new total. No
// size is passed in, so the caller's array must have room for all of them. The records are given
// the addresses of this object's fields.
std::int32_t AM_View_DataGraph::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_FontControl::describeProperties(records);
    auto number = [&](const char* title, float* field, float lo, float hi, float def, float step)
    { records[n++] = floatProperty(title, field, lo, hi, def, step); };
    auto integer = [&](const char* title, std::int32_t* field, float lo, float hi, float def, float step)
    {
        AM_View_Property r = integerProperty(title, field, nullptr, lo, hi, def);
        // integerProperty takes no step, so it is set on the record before the copy goes into the
        // array.
        r.step = step;
        records[n++] = r;
    };
    number("min dB", &minDb, -100, 10, -24, 1);
    number("range dB", &rangeDb, 6, 120, 48, 1);
    number("Line Width Graph", &lineWidthGraph, 0.5f, 5, 1, 0.1f);
    number("Line Width Normal", &lineWidthNormal, 0.5f, 5, 1, 0.1f);
    number("Line Width Thick", &lineWidthThick, 0.5f, 5, 1, 0.1f);
    integer("Redraws before Standby", &redrawsBeforeStandby, 1, 100, 5, 0.1f);
    integer("PolygonLine", &polygonLine, 0, 5, 0, 1);
    integer("OffsetFunction", &offsetFunction, 0, 5, 0, 1);
    number("OffsetFunctionDepth", &offsetFunctionDepth, 0, 100, 0, 1);
    number("Poly Xoff", &polyXoff, -10, 10, 0, 0.05f);
    number("Poly Yoff", &polyYoff, 0.5f, 10, 1, 0.05f);
    number("AverageFactor", &averageFactor, 1, 20, 7, 0.1f);
    number("xResolution", &xResolution, 0.1f, 1, 0.1f, 0.1f);
    integer("Label Position", &labelPosition, 0, 2, 0, 1);
    number("hexagonClip", &hexagonClip, 0, 50, 0, 0.1f);
    integer("Glow Function", &glowFunction, 0, 1, 0, 1);
    integer("Screen", &screen, 0, 1, 0, 1);
    number("Point Threshold", &pointThreshold, 1, 50, 10, 0.1f);
    number("Point Radius", &pointRadius, 1, 10, 2.5f, 0.1f);
    return n;
}
