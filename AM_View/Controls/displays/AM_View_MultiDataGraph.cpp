/*
 * Draws several curves from one engine memory block, with optional fading trails. A timer tick or
 * a size change leads to updateRender, which copies the block's header and graph records, fades or
 * clears the effects buffer, draws the curves into a separate layer, lays that over the buffer and
 * applies the alpha mask. draw then puts the background and the effects buffer on screen. Graph
 * records keep pointers into the engine's block, so reading and mapping belong to the same update.
 * The graph mode and its preference definition are shared by all graphs of the process.
 */
#include "AM_View/Controls/displays/AM_View_MultiDataGraph.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_MultiGraphBlock
{
namespace
{
// Copies the value out byte by byte with memcpy, so an offset that is not aligned for T is
// allowed. The caller must have checked that offset plus sizeof(T) lies inside the block.
template <typename T>
T field(const std::uint8_t* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Whether `length` bytes from `offset` lie inside a block of `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::size_t size)
{
    // The length is compared with what is left after the offset, because offset + length could
    // wrap round in 64 bits. With size 100, offset 90 and length 20, 20 <= 10 fails; offset 100
    // with length 0 passes.
    return offset <= size && length <= size - offset;
}
} // namespace

// Reads 24 bytes without a size check: the callers compare the block's size with kRangeSize or
// kHeaderSize first. The same layout serves the RenderConfig block and the range embedded in the
// RenderData header.
Range readRange(const void* block)
{
    const auto* b = static_cast<const std::uint8_t*>(block);
    Range r;
    r.verticalMin = field<float>(b, 0);
    r.verticalMax = field<float>(b, 4);
    r.horizontalMin = field<float>(b, 8);
    r.horizontalMax = field<float>(b, 12);
    r.horizontalLog = field<std::uint32_t>(b, 16) != 0;
    r.verticalLog = field<std::uint32_t>(b, 20) != 0;
    return r;
}

// Returns false for a null or too short block and leaves out untouched then. The count, offset and
// stride are taken as they stand in the block; readGraphs checks them against the block's size.
bool readHeader(const void* block, std::size_t size, Header& out)
{
    if (!block || size < kHeaderSize) return false;
    const auto* b = static_cast<const std::uint8_t*>(block);
    out.recordCount = field<std::uint32_t>(b, 8);
    out.firstRecord = field<std::uint64_t>(b, 16);
    out.recordStride = field<std::uint64_t>(b, 24);
    out.range = readRange(b + 32);
    out.rangeValid = b[56] != 0;
    out.serialValid = b[60] != 0;
    out.serial = field<std::int32_t>(b, 64);
    return true;
}

// Fills out with the records that fit in the block and counts the others in skipped, so one bad
// record does not lose the rest. The resulting graphs point into the block and own nothing, so
// they must not be used once the engine may have moved or freed it.
void readGraphs(const void* block, std::size_t size, const Header& header, std::vector<Graph>& out,
                std::int32_t& skipped)
{
    out.clear();
    skipped = 0;
    if (!block) return;
    const auto* b = static_cast<const std::uint8_t*>(block);
    // No more records can lie apart in the block than it has room for; a count beyond that
    // (or a stride of 0 repeating one record) is cut there.
    const std::uint64_t room = size / kRecordSize;
    const std::uint64_t count = std::min<std::uint64_t>(header.recordCount, room);
    // With room for 10 records and a count of 12, 10 are read and skipped starts at 2. The
    // difference is capped at INT_MAX so that a huge count cannot turn negative in the cast.
    skipped = static_cast<std::int32_t>(std::min<std::uint64_t>(header.recordCount - count, INT_MAX));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const std::uint64_t stride = header.recordStride;
        // Tests by division whether firstRecord + i * stride would pass 64 bits; i is 0 for the
        // first record, which needs no product and must not divide. Once one index overflows, all
        // later ones do too, so the loop ends and the rest count as skipped.
        if (i != 0 && stride > (UINT64_MAX - header.firstRecord) / i)
        {
            skipped += static_cast<std::int32_t>(count - i);
            break;
        }
        const std::uint64_t at = header.firstRecord + i * stride;
        // From here on the record's fixed fields can be read without further checks, since the
        // whole record lies in the block.
        if (!inside(at, kRecordSize, size))
        {
            ++skipped;
            continue;
        }
        Graph g;
        g.enabled = b[at + 24] != 0;
        g.colourIndex = field<std::uint32_t>(b, at + 28);
        g.drawMode = field<std::uint32_t>(b, at + 32);
        const std::uint64_t pointOffset = field<std::uint64_t>(b, at + 8);
        const std::uint32_t pointCount = field<std::uint32_t>(b, at + 20);
        // A record without points is still kept, with its points pointer unset; its offset is not
        // checked because nothing will be read through it.
        if (pointCount > 0)
        {
            // The point offset counts from the record's own start, not from the block's. The sum
            // is checked for wrapping before it is formed, and the point count is widened to 64
            // bits first: 100 points of two floats need 800 bytes.
            if (pointOffset > UINT64_MAX - at ||
                !inside(at + pointOffset, std::uint64_t{pointCount} * 2 * sizeof(float), size))
            {
                ++skipped;
                continue;
            }
            g.points = b + at + pointOffset;
            g.pointCount = pointCount;
        }
        out.push_back(g);
    }
}

// Gives a value's place between low (0) and high (1), without clamping, so values outside the
// range land below 0 or above 1. Linear: 5 in 0..10 gives 0.5. Logarithmic: 200 in 20..20000 gives
// about 1/3, one decade out of three.
float position(float value, float low, float high, bool logarithmic)
{
    if (!logarithmic)
    {
        const float span = high - low;
        return span == 0.0f ? 0.0f : (value - low) / span;
    }
    // Stands in for zero, whose logarithm is minus infinity. It replaces a limit of exactly 0, is
    // added to the value, and replaces an empty logarithmic span so that the division below has a
    // divisor.
    const float tiny = 1e-13f;
    const float lo = std::log10(low == 0.0f ? tiny : low);
    const float hi = std::log10(high == 0.0f ? tiny : high);
    float span = hi - lo;
    if (span == 0.0f) span = tiny;
    return (std::log10(value + tiny) - lo) / span;
}
} // namespace AM_MultiGraphBlock

namespace
{
const std::int32_t kBlockKinds[] = {kParamKind_Complex};
const std::int32_t kMeterKinds[] = {kParamKind_Meter};
const std::int32_t kFloatKinds[] = {kParamKind_Float};
const AM_ViewPortDefinition kPorts[] = {{0, "RenderData", 1, kBlockKinds},
                                        {1, "RenderConfig", 1, kBlockKinds},
                                        {2, "DoUpdate", 1, kMeterKinds},
                                        {3, "Blur", 1, kFloatKinds}};
const AM_Name32 kColours[] = {
    AM_Name32("Graph Colour 0"), AM_Name32("Graph Colour 1"), AM_Name32("Graph Colour 2"),
    AM_Name32("Graph Colour 3"), AM_Name32("Graph Colour 4"), AM_Name32("Graph Colour 5"),
    AM_Name32("Graph Colour 6"), AM_Name32("Graph Colour 7"), AM_Name32("Graph Colour 8"),
    AM_Name32("Graph Colour 9"), AM_Name32("Background"),     AM_Name32("Border"),
    AM_Name32("Marks"),          AM_Name32("Grid"),           AM_Name32("Blur")};
const AM_Name32 kGraphics[] = {AM_Name32("DataGraphBackground"), AM_Name32("DataGraphAlphaMask")};
// A name's index is the mode number that the menu, the preference lookup, timerTick and fadeTrails
// use, so reordering the names would change what each one does. The loops over this list stop at
// an entry with no text.
const AM_Name32 kModeNames[] = {AM_Name32("eco"),  AM_Name32("fast"), AM_Name32("glow"),
                                AM_Name32("fire"), AM_Name32("wind"), AM_Name32()};
constexpr std::int32_t kLogRepeats = 100;

// Process-wide, editor thread only.
std::int32_t multiGraphMode = 1;
// Counts the constructed graphs that are not yet destroyed; the destructor uses it to decide when
// modeDefinition can go.
std::int32_t liveGraphs = 0;
std::unique_ptr<AM_PreferenceDefinition> modeDefinition;

// Factors for the four channels of a pixel, applied once per update while trails are on: a factor
// of 0.5 halves a channel with each update.
struct Fade
{
    float r, g, b, a;
    bool normalised; // "glow" works on channels scaled to 0..1
};

// One premultiplied ARGB word faded: every channel scaled, the colours kept within alpha.
std::uint32_t fadePixel(std::uint32_t w, const Fade& f)
{
    const auto channel = [&](std::uint32_t shift, float k)
    {
        const float c = static_cast<float>((w >> shift) & 0xFFu);
        return f.normalised ? c / 255.0f * k * 255.0f : c * k;
    };
    // Alpha is computed first because it is the upper limit for the colours: premultiplied colours
    // may not exceed it. Alpha 200 with factor 0.5 becomes 100, and a red of 180 with factor 1 is
    // then cut from 180 to 100.
    const float a = std::clamp(channel(24, f.a), 0.0f, 255.0f);
    const auto limit = [&](float c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0f, a)); };
    return (static_cast<std::uint32_t>(a) << 24) | (limit(channel(16, f.r)) << 16) |
           (limit(channel(8, f.g)) << 8) | limit(channel(0, f.b));
}
} // namespace

AM_View_MultiDataGraph::AM_View_MultiDataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    // The counts 4, 15 and 2 must match the lengths of kPorts, kColours and kGraphics, and the
    // order of those tables must match the slot constants used with getColour, getGraphic and the
    // ports.
    declareResources(0, 4, kPorts, 0, nullptr, 15, kColours, 2, kGraphics, true);
    setDefaultName(getObjectId());
    ++liveGraphs;
    invalidate();
}

AM_View_MultiDataGraph::~AM_View_MultiDataGraph()
{
    backgroundGraphicCache.reset();
    backgroundCache.reset();
    maskCache.reset();
    graphLayer.reset();
    effectsBuffer.reset();
    // Every editor's preference list may hold the shared definition: it goes only with the
    // last multi data graph.
    if (--liveGraphs == 0) modeDefinition.reset();
}

std::int32_t AM_View_MultiDataGraph::graphMode()
{
    return multiGraphMode;
}

// Changes the mode for all graphs at once. It does not write the preference, so the next
// updateRender goes back to the stored mode if the preference names one.
void AM_View_MultiDataGraph::setGraphMode(std::int32_t mode)
{
    multiGraphMode = mode;
}

const AM_PreferenceDefinition* AM_View_MultiDataGraph::currentGraphModeDefinition()
{
    return modeDefinition.get();
}

// Created on first demand and then shared, so the number of modes offered follows the RenderData
// connection of the graph that asked first. It stays so until the last graph is destroyed.
const AM_PreferenceDefinition& AM_View_MultiDataGraph::graphModeDefinition() const
{
    if (!modeDefinition)
    {
        // "fire" and "wind" only for a graph with curves to trail.
        const bool data = const_cast<AM_View_MultiDataGraph*>(this)->getParamInfo(kPortRenderData) != nullptr;
        modeDefinition = std::make_unique<AM_PreferenceDefinition>(AM_PreferenceDefinition{
            "MultiDataGraph", "Graph Mode", "glow", 1, 1, 1, kModeNames, data ? 5 : 3});
    }
    return *modeDefinition;
}

void AM_View_MultiDataGraph::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    // The list receives a pointer to the shared definition and does not own it, which is why the
    // definition has to outlive the single graph that handed it out.
    list.push_back(&graphModeDefinition());
}

// For block parameters the maximum value carries the block's size in bytes. An unconnected port or
// a maximum that is not above 0 gives 0, which makes readHeader reject the block.
std::size_t AM_View_MultiDataGraph::blockSize(std::int32_t port)
{
    const AM_ParamInfo* p = getParamInfo(port);
    return p && p->maxValue > 0.0f ? static_cast<std::size_t>(p->maxValue) : 0;
}

bool AM_View_MultiDataGraph::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The blur port accepts only a parameter with the expected maximum, because
    // drawBackgroundCached turns its value into a radius with a fixed factor. A null parameter
    // passes this test and goes on to the base.
    if (parameter && port == kPortBlur && parameter->maxValue != kBlurMaximum)
    {
        AM_STD::logPrintf("AM_View_MultiDataGraph::connectParameterPort %s Param 3 / %s is wrong type",
                          getName(), parameter->shortName);
        return false;
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_MultiDataGraph::describeProperties(AM_View_Property* records)
{
    // The base writes its records first and returns their number; the two line widths follow. The
    // caller's array must have room for both groups.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = floatProperty("Line Width Normal", &lineWidthNormal, 0.5f, 5.0f, 1.0f, 0.1f);
    records[n++] = floatProperty("Line Width Thick", &lineWidthThick, 0.5f, 5.0f, 1.0f, 0.1f);
    return n;
}

bool AM_View_MultiDataGraph::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // Other clicks are reported as not handled and merely ask for a redraw; the secondary click
    // opens the mode menu.
    if (!(modifiers & AM_Modifier::Secondary) || !viewMan)
    {
        invalidate();
        return false;
    }
    AM_ViewMan& vm = *viewMan;
    vm.beginPopupMenu(this, point, 0);
    const std::int32_t modes = portConnected(kPortRenderData) ? 5 : 3;
    // Each entry's id holds kModeCommandBase plus the mode in its high 16 bits and the
    // control-specific command in its low 16, which executeMenuCommand takes apart again. The
    // current mode is shown checked.
    for (std::int32_t i = 0; i < modes && kModeNames[i].c_str()[0] != '\0'; ++i)
        vm.addPopupItem(0, ((kModeCommandBase + i) << 16) | AM_EditMenuCmd_ControlSpecific,
                        kModeNames[i].c_str(), nullptr, AM_PopupEntries::checkFlags(i == multiGraphMode), nullptr);
    return vm.runMenu(0);
}

bool AM_View_MultiDataGraph::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto high = static_cast<std::int32_t>(word >> 16);
    // Ten high words from kModeCommandBase on are claimed by this class and answered with true, so
    // they do not reach the base. Modes 0 to 4 have an effect.
    if (kind == 0 && (word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific) &&
        high >= kModeCommandBase && high < kModeCommandBase + 10)
    {
        const std::int32_t mode = high - kModeCommandBase;
        if (mode < 5)
        {
            // The preference is written along with the shared mode because updateRender reads it
            // back on each update with an enabled curve; a differing stored name would undo the
            // choice.
            multiGraphMode = mode;
            if (viewMan)
                viewMan->setPreference("MultiDataGraph", "Graph Mode", kModeNames[mode].c_str(), 1, 1, true);
        }
        return true;
    }
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_MultiDataGraph::timerTick()
{
    // The old value is tested, so with a reload of 3 the ticks see 3, 2, 1, 0 and -1, and the
    // fifth one is due. The countdown runs before the visibility test and so goes on while the
    // graph is hidden.
    const std::int32_t taken = dueCountdown--;
    bool due = false;
    if (taken < 0)
    {
        dueCountdown = dueReload;
        due = true;
    }
    if (!isVisible(false)) return;
    // With DoUpdate connected the engine decides when the curves are rendered: a value other than
    // 0 renders and redraws, while a due tick merely repaints what is there.
    if (portConnected(kPortDoUpdate))
    {
        // A value that is not a number is not 0 either.
        if (getValue(kPortDoUpdate) != 0.0f)
        {
            updateRender();
            invalidate();
        }
        else if (due)
            invalidate();
        return;
    }
    if (--updateCountdown < 0)
    {
        // A reload of 1 renders on every second tick, the 2 of mode 0 on every third.
        updateCountdown = multiGraphMode == 0 ? 2 : 1;
        updateRender();
        invalidate();
    }
    else if (due)
        invalidate();
}

void AM_View_MultiDataGraph::readBlock()
{
    // Old graphs are dropped first, since their point pointers belong to the previous reading of
    // the block. After a missing block or a bad header the list stays empty, and updateRender then
    // clears the picture.
    graphs.clear();
    header = {};
    renderData = getPortComplexData(kPortRenderData);
    const std::size_t size = blockSize(kPortRenderData);
    if (!renderData) return;
    if (!AM_MultiGraphBlock::readHeader(renderData, size, header))
    {
        // After a message the next 100 failures pass in silence, so a block that stays bad does
        // not flood the log. The counter is shared with the message about skipped records below.
        if (--logCountdown < 0)
        {
            AM_STD::logPrintf("AM_View_MultiDataGraph %s: block of %d bytes holds no header", getName(),
                              static_cast<int>(size));
            logCountdown = kLogRepeats;
        }
        // A null renderData tells renderGraphs and mapGraphPoints that there is no valid header to
        // use.
        renderData = nullptr;
        return;
    }
    std::int32_t skipped = 0;
    AM_MultiGraphBlock::readGraphs(renderData, size, header, graphs, skipped);
    if (skipped > 0 && --logCountdown < 0)
    {
        AM_STD::logPrintf(
            "AM_View_MultiDataGraph %s: %d graph records reach past the block of %d bytes, skipped",
            getName(), skipped, static_cast<int>(size));
        logCountdown = kLogRepeats;
    }
}

// Turns a graph's value pairs into points in the control's own units and returns their number. The
// axis range comes from the RenderConfig block if that is connected and large enough, else from a
// valid range in the header, else from the defaults of Range.
std::int32_t AM_View_MultiDataGraph::mapGraphPoints(const AM_MultiGraphBlock::Graph& graph,
                                                    std::vector<vec2>& out)
{
    AM_MultiGraphBlock::Range range;
    if (portConnected(kPortRenderConfig) && blockSize(kPortRenderConfig) >= AM_MultiGraphBlock::kRangeSize &&
        getPortComplexData(kPortRenderConfig))
        range = AM_MultiGraphBlock::readRange(getPortComplexData(kPortRenderConfig));
    else if (renderData && header.rangeValid)
        range = header.range;
    const float w = bounds.width, h = bounds.height;
    // The buffer is one entry longer than the graph, and that last entry holds no mapped point, so
    // callers must go by the returned count and not by the vector's size.
    out.resize(std::size_t{graph.pointCount} + 1);
    for (std::uint32_t i = 0; i < graph.pointCount; ++i)
    {
        float x = 0.0f, y = 0.0f;
        // Copied out: the engine need not align the pairs for floats.
        std::memcpy(&x, graph.points + 8 * std::size_t{i}, sizeof x);
        std::memcpy(&y, graph.points + 8 * std::size_t{i} + 4, sizeof y);
        const float tx =
            AM_MultiGraphBlock::position(x, range.horizontalMin, range.horizontalMax, range.horizontalLog);
        const float ty =
            AM_MultiGraphBlock::position(y, range.verticalMin, range.verticalMax, range.verticalLog);
        // Leaves a margin of 2 units on each side and turns the vertical axis over, as y grows
        // downwards. In a control 104 wide and 54 high, the middle of both ranges falls on x = 52,
        // y = 27, and the vertical minimum on y = 52.
        out[i] = vec2{2.0f + tx * (w - 4.0f), (h - 2.0f) - ty * (h - 4.0f)};
    }
    return static_cast<std::int32_t>(graph.pointCount);
}

// Makes a cleared buffer that is drawn to in control units but holds device pixels: 101 units at a
// scale of 1.5 give 151 pixels, the fraction being cut. Returns null without a view manager or
// when no context can be created, and callers must check for that.
std::unique_ptr<AM_Context> AM_View_MultiDataGraph::makeBuffer(float width, float height)
{
    if (!viewMan) return nullptr;
    auto buffer = viewMan->createOffscreenContext(AM_Rect{0.0f, 0.0f, width, height});
    if (!buffer) return nullptr;
    const float scale = viewMan->getGuiScale();
    const auto pw = static_cast<std::int32_t>(width * scale), ph = static_cast<std::int32_t>(height * scale);
    buffer->resize(pw, ph);
    buffer->setScale(scale, pw, ph);
    buffer->clear();
    return buffer;
}

bool AM_View_MultiDataGraph::renderGraphs(AM_Context& target)
{
    if (!portConnected(kPortRenderData)) return false;
    if (!graphLayer) graphLayer = makeBuffer(bounds.width, bounds.height);
    if (!graphLayer || !renderData) return false;
    const float w = bounds.width, h = bounds.height;
    // The layer is kept while the block carries the same valid serial number as at the last
    // drawing. Without a valid serial nothing proves the data unchanged, so the curves are drawn
    // again each time.
    if (!(header.serialValid && drawnSerialValid && drawnSerial == header.serial))
    {
        drawnSerial = header.serial;
        drawnSerialValid = header.serialValid;
        graphLayer->clear();
        ++graphRedraws;
        for (const AM_MultiGraphBlock::Graph& g : graphs)
        {
            if (!g.enabled) continue;
            const std::int32_t count = mapGraphPoints(g, pointBuffer);
            // The colour index comes from the block, so it is checked before it selects a slot;
            // slots after the background colour are not open to curves.
            if (count <= 0 || g.colourIndex > kColourBackground) continue;
            AM_Colour* colour = getColour(static_cast<std::int32_t>(g.colourIndex));
            if (!colour) continue;
            graphLayer->setColour(colour);
            std::vector<vec2> line(pointBuffer.begin(), pointBuffer.begin() + count);
            switch (g.drawMode)
            {
            case kOpenLine:
                graphLayer->strokePath(line, lineWidthNormal, false);
                break;
            case kClosedLine:
                graphLayer->strokePath(line, lineWidthNormal, true);
                break;
            case kFilled:
            {
                // The fill works on its own copy, so the outline is stroked from the mapped points
                // whatever the fill does with its path. The outline stays open and does not follow
                // the closing edge of the area.
                std::vector<vec2> area = line;
                graphLayer->fillPath(area);
                graphLayer->strokePath(line, lineWidthNormal, false);
                break;
            }
            case kStemsFromBelow:
                // Each stem starts 2 units below the lower edge, so its lower end lies outside the
                // visible area.
                for (const vec2& p : line)
                    graphLayer->drawLine(vec2{p.x, h + 2.0f}, p, lineWidthNormal);
                break;
            case kBarsFromLeft:
                for (const vec2& p : line)
                    graphLayer->drawLine(vec2{0.0f, p.y}, p, lineWidthNormal);
                break;
            default:
                break;
            }
        }
    }
    // The target's rectangle is in its own units, which its scale turns into all its pixels.
    graphLayer->drawOffscreen(target, AM_Rect{0.0f, 0.0f, w, h}, 0);
    return true;
}

// Ages the previous picture in the effects buffer so that earlier curves fade out beneath the new
// one. Needs an existing effectsBuffer and runs for the modes from 2 up; mode 4 also shifts the
// picture.
void AM_View_MultiDataGraph::fadeTrails()
{
    AM_BitmapAccess px;
    effectsBuffer->bitmapAccess(px, 2, "trails");
    if (!px.pixels || px.width <= 0 || px.height <= 0) return;
    // Without a blur colour all factors are 0 and the old picture is wiped. With one, the colour
    // channels are doubled, so a component of 0.5 keeps a channel as it is, while alpha is used
    // undoubled.
    Fade f{0.0f, 0.0f, 0.0f, 0.0f, multiGraphMode == 2};
    if (const AM_Colour* blur = getColour(kColourBlur))
        f = {2.0f * blur->getRed(), 2.0f * blur->getGreen(), 2.0f * blur->getBlue(), blur->getAlpha(),
             multiGraphMode == 2};
    const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t&
    {
        return px.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(px.stride) +
                         static_cast<std::size_t>(x)];
    };
    if (multiGraphMode == 4)
    {
        // The picture moves 2 pixels right and 2 down; columns are written right to left,
        // so each reads a column not yet written.
        for (std::int32_t x = px.width - 2; x >= 1; --x)
            for (std::int32_t r = 0; r <= px.height - 4; ++r)
            {
                const std::int32_t sx = x - 2, sy = r - 2;
                // Pixels whose source would lie left of or above the picture become transparent,
                // so nothing is read outside the buffer.
                const std::uint32_t source = sx >= 0 && sy >= 0 ? at(sx, sy) : 0u;
                at(x, r) = fadePixel(source, f);
            }
        for (std::int32_t x = 0; x < px.width; ++x)
            at(x, px.height - 1) = 0;
        for (std::int32_t y = 0; y < px.height; ++y)
            at(0, y) = 0;
        effectsBuffer->blur8(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
        return;
    }
    for (std::int32_t y = 0; y < px.height; ++y)
        for (std::int32_t x = 0; x < px.width; ++x)
            at(x, y) = fadePixel(at(x, y), f);
    if (multiGraphMode == 2)
        effectsBuffer->blur8(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
    else
        effectsBuffer->blur8(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
}

// Brings the effects buffer up to date. The order matters: the old picture is cleared or faded
// first, the curves go on top, and the mask comes last so that it cuts the trails as well as the
// new curves.
void AM_View_MultiDataGraph::updateRender()
{
    if (!portConnected(kPortRenderData)) return;
    readBlock();
    ++updates;
    bool anyEnabled = false;
    for (const AM_MultiGraphBlock::Graph& g : graphs)
        anyEnabled = anyEnabled || g.enabled;
    if (!effectsBuffer) effectsBuffer = makeBuffer(bounds.width, bounds.height);
    if (!effectsBuffer) return;
    // Without an enabled curve the trails vanish at once instead of fading out.
    if (!anyEnabled)
    {
        effectsBuffer->clear();
        return;
    }
    const float w = bounds.width, h = bounds.height;
    effectsBuffer->setClipRect(AM_Rect{0.0f, 0.0f, w, h});
    // The stored preference is looked up on each such update, so a change made in another place
    // takes effect here. A text that matches no name leaves the mode as it was.
    if (viewMan)
        if (const auto text = viewMan->getPreference("MultiDataGraph", "Graph Mode", 1))
            for (std::int32_t i = 0; i < 10 && kModeNames[i].c_str()[0] != '\0'; ++i)
                if (*text == kModeNames[i].c_str())
                {
                    multiGraphMode = i;
                    break;
                }
    if (multiGraphMode < 2)
        effectsBuffer->clear();
    else
        fadeTrails();
    effectsBuffer->setOrigin(0.0f, 0.0f);
    renderGraphs(*effectsBuffer);
    AM_Graphic* mask = getGraphic(kGraphicAlphaMask);
    if (!mask) return;
    const std::int32_t pw = effectsBuffer->getPixelWidth(), ph = effectsBuffer->getPixelHeight();
    // The cached mask is used again while the graphic is the same object and its own size equals
    // the buffer's pixel size; otherwise it is painted afresh.
    if (!maskCache || maskGraphic != mask || static_cast<std::int32_t>(mask->getWidth()) != pw ||
        static_cast<std::int32_t>(mask->getHeight()) != ph)
    {
        // viewMan is not null here, because makeBuffer gives no effects buffer without one.
        maskCache = viewMan->createOffscreenContext(AM_Rect{0.0f, 0.0f, w, h});
        if (!maskCache) return;
        maskCache->resize(pw, ph);
        // A scale of 1 makes units and pixels the same, as the mask is painted into a rectangle
        // given in the pixels of the effects buffer.
        maskCache->setScale(1.0f, pw, ph);
        maskCache->clear();
        mask->paint(*maskCache, AM_Rect{0.0f, 0.0f, static_cast<float>(pw), static_cast<float>(ph)}, 1.0f,
                    0.0f, 1.0f, nullptr, nullptr);
        maskGraphic = mask;
    }
    effectsBuffer->mask(maskCache.get(), 1.0f, false);
}

// The buffers are kept between calls, but their contents are painted again on each draw, so a
// changed colour, graphic or blur value shows without any invalidation of the caches.
void AM_View_MultiDataGraph::drawBackgroundCached(AM_Context& target)
{
    const float w = bounds.width, h = bounds.height;
    if (!backgroundCache) backgroundCache = makeBuffer(w, h);
    if (!backgroundCache) return;
    const float c = std::max(1.0f, viewMan ? viewMan->getGuiScale() : 1.0f);
    backgroundCache->setClipRect(AM_Rect{0.0f, 0.0f, c * w, c * h});
    backgroundCache->clear();
    if (AM_Colour* background = getColour(kColourBackground))
    {
        backgroundCache->setColour(background);
        backgroundCache->fillRect(AM_Rect{0.0f, 0.0f, w, h});
    }
    if (AM_Graphic* graphic = getGraphic(kGraphicBackground))
    {
        // A blur value of 40 gives a radius of 4. The blur applies only when DoUpdate is connected
        // too; otherwise the graphic stays sharp.
        const float radius =
            portConnected(kPortDoUpdate) && portConnected(kPortBlur) ? getValue(kPortBlur) * 0.1f : 0.0f;
        const float gw = graphic->getWidth(), gh = graphic->getHeight();
        // This buffer has the graphic's own size, so the blur works on the unstretched picture,
        // which is fitted to the control's size when it is copied to backgroundCache.
        if (!backgroundGraphicCache) backgroundGraphicCache = makeBuffer(gw, gh);
        if (backgroundGraphicCache)
        {
            backgroundGraphicCache->setClipRect(AM_Rect{0.0f, 0.0f, c * w, c * h});
            backgroundGraphicCache->clear();
            graphic->paint(*backgroundGraphicCache, AM_Rect{0.0f, 0.0f, gw, gh}, 1.0f, 0.0f, 1.0f, nullptr,
                           nullptr);
            if (radius > 0.0f) backgroundGraphicCache->gauss(radius);
            backgroundGraphicCache->drawOffscreen(*backgroundCache, AM_Rect{0.0f, 0.0f, w, h}, 1);
        }
    }
    backgroundCache->drawOffscreen(target, bounds, 0);
}

void AM_View_MultiDataGraph::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    // Remembered before updateRender may create the buffer, because it decides where the border
    // goes: into an existing effects buffer in its local coordinates, or on the first draw
    // straight to the screen at the control's bounds.
    const bool hadBuffer = effectsBuffer != nullptr;
    if (!hadBuffer) updateRender();
    AM_Context& borderTarget = hadBuffer ? *effectsBuffer : context;
    const AM_Rect borderArea = hadBuffer ? AM_Rect{0.0f, 0.0f, bounds.width, bounds.height} : bounds;
    AM_Colour* background = getColour(kColourBackground);
    AM_Graphic* backgroundGraphic = getGraphic(kGraphicBackground);
    if (background || backgroundGraphic)
    {
        // No effects buffer exists when RenderData is unconnected or no context could be made; the
        // background is then painted directly, without blur.
        if (effectsBuffer)
            drawBackgroundCached(context);
        else
        {
            if (background)
            {
                context.setColour(background);
                context.fillRect(bounds);
            }
            if (backgroundGraphic)
                backgroundGraphic->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        }
    }
    if (AM_Colour* border = getColour(kColourBorder))
    {
        borderTarget.setColour(border);
        borderTarget.strokeRect(AM_Rect{borderArea.x + 0.5f, borderArea.y + 0.5f, borderArea.width - 1.0f,
                                        borderArea.height - 1.0f},
                                1.0f);
    }
    if (effectsBuffer) effectsBuffer->drawOffscreen(context, bounds, 0);
}

void AM_View_MultiDataGraph::boundsChanged()
{
    const float scale = viewMan ? viewMan->getGuiScale() : 1.0f;
    const auto pw = static_cast<std::int32_t>(bounds.width * scale);
    const auto ph = static_cast<std::int32_t>(bounds.height * scale);
    // Buffers that do not exist yet are left alone, since makeBuffer uses the current size and
    // scale when they are first needed.
    for (AM_Context* c : {graphLayer.get(), backgroundCache.get(), effectsBuffer.get()})
        if (c)
        {
            c->resize(pw, ph);
            c->setScale(scale, pw, ph);
        }
    // Sized by the graphic and not by the control, so here the scale is what can change its pixel
    // size.
    if (backgroundGraphicCache)
        if (AM_Graphic* g = getGraphic(kGraphicBackground))
        {
            const auto gw = static_cast<std::int32_t>(g->getWidth() * scale);
            const auto gh = static_cast<std::int32_t>(g->getHeight() * scale);
            backgroundGraphicCache->resize(gw, gh);
            backgroundGraphicCache->setScale(scale, gw, gh);
        }
    // A new size draws the curves afresh.
    drawnSerialValid = false;
    // Renders at once so that the next draw has curves in the new size; without a buffer the first
    // draw does this itself.
    if (effectsBuffer) updateRender();
    invalidate();
}
