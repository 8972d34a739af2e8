/*
 * Edits and draws a set of multi-segment envelopes, one of which is selected and takes the edits.
 * The MSEGModel functions change a plain record and know nothing of the screen; mouse and menu
 * handlers call them and then use sendEnvelope to write the record to its port and repaint.
 * Records that arrive through setParameterValue are copied into the control's own array, and
 * loadEditSettings unpacks the snaps and the point mode that travel inside them. A press picks
 * dragMode, dragTo acts on it for each move, and the release sends once more and sets it back to
 * 0. Drawing and hit tests share one mapping, built on drawnStart and drawnSpan.
 */
#include "AM_View/Controls/curves/AM_View_MultiStage.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kEnvelopeKinds[] = {0x504};
const std::int32_t kPhaseKinds[] = {kParamKind_Meter};
// Menu commands.
enum : std::int32_t
{
    // command() packs each number with kCommandKind when a menu is built, and executeMenuCommand
    // takes it out again with itemOf before it calls runCommand.
    kCmdCopy = 1,
    kCmdPaste = 2,
    kCmdHalf = 10,
    kCmdDouble = 11,
    kCmdUpsideDown = 12,
    kCmdUnitSnap = 20,
    // The two snap commands and kCmdPointer are each shared by a group of entries; the value an
    // entry points at tells runCommand which one was chosen.
    kCmdValueSnap = 21,
    kCmdQuantise = 22,
    kCmdUnitSpacing = 23,
    kCmdEvenSpacing = 24,
    kCmdPointer = 25,
    kCmdRemovePoint = 30,
    kCmdLoopStart = 31,
    kCmdLoopEnd = 32,
};

// The values of the checkable entries: each entry points at its own value.
const float kUnitSnaps[] = {0, 3, 4, 6, 8};
// The texts in openBackgroundMenu are matched by position, so both lists must change together.
// Values must be whole numbers up to 127, because the envelope keeps them in seven bits.
const float kValueSnaps[] = {0, 12, 24, 36, 48, 15};
// Kept as floats because executeMenuCommand reads the value of an entry through a float pointer;
// runCommand converts it back to an integer.
const float kPointerModes[] = {0, 1, 2};

// Fills the static table on the first call and returns the same one from then on. Its 16 places
// match the port count that the constructor declares.
const AM_ViewPortDefinition* portTable()
{
    static AM_ViewPortDefinition table[16];
    static bool built = false;
    if (!built)
    {
        for (std::int32_t e = 0; e < AM_View_MultiStage::kEnvelopes; ++e)
        {
            // The place in the table and the port number are the same, so envelopePort and
            // phasePort must give distinct numbers below 16.
            AM_ViewPortDefinition& m = table[AM_View_MultiStage::envelopePort(e)];
            m.number = static_cast<std::uint32_t>(AM_View_MultiStage::envelopePort(e));
            // Names count from 1 while indices count from 0: envelope 0 is "MSEG1". receiveMessage
            // builds the same text to recognise an envelope, so the two formats must agree.
            std::snprintf(m.name, sizeof m.name, "MSEG%d", e + 1);
            m.numTypes = 1;
            m.types = kEnvelopeKinds;
            AM_ViewPortDefinition& p = table[AM_View_MultiStage::phasePort(e)];
            p.number = static_cast<std::uint32_t>(AM_View_MultiStage::phasePort(e));
            std::snprintf(p.name, sizeof p.name, "Phase%d", e + 1);
            p.numTypes = 1;
            p.types = kPhaseKinds;
        }
        built = true;
    }
    return table;
}
const AM_Name32 kColourNames[] = {AM_Name32("Background"), AM_Name32("Border"),     AM_Name32("Dot"),
                                  AM_Name32("Line"),       AM_Name32("Text"),       AM_Name32("SelectDot"),
                                  AM_Name32("Grid"),       AM_Name32("SelectLoop"), AM_Name32("LoopRegion"),
                                  AM_Name32("ShadeEnv"),   AM_Name32("LoopPoint"),  AM_Name32("PhaseLine"),
                                  AM_Name32("OffLine"),    AM_Name32("Fill")};
// draw fetches graphics by position: 0 is the backdrop and 1 + pointMode is the icon of a point
// mode, so the three EnvDrag names must stay together and in mode order.
const AM_Name32 kGraphicNames[] = {AM_Name32("Background"), AM_Name32("EnvDrag0"), AM_Name32("EnvDrag1"),
                                   AM_Name32("EnvDrag2"), AM_Name32("MultiEnv")};
// The position is the value of dotShape: draw fills a circle for 1 and a square otherwise.
const AM_Name32 kDotShapes[] = {AM_Name32("square"), AM_Name32("circle"), AM_Name32()};

// The upper limit is applied last, so hi wins should the limits ever cross, where std::clamp would
// be undefined.
float clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}
} // namespace

// --- the model --------------------------------------------------------------------------

MSEGEnvelope MSEGModel::makeDefault()
{
    MSEGEnvelope e;
    // Clears what is not set below, editSettings included, so a new envelope reads back as point
    // mode 0 with both snaps off.
    std::memset(&e, 0, sizeof e);
    e.numSegments = 16;
    e.loopStart = 4;
    e.loopEnd = 12;
    // Spare points past the sixteenth segment are laid out as well, one per unit, not just the 17
    // that are in use.
    for (std::int32_t i = 0; i < 32; ++i)
        e.points[i] = {static_cast<float>(i), 0.0f, 0.0f, -0.3f};
    return e;
}

// Gives a usable count without touching the record, for callers that only read. At least 1 means
// that points 0 and 1 can both be relied on.
std::int32_t MSEGModel::segmentCount(const MSEGEnvelope& e)
{
    return std::clamp(e.numSegments, 1, kMaxSegments);
}

// Establishes 0 <= loopStart <= loopEnd <= numSegments. The order matters, since each limit is
// built from the value fixed before it: a count of 10 with a loop from 12 to 5 becomes a loop from
// 10 to 10.
void MSEGModel::clampIndices(MSEGEnvelope& e)
{
    e.numSegments = segmentCount(e);
    e.loopStart = std::clamp(e.loopStart, 0, e.numSegments);
    e.loopEnd = std::clamp(e.loopEnd, e.loopStart, e.numSegments);
}

// Finds the two inner control points of a cubic Bezier from (x0, y0) to (x3, y3). With s and b at
// 0 they sit at the thirds of the chord, which gives a straight line. The construction is the same
// in time and level as in pixels, so the hit test and the drawing get the same curve. From (0, 0)
// to (3, 3) with b = 0.5, they land near (2, 0.5) and (2.5, 1).
void MSEGModel::segmentControls(float x0, float y0, float x3, float y3, float s, float b, float& c1x,
                                float& c1y, float& c2x, float& c2y)
{
    const float xA = x0 + (x3 - x0) * 0.33333f, xB = x0 + (x3 - x0) * 0.66667f;
    const float yA = y0 + (y3 - y0) * 0.33333f, yB = y0 + (y3 - y0) * 0.66667f;
    // Just one of the two shapes applies, the one of larger magnitude; a tie goes to the bend.
    // playMouseDown follows the same rule when it clears the other value.
    if (std::fabs(s) > std::fabs(b))
    {
        const float k = std::fabs(s);
        if (s >= 0)
        {
            // Positive s pulls the control points to opposite corners, the first to the start time
            // at the end level. The curve is then steep at both ends and flat in the middle.
            c1x = xA + (x0 - xA) * k, c1y = yA + (y3 - yA) * k;
            c2x = xB + (x3 - xB) * k, c2y = yB + (y0 - yB) * k;
        }
        else
        {
            // Negative s swaps the corners, so the curve is flat at both ends and steep in the
            // middle.
            c1x = xA + (x3 - xA) * k, c1y = yA + (y0 - yA) * k;
            c2x = xB + (x0 - xB) * k, c2y = yB + (y3 - yB) * k;
        }
        return;
    }
    const float k = std::fabs(b);
    // A bend pulls both control points to one corner. Positive holds the start level and turns
    // late; negative heads for the end level at once.
    const float cx = b >= 0 ? x3 : x0, cy = b >= 0 ? y0 : y3;
    c1x = xA + (cx - xA) * k, c1y = yA + (cy - yA) * k;
    c2x = xB + (cx - xB) * k, c2y = yB + (cy - yB) * k;
}

// Adds a point in time order and does nothing when the envelope is full. The search starts at 1,
// so point 0 stays the start, and it uses a strict comparison, so a new point goes after one at
// the same time: with times 0, 1, 2, inserting at 1 gives index 2.
void MSEGModel::insertPoint(MSEGEnvelope& e, float time, float level)
{
    clampIndices(e);
    if (e.numSegments >= kMaxSegments) return;
    level = clampf(level, 0.0f, 1.0f);
    time = clampf(time, 0.0f, kMaxTime);
    const std::int32_t n = e.numSegments;
    std::int32_t j = n + 1;
    for (std::int32_t i = 1; i <= n; ++i)
        if (time < e.points[i].time)
        {
            j = i;
            break;
        }
    // Runs from the top down, so that no point is overwritten before it has been moved. The check
    // for a full envelope above guarantees the extra place.
    for (std::int32_t i = n; i >= j; --i)
        e.points[i + 1] = e.points[i];
    // A point carries the shape of the segment that starts at it. Copying the left neighbour gives
    // both halves of the split segment the shape of the whole.
    e.points[j] = e.points[j - 1];
    e.points[j].time = time;
    e.points[j].level = level;
    // Loop indices at or after the new place move up, so they keep naming the same points as
    // before.
    if (e.loopStart >= j) ++e.loopStart;
    if (e.loopEnd >= j) ++e.loopEnd;
    ++e.numSegments;
}

// Removes point k, but refuses point 0, an index outside the envelope, and the last remaining
// segment. Callers that need to know whether anything happened compare numSegments.
void MSEGModel::deletePoint(MSEGEnvelope& e, std::int32_t k)
{
    clampIndices(e);
    if (k <= 0 || k > e.numSegments || e.numSegments < 2) return;
    const MSEGPoint removed = e.points[k];
    for (std::int32_t i = k; i < e.numSegments; ++i)
        e.points[i] = e.points[i + 1];
    // The removed point is parked in the place freed just past the new end, so the array still
    // holds the same set of points.
    e.points[e.numSegments] = removed;
    // A removed loop start passes its role to the next point, a removed loop end to the previous
    // one. With a loop from 4 to 12, deleting 12 gives 4 to 11; deleting 4 also gives 4 to 11,
    // where index 4 is now the old point 5. An end on the last point moves back too, so it stays
    // within the reduced count.
    if (k < e.loopStart) --e.loopStart;
    if (k <= e.loopEnd) --e.loopEnd;
    e.loopEnd = std::max(e.loopEnd, 0);
    e.loopStart = std::min(e.loopStart, e.loopEnd);
    --e.numSegments;
}

// Applies no upper limit to the times. The menu offers doubling only while the last point is at 64
// or earlier, which keeps the result at 128 or below.
void MSEGModel::scaleTimes(MSEGEnvelope& e, float factor)
{
    clampIndices(e);
    for (std::int32_t i = 0; i <= e.numSegments; ++i)
        e.points[i].time *= factor;
}

// Levels between 0 and 1 stay in that range. The curve values need no change, because the control
// points are built from the end levels and mirror with them.
void MSEGModel::upsideDown(MSEGEnvelope& e)
{
    clampIndices(e);
    for (std::int32_t i = 0; i <= e.numSegments; ++i)
        e.points[i].level = 1.0f - e.points[i].level;
}

// A snap of 0 leaves its axis alone. The limits are applied after the rounding, since the nearest
// grid position may lie outside the range.
void MSEGModel::quantise(MSEGEnvelope& e, float unitSnap, float valueSnap)
{
    clampIndices(e);
    for (std::int32_t i = 0; i <= e.numSegments; ++i)
    {
        MSEGPoint& p = e.points[i];
        if (unitSnap > 0) p.time = clampf(onGrid(p.time, unitSnap), 0.0f, kMaxTime);
        if (valueSnap > 0) p.level = clampf(onGrid(p.level, valueSnap), 0.0f, 1.0f);
    }
}

// Sets the time of each point to its index, so the length becomes the segment count: four segments
// ending at 10 become 0, 1, 2, 3, 4.
void MSEGModel::unitSpacing(MSEGEnvelope& e)
{
    clampIndices(e);
    for (std::int32_t i = 0; i <= e.numSegments; ++i)
        e.points[i].time = static_cast<float>(i);
}

// Keeps the length and spreads the points over it: four segments ending at 10 become 0, 2.5, 5,
// 7.5, 10. A single segment has no inner point to move.
void MSEGModel::evenSpacing(MSEGEnvelope& e)
{
    clampIndices(e);
    if (e.numSegments < 2) return;
    const float step = e.points[e.numSegments].time / static_cast<float>(e.numSegments);
    float t = 0.0f;
    for (std::int32_t i = 0; i <= e.numSegments; ++i)
    {
        e.points[i].time = t;
        t += step;
    }
}

// --- the control ------------------------------------------------------------------------

MSEGEnvelope AM_View_MultiStage::clipboard{};
// Static like the clipboard itself, so an envelope copied in one control can be pasted in another.
// The flag is needed because the zeroed initial record is not an envelope to paste.
bool AM_View_MultiStage::clipboardFilled = false;

AM_View_MultiStage::AM_View_MultiStage(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    for (MSEGEnvelope& e : env)
        e = MSEGModel::makeDefault();
    declareResources(0, 16, portTable(), 0, nullptr, kColourCount, kColourNames, 5, kGraphicNames, true);
    // The timer drives the moving phase line; see timerTick.
    setTimerActive(true);
}

AM_View_MultiStage::~AM_View_MultiStage() = default;

// Fills the caller's array, which needs room for five records, and returns how many were written.
// The records point at the members themselves, so they are tied to this control.
std::int32_t AM_View_MultiStage::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kInteger, "layerOffset", &layerOffset, 0, 28, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "alpha icon off", &alphaIconOff, 0, 100, 100, 1);
    records[n++] = makePropertyRecord(P::kFloat, "line width", &lineWidth, 1, 10, 1, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "dot size", &dotSize, 3, 10, 5, 0.1f);
    records[n] = makePropertyRecord(P::kInteger, "dot shape", &dotShape, 0, 1, 0, 1);
    // The counter moves on only here, so the name list goes into the "dot shape" record written on
    // the line before.
    records[n++].nameList = kDotShapes;
    return n;
}

// A port counts as bound when it exists and its parameter number is not negative.
bool AM_View_MultiStage::portBound(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

std::int32_t AM_View_MultiStage::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                std::int32_t argument, void* data)
{
    if (message == kMsg_UnitState && data)
    {
        // For this message data is the name of a source as zero-terminated text and argument its
        // new state: "MSEG2" addresses envelope 1. A repaint follows only if the state differs,
        // and the base class gets the message in either case.
        const char* source = static_cast<const char*>(data);
        for (std::int32_t e = 0; e < kEnvelopes; ++e)
        {
            char name[8];
            std::snprintf(name, sizeof name, "MSEG%d", e + 1);
            if (portBound(envelopePort(e)) && std::strcmp(name, source) == 0 && envActive[e] != argument)
            {
                envActive[e] = argument;
                invalidate();
            }
        }
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

bool AM_View_MultiStage::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (parameter)
        for (std::int32_t e = 0; e < kEnvelopes; ++e)
        {
            if (envelopePort(e) != port) continue;
            bool lowerFree = true;
            // Selects the envelope being bound if neither it nor a lower one is bound yet, so the
            // lowest bound envelope ends up selected whatever the order: binding 2 and then 0
            // selects 2 and then 0, while 0 and then 2 stays at 0.
            for (std::int32_t i = 0; i <= e; ++i)
                lowerFree = lowerFree && !portBound(envelopePort(i));
            if (lowerFree)
            {
                selectedEnvelope = e;
                loadEditSettings();
            }
        }
    // Comes after the test above, which has to see the ports as they were before this one is
    // bound.
    return AM_ViewControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_MultiStage::setParameterValue(std::int32_t port, const void* value)
{
    std::int32_t e = -1;
    for (std::int32_t i = 0; i < kEnvelopes; ++i)
        if (envelopePort(i) == port) e = i;
    // Ports other than those of envelopes, such as the phases, end here; timerTick reads the phase
    // from the interface instead.
    if (e < 0) return 0;
    const std::int32_t result = AM_ViewControl::setParameterValue(port, value);
    // sendEnvelope passes the address of the control's own record. If that comes back here, the
    // contents are already in place, and copying a record onto itself with memcpy is not allowed.
    if (value == &env[e]) return result;
    const AM_ParamInfo* info = getParamInfo(port);
    if (!info || !value)
    {
        AM_STD::logPrintf(
            "AM_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL");
        return result;
    }
    // A parameter that claims more than the record fills only the record; a shorter one
    // leaves the rest of the copy as it was.
    const auto size = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
    // maxValue serves as the size of the parameter in bytes; a negative one has been raised to 0
    // and copies nothing.
    std::memcpy(&env[e], value, std::min(size, sizeof(MSEGEnvelope)));
    // The snaps and the point mode are part of the record, so the members must follow when the
    // selected one is replaced.
    if (e == selectedEnvelope) loadEditSettings();
    invalidate();
    return result;
}

void AM_View_MultiStage::visibilitySetInLayers(bool shown, std::uint32_t layers)
{
    std::int32_t layer = 0;
    if (shown)
    {
        layer = 32;
        // The lowest layer bit decides. With layers 2 and 3 set and a layerOffset of 1, layer 2
        // selects envelope 1. An index out of range or an unbound envelope leaves the selection as
        // it is.
        for (std::int32_t bit = 0; bit < 32; ++bit)
            if (layers & (1u << bit))
            {
                layer = bit;
                break;
            }
    }
    const std::int32_t e = layer - layerOffset;
    if (e < 0 || e >= kEnvelopes || !portBound(envelopePort(e))) return;
    selectedEnvelope = e;
    loadEditSettings();
    invalidate();
}

// Unpacks the word written by storeEditSettings: the point mode from bits 0 to 2, the unit snap
// from bits 8 to 14 and the value snap from bits 16 to 22. The mode is cut to 2 because there are
// three modes and it indexes the icon arrays.
void AM_View_MultiStage::loadEditSettings()
{
    const std::int32_t word = edited().editSettings;
    pointMode = std::min(word & 7, 2);
    unitSnap = static_cast<float>((word >> 8) & 0x7F);
    valueSnap = static_cast<float>((word >> 16) & 0x7F);
}

// Rebuilds the whole word from the members and sends the envelope, so the settings travel with it.
// Value snap 12, unit snap 4 and mode 1 give (12 * 256 + 4) * 256 + 1 = 787457.
void AM_View_MultiStage::storeEditSettings()
{
    edited().editSettings =
        (static_cast<std::int32_t>(valueSnap) * 256 + static_cast<std::int32_t>(unitSnap)) * 256 + pointMode;
    sendEnvelope();
}

// The common end of an edit. Handlers change the record first and then call this, since it sends
// the record as it stands.
void AM_View_MultiStage::sendEnvelope()
{
    setAndSendParameterValue(envelopePort(selectedEnvelope), &edited());
    invalidate();
}

// Leaves 5 pixels at each side, 12 at the top for the loop header and 16 at the bottom for the
// icons. Small bounds can make the size zero or negative, which the callers that divide by it must
// check.
AM_Rect AM_View_MultiStage::plotRect() const
{
    return {bounds.x + 5, bounds.y + 12, bounds.width - 10, bounds.height - 28};
}

// Does not clip: times outside the visible range land outside the plot. With a plot 160 wide at x
// = 5, a start of 0 and a span of 16, time 4 gives 45.
float AM_View_MultiStage::timeToX(float time) const
{
    const AM_Rect p = plotRect();
    return p.x + (time - drawnStart) / drawnSpan * p.width;
}

float AM_View_MultiStage::levelToY(float level) const
{
    const AM_Rect p = plotRect();
    return p.y + p.height - level * p.height;
}

// The inverse of timeToX. A plot without width yields the left edge, which avoids a division by
// zero.
float AM_View_MultiStage::xToTime(float x) const
{
    const AM_Rect p = plotRect();
    return p.width > 0 ? drawnStart + (x - p.x) / p.width * drawnSpan : drawnStart;
}

// Positions above or below the plot give levels outside 0 to 1, so callers clamp the result before
// storing it; insertPoint does so itself.
float AM_View_MultiStage::yToLevel(float y) const
{
    const AM_Rect p = plotRect();
    return p.height > 0 ? (p.y + p.height - y) / p.height : 0.0f;
}

// Turns the wanted span into one with a whole number of pixels per unit, which keeps the grid
// lines evenly spaced. A plot 190 wide and a span of 16 give 11.875 pixels, rounded to 12, so
// 15.83 units are shown. The wanted values stay in zoomSpan and zoomStart, so the rounding does
// not build up while zooming. An empty plot or span leaves the old range in force.
void AM_View_MultiStage::setVisibleRange(float span, float start)
{
    const AM_Rect plot = plotRect();
    if (plot.width <= 0 || span <= 0) return;
    const float p = plot.width / span;
    // A plot too narrow for half a pixel per unit gets one pixel per unit.
    const std::int32_t r = std::max(1, static_cast<std::int32_t>(p + 0.5f));
    drawnSpan = span * p / static_cast<float>(r);
    drawnStart =
        start + (static_cast<float>(static_cast<std::int32_t>(plot.x)) - plot.x) / plot.width * drawnSpan;
}

// Returns the nearest point or -1. The limit is a squared distance, so the reach is a little under
// 7.7 pixels. Of points at the same spot the first wins, because a later one must be strictly
// nearer.
std::int32_t AM_View_MultiStage::findPointAt(const vec2& pointer)
{
    const MSEGEnvelope& e = edited();
    const std::int32_t n = MSEGModel::segmentCount(e);
    std::int32_t best = -1;
    float bestDistance = 59.0f;
    for (std::int32_t i = 0; i <= n; ++i)
    {
        const float dx = timeToX(e.points[i].time) - pointer.x;
        const float dy = levelToY(e.points[i].level) - pointer.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
            // Remembers how far the pointer is from the centre of the point. dragTo adds it back,
            // so a point does not jump when it is picked up off centre.
            grab = {dx, dy};
        }
    }
    return best;
}

// Finds the segment by time and then checks that the pointer is near its curve, not just somewhere
// above or below it. Returns -1 before the first point, after the last one and away from the
// curve.
std::int32_t AM_View_MultiStage::findSegmentAt(const vec2& pointer)
{
    const MSEGEnvelope& e = edited();
    const std::int32_t n = MSEGModel::segmentCount(e);
    const float t = xToTime(pointer.x);
    if (t < e.points[0].time) return -1;
    std::int32_t i = -1;
    // The first segment ending after t is the one that contains it. Segments of zero length are
    // passed over, since their end is no later than their start.
    for (std::int32_t k = 0; k < n; ++k)
        if (t < e.points[k + 1].time)
        {
            i = k;
            break;
        }
    if (i < 0) return -1;
    const MSEGPoint& a = e.points[i];
    const MSEGPoint& b = e.points[i + 1];
    float c1x, c1y, c2x, c2y;
    MSEGModel::segmentControls(a.time, a.level, b.time, b.level, a.sCurve, a.bend, c1x, c1y, c2x, c2y);
    // Polynomial coefficients of the Bezier in time and level, which at() evaluates and then maps
    // to the screen.
    const float cx = 3 * (c1x - a.time), bx = 3 * (c2x - c1x) - cx, ax = (b.time - a.time) - cx - bx;
    const float cy = 3 * (c1y - a.level), by = 3 * (c2y - c1y) - cy, ay = (b.level - a.level) - cy - by;
    auto at = [&](float u)
    {
        const float x = ((ax * u + bx) * u + cx) * u + a.time;
        const float y = ((ay * u + by) * u + cy) * u + a.level;
        return vec2{timeToX(x), levelToY(y)};
    };
    auto hits = [&](float u)
    {
        // Tests the box around the piece of curve from u - 0.2 to u.
        const vec2 p0 = at(u - 0.2f), p1 = at(u);
        const float width = p1.x - p0.x;
        float top = std::min(p0.y, p1.y), height = std::fabs(p1.y - p0.y);
        // A nearly flat piece would give a box too thin to hit, so it grows by 2.5 pixels above
        // and below.
        if (height < 5)
        {
            top -= 2.5f;
            height += 5;
        }
        return width >= 0 && pointer.x >= p0.x && pointer.x <= p0.x + width && pointer.y >= top &&
               pointer.y <= top + height;
    };
    // The first five boxes cover the whole curve from end to end. The other four are shifted by
    // half a box and catch places where the curve bulges out of the first ones.
    for (float u : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.3f, 0.5f, 0.7f, 0.9f})
        if (hits(u)) return i;
    return -1;
}

// --- mouse ------------------------------------------------------------------------------

bool AM_View_MultiStage::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    // Tests targets in a fixed order: icons, loop markers, points, curve, background. Each return
    // of true has set dragMode for the drag to come; a return of false means that the press is
    // already dealt with.
    pressPoint = point;
    lastDrag = {0, 0};
    didMouse = false;
    MSEGEnvelope& e = edited();
    // Edits use the count and loop indices an engine or preset may have got wrong, clamped.
    MSEGModel::clampIndices(e);
    // The icon rectangles are those stored by the last draw. Picking another mode is sent at once,
    // because the mode is part of the envelope.
    if (point.y > bounds.y + bounds.height - 14)
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const AM_Rect& r = iconRects[i];
            if (point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height)
            {
                if (i == pointMode) return false;
                pointMode = i;
                storeEditSettings();
                return false;
            }
        }
    if (point.y < bounds.y + 10)
    {
        const float xs = timeToX(e.points[e.loopStart].time), xe = timeToX(e.points[e.loopEnd].time);
        if (std::fabs(xs - 3 - point.x) < 8)
        {
            // With both loop markers on one point, the side of the press decides: right of it
            // takes the end, otherwise the start. Without this the start, tested first, would take
            // presses just right of the point, where the loop could not be opened to the right.
            dragMode = e.loopStart == e.loopEnd && point.x > xs ? 7 : 6;
            invalidate();
            return true;
        }
        if (std::fabs(xe + 3 - point.x) < 8)
        {
            dragMode = 7;
            invalidate();
            return true;
        }
    }
    const std::int32_t k = findPointAt(point);
    if (k >= 0)
    {
        // Set before the menu opens, since the commands of the point menu act on selectedPoint.
        selectedPoint = k;
        if (modifiers & AM_Modifier::Secondary)
        {
            openPointMenu(point, k);
            return false;
        }
        if (modifiers & AM_Modifier::Alt)
        {
            // The index will name another point after the deletion, so the selection is dropped
            // first. Mode 5 then goes on deleting points that the pointer passes over.
            selectedPoint = -1;
            if (e.numSegments < 2) return false;
            MSEGModel::deletePoint(e, k);
            sendEnvelope();
            dragMode = 5;
            return true;
        }
        shiftAtPress = (modifiers & AM_Modifier::Shift) != 0;
        const bool paint = pointMode == 2;
        // Control swaps the two ways of dragging: modes 0 and 1 move the point and paint levels
        // with Control, while mode 2 paints and moves with Control.
        dragMode = ((modifiers & AM_Modifier::Control) != 0) != paint ? 4 : 1;
        invalidate();
        return true;
    }
    selectedPoint = -1;
    if (modifiers & AM_Modifier::Alt)
    {
        // insertPoint would ignore a full envelope; the check here also saves sending an unchanged
        // one.
        if (e.numSegments < MSEGModel::kMaxSegments)
        {
            MSEGModel::insertPoint(e, xToTime(point.x), yToLevel(point.y));
            sendEnvelope();
        }
        return false;
    }
    const std::int32_t s = findSegmentAt(point);
    selectedSegment = s;
    if (s < 0)
    {
        if (modifiers & AM_Modifier::Secondary)
        {
            openBackgroundMenu(point);
            return false;
        }
        dragMode = 2;
        curveS = curveB = 0.0f;
        return true;
    }
    dragMode = 3;
    MSEGPoint& p = e.points[s];
    // Drops the value that segmentControls ignores anyway, so the visible curve does not jump and
    // the drag starts from the shape on screen.
    if (std::fabs(p.sCurve) <= std::fabs(p.bend))
        p.sCurve = 0.0f;
    else
        p.bend = 0.0f;
    // Running copies that may go past the limits during the drag; the point gets clamped values.
    curveS = p.sCurve;
    curveB = p.bend;
    // With Control held at the press, the drag, or a click without one, acts on all segments
    // instead of one.
    controlAtCurve = (modifiers & AM_Modifier::Control) != 0;
    invalidate();
    return true;
}

AM_DragResult AM_View_MultiStage::playMouseDrag(const vec2& point)
{
    // Repeated reports of the same position are dropped, so an unmoving pointer causes no traffic.
    if (point.x != lastDrag.x || point.y != lastDrag.y)
    {
        dragTo(point, true);
        lastDrag = point;
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_MultiStage::dragTo(const vec2& point, bool send)
{
    MSEGEnvelope& e = edited();
    const std::int32_t n = MSEGModel::segmentCount(e);
    // Press position minus pointer: dx is positive to the left and dy positive upwards. Modes that
    // move pressPoint along turn these into the step since the last call.
    const float dx = pressPoint.x - point.x, dy = pressPoint.y - point.y;
    auto sendIf = [&]
    {
        if (send) sendEnvelope();
    };
    switch (dragMode)
    {
    case 1:
    {
        const std::int32_t k = selectedPoint;
        if (k < 0 || k > n) return;
        float time = xToTime(point.x + grab.x);
        float level = clampf(yToLevel(point.y + grab.y), 0.0f, 1.0f);
        // Point 0 is pinned to time 0; the others cannot be pulled before their left neighbour.
        if (k == 0)
            time = 0.0f;
        else
            time = std::max(time, e.points[k - 1].time);
        // The last point has no right neighbour, so it must be handled before points[k + 1] is
        // read. In mode 1 the neighbour is no limit, because it moves along.
        if (k == n)
            time = std::min(time, MSEGModel::kMaxTime);
        else if (time > e.points[k + 1].time && pointMode != 1)
            time = e.points[k + 1].time;
        float delta = time - e.points[k].time;
        if (delta == 0.0f && level == e.points[k].level) return;
        // Scrolls when the point is pulled over an edge: time 20 with 16 units shown moves the
        // left edge to 4.
        if (time > e.points[k].time && time - drawnSpan > drawnStart) drawnStart = time - drawnSpan;
        if (time < e.points[k].time && time < drawnStart) drawnStart = time;
        if (!shiftAtPress)
        {
            // The grid changes the time, so delta has to be worked out again; mode 1 shifts by
            // delta and not by time.
            if (unitSnap > 0)
            {
                time = std::min(MSEGModel::onGrid(time, unitSnap), MSEGModel::kMaxTime);
                if (k == 0) time = 0.0f;
                delta = time - e.points[k].time;
            }
            if (valueSnap > 0) level = std::min(MSEGModel::onGrid(level, valueSnap), 1.0f);
        }
        // Mode 1 moves this point and all later ones by the same amount, which keeps their spacing
        // until they reach kMaxTime and gather there.
        if (pointMode == 1)
            for (std::int32_t i = k; i <= n; ++i)
                e.points[i].time = std::min(e.points[i].time + delta, MSEGModel::kMaxTime);
        else
            e.points[k].time = time;
        e.points[k].level = level;
        sendIf();
        return;
    }
    case 2:
    {
        const AM_Rect plot = plotRect();
        if (plot.width <= 0) return;
        // Zooms in steps of a quarter unit per 4 pixels: 10 pixels up give 2.5, cut to 2, so 0.5
        // units more are shown. The next two lines hold the span between 1 and 128.
        float z = static_cast<float>(static_cast<std::int32_t>(dy * 0.25f)) * 0.25f;
        if (zoomSpan + z < 1) z = 1 - zoomSpan;
        if (zoomSpan + z > 128) z = 128 - zoomSpan;
        if (z != 0.0f)
        {
            zoomSpan += z;
            // Moves the start by the share of the change that lies left of the pointer, so the
            // time under the pointer stays in place.
            zoomStart += (plot.x - point.x) * z / plot.width;
            // Reset only after a step, so that movements too small for one add up.
            pressPoint.y = point.y;
        }
        zoomStart += zoomSpan * dx / plot.width;
        zoomStart = std::max(zoomStart, 0.0f);
        // The span is at most 128, so this cannot push the start below 0 again.
        if (zoomStart + zoomSpan > 128) zoomStart = 128 - zoomSpan;
        pressPoint.x = point.x;
        setVisibleRange(zoomSpan, zoomStart);
        if (send) invalidate();
        return;
    }
    case 3:
    {
        // The index may be -1 or past the end if the envelope changed during the drag.
        if (selectedSegment < 0 || selectedSegment >= n) return;
        if (dy != 0.0f)
        {
            // A fine drag from the last point; the curve keeps its overshoot past the limits,
            // so it turns back only where the pointer does.
            const AM_ValueDrag curveDrag{.fine = true};
            curveS += curveDrag.change(dx);
            curveB += curveDrag.change(dy);
            const float s = clampf(curveS, -1, 1), b = clampf(curveB, -1, 1);
            for (std::int32_t i = controlAtCurve ? 0 : selectedSegment;
                 i < (controlAtCurve ? n : selectedSegment + 1); ++i)
            {
                e.points[i].sCurve = s;
                e.points[i].bend = b;
            }
            sendIf();
            // Tells playMouseUp that the press was a drag; without it the release would straighten
            // the curve.
            didMouse = true;
        }
        pressPoint = point;
        return;
    }
    case 4:
    {
        std::int32_t k = -1;
        // The search does not stop at the first match, so of several points within 6 pixels the
        // last one is painted. Only its level changes.
        for (std::int32_t i = 0; i <= n; ++i)
            if (std::fabs(timeToX(e.points[i].time) - point.x) <= 6) k = i;
        if (k < 0) return;
        const float level = clampf(yToLevel(point.y), 0.0f, 1.0f);
        if (level != e.points[k].level)
        {
            e.points[k].level = level;
            sendIf();
        }
        return;
    }
    case 5:
    {
        const std::int32_t k = findPointAt(point);
        if (k >= 0 && e.numSegments >= 2)
        {
            const std::int32_t before = e.numSegments;
            // deletePoint refuses point 0, so the count shows whether there is anything to send.
            MSEGModel::deletePoint(e, k);
            if (e.numSegments != before) sendIf();
        }
        return;
    }
    case 6:
    case 7:
    {
        MSEGModel::clampIndices(e);
        const float t = xToTime(point.x);
        std::int32_t found = -1;
        // The loop start steps from point to point and cannot pass the end. Moving right takes the
        // last point left of the pointer, moving left the first point right of it. With points on
        // whole units and a loop from 4 to 12, going right to 6.5 gives 6 and going left to 2.5
        // gives 3.
        if (dragMode == 6)
        {
            if (dx <= 0)
            {
                for (std::int32_t i = e.loopEnd; i >= e.loopStart + 1 && found < 0; --i)
                    if (e.points[i].time < t) found = i;
            }
            else
                for (std::int32_t i = 0; i <= e.loopStart - 1 && found < 0; ++i)
                    if (e.points[i].time > t) found = i;
            if (found >= 0 && found != e.loopStart)
            {
                e.loopStart = found;
                sendIf();
            }
        }
        else
        {
            // The same for the loop end, which may move between the loop start and the last point.
            if (dx <= 0)
            {
                for (std::int32_t i = e.numSegments; i >= e.loopEnd + 1 && found < 0; --i)
                    if (e.points[i].time < t) found = i;
            }
            else
                for (std::int32_t i = e.loopStart; i <= e.loopEnd - 1 && found < 0; ++i)
                    if (e.points[i].time > t) found = i;
            if (found >= 0 && found != e.loopEnd)
            {
                e.loopEnd = found;
                sendIf();
            }
        }
        // Makes dx the latest step, so the direction is right even when the pointer turns round in
        // mid-drag.
        pressPoint = point;
        return;
    }
    default:
        return;
    }
}

void AM_View_MultiStage::playMouseUp(const vec2&)
{
    selectedPoint = -1;
    AM_STD::logPrintf("void AM_View_MultiStage::mouseUp ( AM_Point *inPoint )");
    AM_STD::logPrintf("mode %d", dragMode);
    AM_STD::logPrintf("didMouse %d", didMouse ? 1 : 0);
    MSEGEnvelope& e = edited();
    const std::int32_t n = MSEGModel::segmentCount(e);
    // A click on a curve without a drag makes the segment straight, or all of them if Control was
    // held. It needs dragMode and selectedSegment, so both are reset after it.
    if (dragMode == 3 && !didMouse && selectedSegment >= 0 && selectedSegment < n)
        for (std::int32_t i = controlAtCurve ? 0 : selectedSegment;
             i < (controlAtCurve ? n : selectedSegment + 1); ++i)
            e.points[i].sCurve = e.points[i].bend = 0.0f;
    if (dragMode == 3) selectedSegment = -1;
    // Sent for each drag mode, so changes made at the press or just above, which nothing has sent
    // yet, go out too.
    sendEnvelope();
    dragMode = 0;
}

void AM_View_MultiStage::playDoubleClick(const vec2&, std::uint32_t)
{
    const MSEGEnvelope& e = edited();
    const float t = e.points[MSEGModel::segmentCount(e)].time;
    // Rounds the length up so the last point fits: 10.3 first gives 10 and is raised to 11. At
    // least 4 units are shown.
    std::int32_t span = static_cast<std::int32_t>(t + 0.5f);
    if (static_cast<float>(span) < t) ++span;
    zoomSpan = static_cast<float>(std::max(span, 4));
    zoomStart = 0.0f;
    setVisibleRange(zoomSpan, zoomStart);
    invalidate();
}

void AM_View_MultiStage::timerTick()
{
    if (!isVisible(true) || pointerMode == 0 || !portBound(phasePort(selectedEnvelope))) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const float v = vi->getParameterValue(getPort(phasePort(selectedEnvelope))->parameter, false);
    // Repaints only when the phase has moved far enough, by 0.1 in coarse and 0.02 in fine mode,
    // so a running phase does not redraw the control on every tick.
    if (std::fabs(v - lastPhase) > (pointerMode == 1 ? 0.1f : 0.02f))
    {
        lastPhase = v;
        invalidate();
    }
}

// --- menus ------------------------------------------------------------------------------

void AM_View_MultiStage::openBackgroundMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    using AM_PopupEntries::checkFlags;
    using AM_PopupEntries::command;
    const MSEGEnvelope& e = edited();
    vm.beginPopupMenu(this, point, 0);
    vm.addPopupItem(0, command(kCommandKind, kCmdCopy), "Copy", nullptr, 0, nullptr);
    if (clipboardFilled) vm.addPopupItem(0, command(kCommandKind, kCmdPaste), "Paste", nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, command(kCommandKind, kCmdHalf), "Half Size", nullptr, 0, nullptr);
    if (e.points[MSEGModel::segmentCount(e)].time <= 64)
        vm.addPopupItem(0, command(kCommandKind, kCmdDouble), "Double Size", nullptr, 0, nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdUpsideDown), "Upside Down", nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    const char* unitTexts[] = {"Unit snap off", "Unit snap 3", "Unit snap 4", "Unit snap 6", "Unit snap 8"};
    // Entries hold a pointer to their value, so the values live in static arrays that outlast the
    // menu. The const_cast fits the call; executeMenuCommand only reads them.
    for (std::size_t i = 0; i < std::size(kUnitSnaps); ++i)
        vm.addPopupItem(0, command(kCommandKind, kCmdUnitSnap), unitTexts[i],
                        const_cast<float*>(&kUnitSnaps[i]), checkFlags(kUnitSnaps[i] == unitSnap), nullptr);
    AM_PopupEntries::addSeparator(vm);
    const char* valueTexts[] = {"Value snap off", "Value snap 12", "Value snap 24",
                                "Value snap 36",  "Value snap 48", "Value snap 15"};
    for (std::size_t i = 0; i < std::size(kValueSnaps); ++i)
        vm.addPopupItem(0, command(kCommandKind, kCmdValueSnap), valueTexts[i],
                        const_cast<float*>(&kValueSnaps[i]), checkFlags(kValueSnaps[i] == valueSnap),
                        nullptr);
    AM_PopupEntries::addSeparator(vm);
    // With both snaps off quantise would change nothing, so it is not offered.
    if (unitSnap != 0 || valueSnap != 0)
        vm.addPopupItem(0, command(kCommandKind, kCmdQuantise), "Quantise to Snap", nullptr, 0, nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdUnitSpacing), "Unit Spacing", nullptr, 0, nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdEvenSpacing), "Even Spacing", nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    const char* pointerTexts[] = {"Pointer off", "Pointer coarse", "Pointer fine"};
    for (std::size_t i = 0; i < std::size(kPointerModes); ++i)
        vm.addPopupItem(0, command(kCommandKind, kCmdPointer), pointerTexts[i],
                        const_cast<float*>(&kPointerModes[i]),
                        checkFlags(static_cast<std::int32_t>(kPointerModes[i]) == pointerMode), nullptr);
    AM_PopupEntries::addSeparator(vm);
    addMidiLearnItems(0);
    vm.runMenu(0);
}

void AM_View_MultiStage::openPointMenu(const vec2& point, std::int32_t k)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    using AM_PopupEntries::command;
    const MSEGEnvelope& e = edited();
    vm.beginPopupMenu(this, point, 0);
    // Point 0 holds the envelope's start, so it is never offered for removal.
    if (e.numSegments > 1 && k > 0)
        vm.addPopupItem(0, command(kCommandKind, kCmdRemovePoint), "remove point", nullptr, 0, nullptr);
    // Loop start is offered before the current end and loop end after the current start, so a
    // choice from this menu keeps the two in order.
    if (k < e.loopEnd)
        vm.addPopupItem(0, command(kCommandKind, kCmdLoopStart), "loop start", nullptr, 0, nullptr);
    if (e.loopStart < k)
        vm.addPopupItem(0, command(kCommandKind, kCmdLoopEnd), "loop end", nullptr, 0, nullptr);
    vm.runMenu(0);
}

bool AM_View_MultiStage::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                            const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // Entries of another kind belong to the base class.
    if (kind != 0 || AM_PopupEntries::kindOf(entry.id) != kCommandKind)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    const float value = entry.value ? *static_cast<const float*>(entry.value) : 0.0f;
    const std::int32_t port = envelopePort(selectedEnvelope);
    // The undo object is made before runCommand changes the record and committed after it, so the
    // order of these steps matters.
    const bool undoable = viewMan && getParamInfo(port);
    if (undoable)
        viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter",
                                                              static_cast<std::uint32_t>(port), this));
    runCommand(AM_PopupEntries::itemOf(entry.id), value);
    if (undoable) viewMan->commitUndo();
    return true;
}

void AM_View_MultiStage::runCommand(std::int32_t cmd, float value)
{
    MSEGEnvelope& e = edited();
    MSEGModel::clampIndices(e);
    // Cases that break have changed the record and share the sendEnvelope at the end. Those that
    // return changed nothing in it or have sent it already.
    switch (cmd)
    {
    case kCmdCopy:
        clipboard = e;
        clipboardFilled = true;
        return;
    case kCmdPaste:
        if (!clipboardFilled) return;
        // The clipboard was filled from a record with clamped indices, so the pasted one needs no
        // second check.
        e = clipboard;
        break;
    case kCmdHalf:
        MSEGModel::scaleTimes(e, 0.5f);
        break;
    case kCmdDouble:
        MSEGModel::scaleTimes(e, 2.0f);
        break;
    case kCmdUpsideDown:
        MSEGModel::upsideDown(e);
        break;
    case kCmdUnitSnap:
        unitSnap = value;
        storeEditSettings();
        return;
    case kCmdValueSnap:
        valueSnap = value;
        storeEditSettings();
        return;
    case kCmdQuantise:
        MSEGModel::quantise(e, unitSnap, valueSnap);
        break;
    case kCmdUnitSpacing:
        MSEGModel::unitSpacing(e);
        break;
    case kCmdEvenSpacing:
        if (e.numSegments < 2) return;
        MSEGModel::evenSpacing(e);
        break;
    case kCmdPointer:
        // The pointer mode belongs to the control and not to the envelope, so it is repainted but
        // not sent.
        pointerMode = static_cast<std::int32_t>(value);
        invalidate();
        return;
    case kCmdRemovePoint:
        MSEGModel::deletePoint(e, selectedPoint);
        selectedPoint = -1;
        break;
    case kCmdLoopStart:
        if (selectedPoint >= 0 && selectedPoint <= e.numSegments) e.loopStart = selectedPoint;
        selectedPoint = -1;
        break;
    case kCmdLoopEnd:
        if (selectedPoint >= 0 && selectedPoint <= e.numSegments) e.loopEnd = selectedPoint;
        selectedPoint = -1;
        break;
    default:
        return;
    }
    sendEnvelope();
}

// --- drawing ----------------------------------------------------------------------------

void AM_View_MultiStage::strokeEnvelope(AM_Context& context, const MSEGEnvelope& e, std::int32_t segments,
                                        bool selected)
{
    // Reads up to points[segments], so the caller must keep segments at 32 or below.
    for (std::int32_t i = 0; i < segments; ++i)
    {
        const MSEGPoint& a = e.points[i];
        const MSEGPoint& b = e.points[i + 1];
        const float x0 = timeToX(a.time), y0 = levelToY(a.level), x3 = timeToX(b.time),
                    y3 = levelToY(b.level);
        float c1x, c1y, c2x, c2y;
        // On screen y grows downwards, so the construction runs on the flipped levels.
        MSEGModel::segmentControls(x0, y0, x3, y3, a.sCurve, a.bend, c1x, c1y, c2x, c2y);
        std::vector<BezierSegment> curve{BezierSegment({x0, y0}, {c1x, c1y}, {c2x, c2y}, {x3, y3})};
        // selectedSegment refers to the selected envelope; without the flag the same segment would
        // light up in the shaded ones too.
        const bool grabbed = selected && i == selectedSegment;
        if (grabbed)
            if (AM_Colour* c = getColour(kSelectDot)) context.setColour(c);
        context.strokeCurve(curve, lineWidth, false);
        if (grabbed)
        {
            // Puts back the colour that draw set before the call, or the remaining segments would
            // keep the highlight.
            AM_Colour* line = envActive[selectedEnvelope] == 0 && getColour(kOffLine) ? getColour(kOffLine)
                                                                                      : getColour(kLine);
            if (line) context.setColour(line);
        }
    }
}

void AM_View_MultiStage::draw(AM_Context& context)
{
    context.pushClip();
    context.intersectClip(bounds);
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const AM_Rect plot = plotRect();
    const float plotBottom = plot.y + plot.height, plotRight = plot.x + plot.width;
    const float right = bounds.x + bounds.width, bottom = bounds.y + bounds.height;
    auto iconRect = [&](std::int32_t i, AM_Graphic* g)
    {
        const float w = g->getWidth(), h = g->getHeight();
        return AM_Rect{bounds.x + 10 + static_cast<float>(i) * w, bottom - h - 3, w, h};
    };
    for (std::int32_t i = 0; i < 3; ++i)
        if (i != pointMode)
            if (AM_Graphic* g = getGraphic(1 + i))
            {
                iconRects[i] = iconRect(i, g);
                g->paint(context, iconRects[i], 1.0f, 0.0f, alphaIconOff / 100.0f, nullptr, nullptr);
            }
    const MSEGEnvelope& sel = env[selectedEnvelope];
    // What is drawn takes the record as it came; only the indices into the points are kept
    // inside the array.
    const std::int32_t drawnCount = sel.numSegments > 32 ? 4 : std::max(sel.numSegments, 0);
    // These limits protect the array but not the count, so a loop index may still lie past the
    // last drawn point.
    const std::int32_t loopS = std::clamp(sel.loopStart, 0, 32), loopE = std::clamp(sel.loopEnd, 0, 32);
    if (AM_Colour* back = getColour(kBackground))
    {
        if (AM_Colour* region = getColour(kLoopRegion))
        {
            if ((dragMode == 6 || dragMode == 7) && getColour(kSelectLoop)) region = getColour(kSelectLoop);
            const float top = bounds.y;
            // An empty loop has no width to fill, so a small triangle marks its place instead.
            if (sel.loopStart == sel.loopEnd)
            {
                context.setColour(back);
                context.fillRect({bounds.x, top, bounds.width, 12});
                const float x = timeToX(sel.points[loopS].time);
                if (bounds.x - 8 < x && x < right + 8)
                {
                    const vec2 tri[] = {{x - 8, top + 2}, {x, top + 11}, {x + 8, top + 2}};
                    context.setColour(region);
                    context.fillPoints(tri, 3, nullptr);
                }
            }
            else
            {
                const float xs = timeToX(sel.points[loopS].time), xe = timeToX(sel.points[loopE].time);
                context.setColour(back);
                if (xs > bounds.x) context.fillRect({bounds.x, top, std::min(xs, right) - bounds.x, 12});
                // r is where the background resumes after the loop. With edges at 0 and 200 and a
                // loop from 50 to 120, the strip is filled from 0 to 50, 50 to 120 and 120 to 200.
                // A loop off to the left leaves the whole strip to the last part.
                float r = xe;
                if (xs < right && xe > bounds.x)
                {
                    const float l = std::max(bounds.x, xs);
                    r = std::min(right, xe);
                    context.setColour(region);
                    // At least 2 pixels wide, so that a short loop stays visible when zoomed out.
                    context.fillRect({l, top, std::max(r - l, 2.0f), 12});
                }
                context.setColour(back);
                if (r < right)
                {
                    const float l = std::max(bounds.x, r);
                    context.fillRect({l, top, right - l, 12});
                }
            }
        }
        else
        {
            context.setColour(back);
            context.fillRect(bounds);
        }
        if (AM_Colour* grid = getColour(kGrid))
        {
            context.setColour(grid);
            context.drawLine({bounds.x + 1.5f, bounds.y + 11.5f}, {right - 0.5f, bounds.y + 11.5f}, 0.5f);
        }
        context.setColour(back);
        context.fillRect({bounds.x, bounds.y + 12, bounds.width, bounds.height - 12});
        if (AM_Colour* grid = getColour(kGrid))
        {
            context.setColour(grid);
            context.drawLine({bounds.x + 1.5f, bottom - 15.5f}, {right - 0.5f, bottom - 15.5f}, 0.5f);
        }
    }
    if (pointerMode != 0 && lastPhase >= 0)
        if (AM_Colour* c = getColour(kPhaseLine))
        {
            // Centres the line on a pixel, so a line one pixel wide stays sharp.
            const float x = static_cast<float>(static_cast<std::int32_t>(timeToX(lastPhase))) + 0.5f;
            context.setColour(c);
            context.drawLine({x, plot.y + 1.5f}, {x, plotBottom - 3}, 1.0f);
        }
    if (AM_Colour* c = getColour(kBorder))
    {
        context.setColour(c);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(1 + pointMode))
    {
        iconRects[pointMode] = iconRect(pointMode, g);
        g->paint(context, iconRects[pointMode], 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    }
    // The fill needs an area, so an envelope without length is skipped.
    if (AM_Colour* fill = getColour(kFill);
        fill && drawnCount > 0 && sel.points[0].time < sel.points[drawnCount].time)
    {
        std::vector<BezierSegment> path;
        for (std::int32_t i = 0; i < drawnCount; ++i)
        {
            const MSEGPoint& a = sel.points[i];
            const MSEGPoint& b = sel.points[i + 1];
            const float x0 = timeToX(a.time), y0 = levelToY(a.level), x3 = timeToX(b.time),
                        y3 = levelToY(b.level);
            float c1x, c1y, c2x, c2y;
            MSEGModel::segmentControls(x0, y0, x3, y3, a.sCurve, a.bend, c1x, c1y, c2x, c2y);
            path.emplace_back(BezierSegment::Point{x0, y0}, BezierSegment::Point{c1x, c1y},
                              BezierSegment::Point{c2x, c2y}, BezierSegment::Point{x3, y3});
        }
        // Expresses a straight line as a Bezier with its control points at the thirds, since the
        // path takes curves only.
        auto straight = [&](float ax, float ay, float bx, float by)
        {
            path.emplace_back(BezierSegment::Point{ax, ay},
                              BezierSegment::Point{ax + (bx - ax) / 3, ay + (by - ay) / 3},
                              BezierSegment::Point{ax + 2 * (bx - ax) / 3, ay + 2 * (by - ay) / 3},
                              BezierSegment::Point{bx, by});
        };
        const float xl = timeToX(sel.points[drawnCount].time), yl = levelToY(sel.points[drawnCount].level);
        const float xf = timeToX(sel.points[0].time), yf = levelToY(sel.points[0].level);
        // Closes the outline down to the bottom, back to the left and up to the first point. A
        // side is left out where the curve already ends on the bottom edge.
        if (yl != plotBottom) straight(xl, yl, xl, plotBottom);
        straight(xl, plotBottom, xf, plotBottom);
        if (yf != plotBottom) straight(xf, plotBottom, xf, yf);
        context.setColour(fill);
        context.fillCurve(path);
    }
    // The time grid: every unit a line, every m-th one labelled and reaching into the header.
    {
        const auto t0 = static_cast<std::int32_t>(drawnStart);
        const auto t1 = static_cast<std::int32_t>(drawnStart + drawnSpan);
        // Doubles the label distance until at most 24 intervals are left: 100 units go through 50
        // and 25 to 12, so every 8th line gets a label.
        std::int32_t m = 1, n = t1 - t0;
        while (n > 24)
        {
            n /= 2;
            m *= 2;
        }
        // The context's default font: these controls choose none.
        context.setFont(nullptr);
        context.setFontSize(9);
        for (std::int32_t t = t0; t <= t1; ++t)
        {
            const float x = timeToX(static_cast<float>(t)) + 0.5f;
            const bool major = t % m == 0;
            if (AM_Colour* grid = getColour(kGrid))
            {
                context.setColour(grid);
                context.drawLine({x, plotBottom + 0.5f}, {x, major ? plot.y - 11.5f : plot.y + 0.5f}, 0.5f);
            }
            if (major && x <= plotRight - 16)
                if (AM_Colour* text = getColour(kText))
                {
                    char label[16];
                    // Labels count from 1, so time 0 reads "1".
                    std::snprintf(label, sizeof label, "%d", t + 1);
                    context.setColour(text);
                    context.drawText(label, {x + 3.5f, plot.y - 12, 32, 12}, 0, 1);
                }
        }
    }
    if (AM_Colour* shade = getColour(kShadeEnv))
        for (std::int32_t i = 0; i < kEnvelopes; ++i)
        {
            if (i == selectedEnvelope || !portBound(envelopePort(i)) || envActive[i] == 0) continue;
            // A count this large would run past the points, so the envelope is logged and skipped.
            if (env[i].numSegments > 32)
            {
                AM_STD::logPrintf("env[ %d ].numSegments %d", i, env[i].numSegments);
                continue;
            }
            context.setColour(shade);
            strokeEnvelope(context, env[i], std::max(env[i].numSegments, 0), false);
        }
    if (sel.numSegments > 32)
        AM_STD::logPrintf("oh - env[ %d ].numSegments %d", selectedEnvelope, sel.numSegments);
    {
        AM_Colour* line =
            envActive[selectedEnvelope] == 0 && getColour(kOffLine) ? getColour(kOffLine) : getColour(kLine);
        if (line) context.setColour(line);
        strokeEnvelope(context, sel, drawnCount, true);
    }
    // Drawn after the curves so the dots lie on top. There is one more point than there are
    // segments.
    for (std::int32_t i = 0; i <= drawnCount; ++i)
    {
        const float x = timeToX(sel.points[i].time), y = levelToY(sel.points[i].level);
        const float h = dotSize / 2;
        if (x + h < plot.x || x - h > plotRight || y + h < plot.y || y - h > plotBottom) continue;
        AM_Colour* c = getColour(kDot);
        // The selected point takes precedence over a loop point, and a colour that is not set
        // falls back to the plain dot colour.
        if (i == selectedPoint && getColour(kSelectDot))
            c = getColour(kSelectDot);
        else if ((i == loopS || i == loopE) && i != selectedPoint && getColour(kLoopPoint))
            c = getColour(kLoopPoint);
        if (c) context.setColour(c);
        if (dotShape == 1)
            context.fillCircle({x, y}, h);
        else
            context.fillRect({x - h, y - h, dotSize, dotSize});
    }
    // Matches the pushClip at the top; an early return between the two would leave the clip on the
    // context.
    context.popClip();
}
