/*
 * Evaluates, draws and edits a set of sixteen waves, held either as tension-bent curve points or
 * as tables of 128 samples, with the mode port choosing which. The WaveModel functions are pure
 * calculation on the two data blocks; the control keeps its own copy of each block, changes it by
 * mouse, menu or strip operation, and then sends the whole block. Incoming parameter values
 * replace those copies and mark the order strip's waves stale. A press sets up the drag state that
 * each drag step uses and the release clears. All waves share one point count, so adding or
 * removing a point touches every wave.
 */
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kCurveKinds[] = {0x204};
const std::int32_t kTableKinds[] = {0x404};
const std::int32_t kSelectKinds[] = {kParamKind_Float};
const std::int32_t kModeKinds[] = {kParamKind_Int};
const AM_ViewPortDefinition kWavePorts[] = {{0, "Curve", 1, kCurveKinds},
                                            {1, "Wavetables", 1, kTableKinds},
                                            {2, "Select", 1, kSelectKinds},
                                            {3, "Mode", 1, kModeKinds}};
const AM_Name32 kWaveColours[] = {AM_Name32("Background"), AM_Name32("Border"),    AM_Name32("Dot"),
                                  AM_Name32("Line"),       AM_Name32("Text"),      AM_Name32("SelectDot"),
                                  AM_Name32("MorphCurve"), AM_Name32("Curve Fill")};
const AM_Name32 kWaveGraphics[] = {AM_Name32("Background")};
const AM_Name32 kWaveDotShapes[] = {AM_Name32("square"), AM_Name32("circle"), AM_Name32()};
// Slot numbers passed to getColour; they follow the order of kWaveColours, so a new colour needs
// the same place in both lists and a higher count in the constructor.
enum WaveColour : std::int32_t
{
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kSelectDot,
    kMorphCurve,
    kCurveFill
};
// Item numbers that the two menus pack together with kCommandKind and that executeMenuCommand
// unpacks for runCommand, so each must stay distinct.
enum : std::int32_t
{
    kCmdCopy = 32,
    kCmdPaste = 33,
    kCmdInsert = 35,
    kCmdRemove = 36,
    kCmdSmooth = 40,
    kCmdLinear = 41,
    kCmdPeaks = 42,
    kCmdDistribute = 45,
    kCmdLineUp = 46,
    kCmdBlur = 50,
    kCmdSharpen = 51,
    kCmdMaximize = 52,
};
constexpr std::int32_t kWaves = 16;

float clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}
} // namespace

// --- the curve --------------------------------------------------------------------------

std::int32_t WaveModel::pointCount(const WavePointsBlock& b)
{
    // The stored count may come from outside, so nothing uses it unclamped. At most 32 keeps loops
    // inside the rows, and at least 4 lets segmentValue read the neighbours of any segment.
    return std::clamp(b.pointCount, 4, 32);
}

// Blends wave w towards wave other by f, column by column: x values 0.2 and 0.6 with f = 0.25 give
// 0.3. Passing the same wave twice with f = 0 yields that wave unchanged. Unused columns are
// blended too, but s.n keeps readers away from them.
WaveModel::Shape WaveModel::shapeOf(const WavePointsBlock& b, std::int32_t w, std::int32_t other, float f)
{
    Shape s{};
    s.n = pointCount(b);
    for (std::int32_t i = 0; i < 32; ++i)
    {
        auto mix = [&](const float(&a)[16][32]) { return a[w][i] + (a[other][i] - a[w][i]) * f; };
        s.x[i] = mix(b.pointX);
        s.y[i] = mix(b.pointY);
        s.in[i] = mix(b.inTension);
        s.out[i] = mix(b.outTension);
    }
    return s;
}

float WaveModel::successorX(const Shape& s, std::int32_t k)
{
    // The last point has no stored successor; its segment runs to the end of the wave at x = 1.
    return k < s.n - 1 ? s.x[k + 1] : 1.0f;
}

// A cubic from p1 at t = 0 to p2 at t = 1 with end slopes m1 and m2. The tensions add a share of
// the bend at each end to the chord p2 - p1. With both tensions 0 the slopes equal the chord, the
// square and cubic terms cancel and the segment is a straight line.
float WaveModel::segmentValue(const Shape& s, std::int32_t k, float t, std::int32_t mode, float endValue)
{
    const std::int32_t n = s.n;
    const bool periodic = mode != kEnvelope;
    // Where the last segment ends: a periodic wave returns to point 0, while an envelope runs to
    // the level its caller gives.
    const float closing = periodic ? s.y[0] : endValue;
    const bool lastSegment = k >= n - 1;
    const float p1 = s.y[k];
    const float p2 = lastSegment ? closing : s.y[k + 1];
    const float p0 = k > 0 ? s.y[k - 1] : (periodic ? s.y[n - 1] : p1);
    // The neighbour after p2. A periodic wave wraps round, so after the closing value comes point
    // 1; an envelope stays flat at endValue. One segment earlier, the neighbour is the closing
    // value itself.
    float p3;
    if (lastSegment)
        p3 = periodic ? s.y[1] : endValue;
    else if (k + 1 == n - 1)
        p3 = closing;
    else
        p3 = s.y[k + 2];
    // The last segment closes on point 0, so point 0's in tension shapes that end.
    const float inNext = lastSegment ? s.in[0] : s.in[k + 1];
    const float m1 = (p2 - p1) - 1.5f * s.out[k] * (p0 - 2 * p1 + p2);
    const float m2 = (p2 - p1) + 1.5f * inNext * (p3 - 2 * p2 + p1);
    return p1 + m1 * t + (3 * (p2 - p1) - 2 * m1 - m2) * t * t + (2 * (p1 - p2) + m1 + m2) * t * t * t;
}

// Takes the first segment whose end lies beyond x, which needs ascending x values; when none does,
// the last segment applies.
float WaveModel::evaluateAt(const Shape& s, float x, std::int32_t mode)
{
    std::int32_t k = s.n - 1;
    for (std::int32_t i = 0; i < s.n - 1; ++i)
        if (x < s.x[i + 1])
        {
            k = i;
            break;
        }
    const float x0 = s.x[k], x1 = successorX(s, k);
    // A segment of no width, such as the last one when its point sits at x = 1, would divide by
    // zero; its middle is taken instead.
    const float t = x1 != x0 ? (x - x0) / (x1 - x0) : 0.5f;
    return segmentValue(s, k, t, mode, 0.0f);
}

// Fills 256 samples with positive values upwards. Curve points store y growing downwards, as
// dotPosition shows, so curve values are negated here, while table samples already point up and
// are only stretched by repetition: outputs 0 to 2 take sample 0 and output 3 takes sample 1.
void WaveModel::render(const WavePointsBlock& b, const WaveTableBlock& t, std::int32_t w, std::int32_t mode,
                       float* out)
{
    if (mode == kTable)
    {
        for (std::int32_t i = 0; i < 256; ++i)
            out[i] = t.waveTable[w][i * 127 / 256];
        return;
    }
    const Shape s = shapeOf(b, w, w, 0.0f);
    std::fill(out, out + 256, 0.0f);
    for (std::int32_t k = 0; k < s.n; ++k)
    {
        // Each range starts where the one before ended, the first at 0 and the last ending at 256,
        // so no sample is left out. The default x values 0, 0.1, 0.5 and 0.9 give the bounds 0,
        // 25, 128, 230 and 256.
        const std::int32_t from = k == 0 ? 0 : std::clamp(static_cast<std::int32_t>(s.x[k] * 256), 0, 256);
        const std::int32_t to =
            k == s.n - 1 ? 256 : std::clamp(static_cast<std::int32_t>(successorX(s, k) * 256), 0, 256);
        const std::int32_t m = to - from;
        // A range without width makes m zero or less, so the loop does not run and the division by
        // m is never reached with zero.
        for (std::int32_t i = 0; i < m; ++i)
            out[from + i] = -segmentValue(s, k, static_cast<float>(i) / static_cast<float>(m), mode, 1.0f);
    }
}

// Reduces 256 samples in place to n peaks, each the sample of largest magnitude in its bucket with
// its sign kept: 0.2, -0.7, 0.3, 0.1 becomes -0.7. An n outside 1 to 256 leaves the samples as
// they are.
void WaveModel::summarise(float* samples, std::int32_t n)
{
    if (n <= 0 || n > 256) return;
    float bound = 0.0f;
    std::int32_t start = 0;
    for (std::int32_t k = 0; k < n; ++k)
    {
        // The bound is summed as a fraction so that uneven bucket sizes spread out: n = 100 adds
        // 2.56 each time and the buckets end at 2, 5, 7, 10 and so on.
        bound += 256.0f / static_cast<float>(n);
        const std::int32_t end = std::min(static_cast<std::int32_t>(bound), 256);
        float best = 0.0f;
        for (std::int32_t i = start; i < end; ++i)
            if (std::fabs(samples[i]) > std::fabs(best)) best = samples[i];
        // Bucket k starts at or after k, so writing it never overwrites a sample still to read.
        samples[k] = best;
        start = end;
    }
}

// Runs a three-sample filter twice round the table, joining its end to its start, then scales the
// result back to the former peak. With 0.25 and 0.5, a lone 1 becomes 1/16, 4/16, 6/16, 4/16,
// 1/16, and the scaling brings its middle back to 1.
void WaveModel::filterTable(float* table, float side, float centre)
{
    float before = 0.0f;
    for (std::int32_t j = 0; j < 128; ++j)
        before = std::max(before, std::fabs(table[j]));
    // Each pass reads one array and writes the other. Filtering in place would feed an already
    // changed left neighbour into the next sample.
    float scratch[128];
    for (std::int32_t j = 0; j < 128; ++j)
        scratch[j] = side * table[(j + 127) % 128] + centre * table[j] + side * table[(j + 1) % 128];
    for (std::int32_t j = 0; j < 128; ++j)
        table[j] = side * scratch[(j + 127) % 128] + centre * scratch[j] + side * scratch[(j + 1) % 128];
    float after = 0.0f;
    for (std::int32_t j = 0; j < 128; ++j)
        after = std::max(after, std::fabs(table[j]));
    // A table that is silent after filtering has no peak to scale by and stays at zero.
    if (after > 0)
        for (std::int32_t j = 0; j < 128; ++j)
            table[j] *= before / after;
}

// Shifts and stretches the table so that its lowest value becomes -1 and its highest 1. Both
// bounds start at 0, so the zero line counts as part of the range: a table from 0.2 to 0.6 is
// treated as 0 to 0.6, which sends 0.6 to 1 and 0.2 to about -0.33. An all-zero table has no range
// and is left alone.
void WaveModel::maximiseTable(float* table)
{
    float lo = 0.0f, hi = 0.0f;
    for (std::int32_t j = 0; j < 128; ++j)
    {
        lo = std::min(lo, table[j]);
        hi = std::max(hi, table[j]);
    }
    if (hi - lo <= 0) return;
    for (std::int32_t j = 0; j < 128; ++j)
        table[j] = (table[j] - (lo + hi) / 2) * 2 / (hi - lo);
}

// --- the control ------------------------------------------------------------------------

WavePointsBlock AM_View_Multipoint::clipboardPoints{};
// The clipboard is shared by all editors and holds both blocks, so a copy made in one mode can be
// pasted in the other.
WaveTableBlock AM_View_Multipoint::clipboardTables{};
bool AM_View_Multipoint::clipboardFilled = false;
// One render target for all editors; each renderWave call overwrites what the last one left there.
float AM_View_Multipoint::renderBuffer[256] = {};

AM_View_Multipoint::AM_View_Multipoint(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    // Zeroing comes first because the loop below sets just four points a wave; the tensions, the
    // unused columns and the tables rely on starting at 0.
    std::memset(&points, 0, sizeof points);
    std::memset(&tables, 0, sizeof tables);
    // With zero tensions these give a wave of straight lines that closes from -0.5 back to 0 at x
    // = 1.
    const float xs[] = {0, 0.1f, 0.5f, 0.9f}, ys[] = {0, 0.5f, 0, -0.5f};
    for (std::int32_t w = 0; w < kWaves; ++w)
        for (std::int32_t i = 0; i < 4; ++i)
        {
            points.pointX[w][i] = xs[i];
            points.pointY[w][i] = ys[i];
        }
    points.pointCount = 4;
    // The literal counts 4, 8 and 1 are the lengths of the port, colour and graphic arrays and
    // must change with them.
    declareResources(0, 4, kWavePorts, 0, nullptr, 8, kWaveColours, 1, kWaveGraphics, false);
}

AM_View_Multipoint::~AM_View_Multipoint()
{
    // The strip must never call an editor that is gone.
    if (order) order->detachEditor(this);
}

std::int32_t AM_View_Multipoint::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    records[0] = makePropertyRecord(P::kFloat, "line width", &lineWidth, 1, 10, 1, 0.1f);
    records[1] = makePropertyRecord(P::kFloat, "dot size", &dotSize, 3, 10, 5, 0.1f);
    records[2] = makePropertyRecord(P::kInteger, "dot shape", &dotShape, 0, 1, 0, 1);
    records[2].nameList = kWaveDotShapes;
    return 3;
}

void AM_View_Multipoint::markStale(std::int32_t wave)
{
    // An editor without a strip is a normal state, so every call to the strip is behind this test.
    if (order) order->markStale(wave);
}

void AM_View_Multipoint::markAllStale()
{
    for (std::int32_t w = 0; w < kWaves; ++w)
        markStale(w);
}

std::int32_t AM_View_Multipoint::setParameterValue(std::int32_t port, const void* value)
{
    if (port == kPortMode)
    {
        if (!value) return 0;
        // The value arrives as a float, and the added 0.1 lets one slightly under a whole number
        // still count as that number: 0.95 becomes 1. Codes 2 and 3 both mean tables, and anything
        // unknown falls back to mode 0.
        const auto code = static_cast<std::int32_t>(*static_cast<const float*>(value) + 0.1f);
        const std::int32_t m = code == 1                ? WaveModel::kEnvelope
                               : code == 2 || code == 3 ? WaveModel::kTable
                                                        : 0;
        // The same data renders differently in each mode, so a real change makes all sixteen
        // pictures stale.
        if (m != mode)
        {
            mode = m;
            markAllStale();
            invalidate();
        }
        return 0;
    }
    if (port != kPortCurve && port != kPortTables && port != kPortSelect) return 0;
    const std::int32_t result = AM_ViewControl::setParameterValue(port, value);
    const AM_ParamInfo* info = getParamInfo(port);
    if (port == kPortSelect)
    {
        if (!info || !value) return result;
        // The fraction is kept for the morph curve, while the edited wave is the nearest whole
        // one. With a minimum of 1, a value of 3.4 gives position 2.4: wave 2 is edited and the
        // morph lies between waves 2 and 3.
        wavePosition = *static_cast<const float*>(value) - info->minValue;
        const auto index = static_cast<std::int32_t>(std::lround(wavePosition));
        if (index != currentWave)
        {
            // Positions from 15.5 upwards round to 16, which is no wave, so the index is clamped
            // before it is used on the rows.
            currentWave = std::clamp(index, 0, kWaves - 1);
            if (order) order->showWave(currentWave);
        }
        invalidate();
        return result;
    }
    void* own = port == kPortCurve ? static_cast<void*>(&points) : static_cast<void*>(&tables);
    // A pointer to the control's own block means the data is already in place; copying would be a
    // memcpy onto itself, and all waves would be marked stale for nothing.
    if (value == own) return result;
    if (!info || !value)
    {
        AM_STD::logPrintf(
            "AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL");
        return result;
    }
    // For the block ports the parameter's maximum is read as the size in bytes. The copy takes the
    // smaller of that and the member's size, so it cannot run past the member; a shorter block
    // leaves the rest of the old data standing.
    const auto size = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
    if (port == kPortTables && size != sizeof tables)
        AM_STD::logPrintf("oops... Wavevalues size is %d", static_cast<int>(size));
    std::memcpy(own, value, std::min(size, port == kPortCurve ? sizeof points : sizeof tables));
    // Either block carries all sixteen waves, and what changed inside it is not known here.
    markAllStale();
    return result;
}

void AM_View_Multipoint::sendPoints()
{
    setAndSendParameterValue(kPortCurve, &points);
    invalidate();
}

void AM_View_Multipoint::sendTables()
{
    setAndSendParameterValue(kPortTables, &tables);
    invalidate();
}

void AM_View_Multipoint::sendModeBlock()
{
    // Strip operations change just the block of the current mode, so that one alone is sent.
    if (mode == WaveModel::kTable)
        sendTables();
    else
        sendPoints();
}

void AM_View_Multipoint::clearSelection()
{
    // The flags go by point number within the current wave, and selectedCount must equal the
    // number of set flags. Code that reorders points has to carry the flags along, and code that
    // changes a flag has to adjust the count.
    std::fill(std::begin(selected), std::end(selected), 0);
    selectedCount = 0;
}

// Finds the two waves the morph curve lies between and the blend f. Position 2.4 gives waves 2 and
// 3 with f = 0.4. In the curve modes the set is a ring, so 15.3 gives waves 15 and 0 with f = 0.3;
// in table mode both ends become wave 15.
void AM_View_Multipoint::morphPair(std::int32_t& b, std::int32_t& next, float& f) const
{
    const float p = clampf(wavePosition, 0.0f, 15.0f);
    b = std::clamp(static_cast<std::int32_t>(p), 0, kWaves - 1);
    f = clampf(p - static_cast<float>(b), 0.0f, 1.0f);
    next = mode == WaveModel::kTable ? std::min(b + 1, kWaves - 1) : (b + 1) % kWaves;
    // Past the last wave's own position the table blend stays on it.
    if (wavePosition > 15.0f && mode != WaveModel::kTable) f = clampf(wavePosition - 15.0f, 0.0f, 1.0f);
}

// --- the order strip's operations --------------------------------------------------------

void AM_View_Multipoint::selectWave(std::int32_t index)
{
    // Set before the parameter, so that setParameterValue finds the index unchanged and does not
    // call showWave on the strip. With no parameter on the port the edited wave still changes, but
    // wavePosition and the morph curve stay put.
    currentWave = std::clamp(index, 0, kWaves - 1);
    if (const AM_ParamInfo* info = getParamInfo(kPortSelect))
    {
        // The wave's own value, unmapped: the index plus the parameter's minimum.
        const float v = static_cast<float>(currentWave) + info->minValue;
        // The local call updates wavePosition and the send passes the value on; v has the minimum
        // added back because setParameterValue subtracts it.
        setParameterValue(kPortSelect, &v);
        sendParameterValue(kPortSelect, &v);
    }
    invalidate();
}

// Takes one wave out and shifts those between by one place into the gap. Moving 2 to 5 puts wave 3
// in 2, 4 in 3 and 5 in 4, then the kept wave in 5. The curve rows must all move alike, or points
// would pair with another wave's levels and tensions.
void AM_View_Multipoint::moveWave(std::int32_t from, std::int32_t to)
{
    if (from < 0 || from >= kWaves || to < 0 || to >= kWaves) return;
    // The rows are arrays, which std::rotate cannot move: they go one by one.
    auto rotate = [&](auto& rows)
    {
        // Resolves to the row's own array type, so sizeof gives the bytes of a whole row for
        // points and tables alike.
        std::remove_reference_t<decltype(rows[0])> kept;
        std::memcpy(kept, rows[from], sizeof kept);
        const std::int32_t step = from < to ? 1 : -1;
        for (std::int32_t k = from; k != to; k += step)
            std::memcpy(rows[k], rows[k + step], sizeof rows[k]);
        std::memcpy(rows[to], kept, sizeof kept);
    };
    if (mode == WaveModel::kTable)
        rotate(tables.waveTable);
    else
    {
        rotate(points.pointX);
        rotate(points.pointY);
        rotate(points.inTension);
        rotate(points.outTension);
    }
    sendModeBlock();
}

// Indices outside the set are ignored, and so is a copy onto itself, since memcpy must not be
// given the same row twice.
void AM_View_Multipoint::copyWave(std::int32_t from, std::int32_t to)
{
    if (from == to || from < 0 || from >= kWaves || to < 0 || to >= kWaves) return;
    if (mode == WaveModel::kTable)
        std::memcpy(tables.waveTable[to], tables.waveTable[from], sizeof tables.waveTable[0]);
    else
        for (auto* rows : {&points.pointX, &points.pointY, &points.inTension, &points.outTension})
            std::memcpy((*rows)[to], (*rows)[from], sizeof(*rows)[0]);
    sendModeBlock();
}

// Fills the waves strictly between a and b with a straight blend of those two, in either order of
// the arguments. For waves 2 and 6, waves 3, 4 and 5 take 0.25, 0.5 and 0.75. The end waves are
// not written, so each step reads their original values, and blending two ascending x rows gives
// an ascending row again. Neighbours have nothing between them.
void AM_View_Multipoint::morphWaves(std::int32_t a, std::int32_t b)
{
    const std::int32_t lo = std::clamp(std::min(a, b), 0, kWaves - 1),
                       hi = std::clamp(std::max(a, b), 0, kWaves - 1);
    if (hi - lo < 2) return;
    for (std::int32_t k = lo + 1; k < hi; ++k)
    {
        const float f = static_cast<float>(k - lo) / static_cast<float>(hi - lo);
        if (mode == WaveModel::kTable)
            for (std::int32_t j = 0; j < 128; ++j)
                tables.waveTable[k][j] =
                    tables.waveTable[lo][j] + (tables.waveTable[hi][j] - tables.waveTable[lo][j]) * f;
        else
            for (auto* rows : {&points.pointX, &points.pointY, &points.inTension, &points.outTension})
                for (std::int32_t i = 0; i < 32; ++i)
                    (*rows)[k][i] = (*rows)[lo][i] + ((*rows)[hi][i] - (*rows)[lo][i]) * f;
    }
    sendModeBlock();
}

void AM_View_Multipoint::attachOrderControl(AM_View_MultiOrder* strip)
{
    // A strip that showed this editor before lets go of it, so no strip keeps an editor
    // that no longer answers to it.
    if (order && order != strip) order->detachEditor(this);
    order = strip;
    // The new strip starts on the wave being edited; a null strip just leaves the editor without
    // one.
    if (order) order->showWave(currentWave);
}

void AM_View_Multipoint::renderWave(std::int32_t wave)
{
    WaveModel::render(points, tables, std::clamp(wave, 0, kWaves - 1), mode, renderBuffer);
}

// The n peaks lie at the front of the shared buffer, so a caller must use them before any editor
// renders again.
const float* AM_View_Multipoint::getWaveSummary(std::int32_t wave, std::int32_t n)
{
    renderWave(wave);
    WaveModel::summarise(renderBuffer, n);
    return renderBuffer;
}

// --- points -----------------------------------------------------------------------------

vec2 AM_View_Multipoint::dotPosition(std::int32_t j) const
{
    // Index n stands for the closing dot at x = 1, which has no data of its own and takes point
    // 0's level. A level of -1 is the top of the plot and 1 the bottom, so -0.5 in a plot 100 high
    // lies 25 below the top.
    const AM_Rect r = innerRect();
    const std::int32_t n = WaveModel::pointCount(points);
    const std::int32_t w = currentWave;
    const float x = j < n ? points.pointX[w][j] : 1.0f;
    const float y = j < n ? points.pointY[w][j] : points.pointY[w][0];
    return {r.x + r.width * x, r.y + r.height * (y + 1) / 2};
}

std::int32_t AM_View_Multipoint::hitTestPoint(const vec2& point) const
{
    const std::int32_t n = WaveModel::pointCount(points);
    std::int32_t best = -1;
    // A squared distance, so a dot is hit within about 7.7 pixels. The nearest dot wins, and the
    // closing dot reports point 0.
    float bestDistance = 59.0f;
    for (std::int32_t j = 0; j <= n; ++j)
    {
        const vec2 p = dotPosition(j);
        const float d = (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = j < n ? j : 0;
        }
    }
    return best;
}

// Exchanges two whole points of one wave. The selection flags exist once, for the current wave, so
// a loop over all waves may pass withSelection for that wave alone; otherwise the flags would be
// moved sixteen times.
void AM_View_Multipoint::swapPoints(std::int32_t w, std::int32_t a, std::int32_t b, bool withSelection)
{
    std::swap(points.pointX[w][a], points.pointX[w][b]);
    std::swap(points.pointY[w][a], points.pointY[w][b]);
    std::swap(points.inTension[w][a], points.inTension[w][b]);
    std::swap(points.outTension[w][a], points.outTension[w][b]);
    if (withSelection) std::swap(selected[a], selected[b]);
}

// Adds a point at x to every wave, or does nothing when all 32 are used. It neither sends nor
// marks anything stale; the callers do both afterwards.
void AM_View_Multipoint::insertPoint(float x, float y)
{
    const std::int32_t n = WaveModel::pointCount(points);
    if (n >= 32) return;
    if (x > 1) x = 0.999f;
    if (x < 0) x = 0.001f;
    // Each other wave keeps its shape: the new point takes that wave's value at x.
    float keep[kWaves];
    // These values must be read before the count grows, because evaluateAt would otherwise take
    // the unused column n for a real point.
    for (std::int32_t w = 0; w < kWaves; ++w)
        keep[w] = WaveModel::evaluateAt(WaveModel::shapeOf(points, w, w, 0.0f), x, mode);
    clearSelection();
    points.pointCount = n + 1;
    for (std::int32_t w = 0; w < kWaves; ++w)
    {
        points.pointX[w][n] = x;
        points.pointY[w][n] = w == currentWave ? y : keep[w];
        points.inTension[w][n] = points.outTension[w][n] = 0.0f;
        // The new point sinks from the end to its sorted place, separately in each wave: the waves
        // have their own x values, so it may end as point 2 in one and point 3 in another.
        // Stopping at 1 keeps point 0 as the start of the wave.
        std::int32_t k = n;
        while (k > 1 && points.pointX[w][k - 1] > x)
        {
            swapPoints(w, k, k - 1, false);
            --k;
        }
        if (w == currentWave)
        {
            selected[k] = 1;
            selectedCount = 1;
        }
    }
}

// Removes point i from every wave, never going below the four points that pointCount guarantees.
void AM_View_Multipoint::removePoint(std::int32_t i)
{
    const std::int32_t n = WaveModel::pointCount(points);
    if (n <= 4 || i < 0 || i >= n) return;
    // Deselecting first keeps the count right and stops a set flag from travelling to the slot
    // that drops out of use.
    if (selected[i])
    {
        selected[i] = 0;
        --selectedCount;
    }
    for (std::int32_t w = 0; w < kWaves; ++w)
    {
        // The point is swapped to the end, which keeps the others in order, and lowering the count
        // then cuts it off.
        for (std::int32_t k = i; k < n - 1; ++k)
            swapPoints(w, k, k + 1, w == currentWave);
        markStale(w);
    }
    points.pointCount = n - 1;
    sendPoints();
}

// --- mouse ------------------------------------------------------------------------------

float AM_View_Multipoint::tableValue(const vec2& point) const
{
    // Drag mode 2 erases to zero wherever the pointer is. Otherwise the plot's centre is 0, its
    // top 1 and its bottom -1: in a plot from 10 to 110, a pointer at 35 gives 0.5.
    if (dragMode == 2) return 0.0f;
    const AM_Rect r = innerRect();
    return r.height > 0 ? clampf((r.y + r.height / 2 - point.y) / (r.height / 2), -1, 1) : 0.0f;
}

// Returns false where the press is the whole action, as for a menu, a point added or removed with
// Alt, or a Shift toggle, and true where drag state has been set up.
bool AM_View_Multipoint::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    down = lastDrag = point;
    const AM_Rect r = innerRect();
    if (mode == WaveModel::kTable)
    {
        // No sample has been drawn yet. A press outside the plot leaves it so, and dragTo then
        // starts the stroke where the pointer enters.
        anchor = -1;
        if (modifiers & AM_Modifier::Secondary)
        {
            openTableMenu(point);
            return false;
        }
        // In table mode 0 draws freehand, 1 draws a straight line from a fixed start and 2 erases;
        // Alt wins over Control.
        dragMode = (modifiers & AM_Modifier::Alt) ? 2 : (modifiers & AM_Modifier::Control) ? 1 : 0;
        if (point.x < r.x || point.x > r.x + r.width || point.y < r.y || point.y > r.y + r.height ||
            r.width <= 0)
            return true;
        const auto j = static_cast<std::int32_t>((point.x - r.x) * 127 / r.width);
        if (j > 127 || j < 0) return true;
        tables.waveTable[currentWave][j] = tableValue(point);
        anchor = j;
        sendTables();
        return true;
    }
    dragMode = 0;
    const std::int32_t n = WaveModel::pointCount(points);
    const std::int32_t hit = hitTestPoint(point);
    if (modifiers & AM_Modifier::Secondary)
    {
        // A hit above 0 rules out both a miss, which is -1, and point 0 with its closing dot.
        if ((modifiers & AM_Modifier::Alt) && hit > 0 && n > 4)
        {
            removePoint(hit);
            return false;
        }
        if ((modifiers & AM_Modifier::Alt) && hit < 0 && n < 32 && r.width > 0 && r.height > 0)
        {
            insertPoint((point.x - r.x) / r.width, (point.y - r.y) / r.height * 2 - 1);
            sendPoints();
            markAllStale();
            return false;
        }
        openPointMenu(point, hit);
        return false;
    }
    if (hit < 0)
    {
        // Shift keeps the present selection, and the rubber band adds to it on release.
        if (!(modifiers & AM_Modifier::Shift)) clearSelection();
        dragBox = {point.x, point.y, 0, 0};
        rubberBand = true;
        invalidate();
        return true;
    }
    if (modifiers & AM_Modifier::Shift)
    {
        selected[hit] = selected[hit] ? 0 : 1;
        selectedCount += selected[hit] ? 1 : -1;
        invalidate();
        return false;
    }
    // Pressing a point that is already selected keeps the whole group, so that it can be dragged
    // together; pressing another one replaces the selection.
    if (!selected[hit])
    {
        clearSelection();
        selected[hit] = 1;
        selectedCount = 1;
    }
    // For points the drag mode is a pair of bits: 1 for the in tension, 2 for the out tension,
    // both together with both keys. With neither, the drag moves the points.
    if (modifiers & AM_Modifier::Control) dragMode |= 1;
    if (modifiers & AM_Modifier::Alt) dragMode |= 2;
    // The room left for the whole group: a to the right, b to the left, c down and d up, each set
    // by the selected point nearest that border.
    float a = 1, b = -1, c = 2, d = -2;
    for (std::int32_t i = 0; i < n; ++i)
    {
        if (!selected[i]) continue;
        const float x = points.pointX[currentWave][i], y = points.pointY[currentWave][i];
        // Point 0 never moves sideways, so it puts no limit on the others' sideways travel.
        if (i > 0)
        {
            a = std::min(a, 1 - x);
            b = std::max(b, -x);
        }
        c = std::min(c, 1 - y);
        d = std::max(d, -(y + 1));
    }
    // The pointer positions for which every selected point stays in the plot. With points at x =
    // 0.2 and 0.5, a plot 200 wide and a press at 100, it runs from 60 to 200.
    dragBox = {down.x + r.width * b, down.y + r.height / 2 * d, r.width * (a - b), r.height / 2 * (c - d)};
    rubberBand = false;
    invalidate();
    return true;
}

AM_DragResult AM_View_Multipoint::playMouseDrag(const vec2& point)
{
    // A repeated position would send the whole block again without a change, which matters because
    // playMouseUp ends with one more drag step. The rubber band still needs that step to set its
    // box.
    if (point.x == lastDrag.x && point.y == lastDrag.y && !rubberBand) return AM_DragResult::KeepPointer;
    lastDrag = point;
    dragTo(point, true);
    return AM_DragResult::KeepPointer;
}

// Applies one drag step to the data; with send false the members change but nothing is sent or
// redrawn.
void AM_View_Multipoint::dragTo(const vec2& pointer, bool send)
{
    const AM_Rect r = innerRect();
    if (r.width <= 0 || r.height <= 0) return;
    if (mode == WaveModel::kTable)
    {
        const auto j = static_cast<std::int32_t>((pointer.x - r.x) * 128 / r.width);
        if (j < 0 || j > 127) return;
        float* table = tables.waveTable[currentWave];
        table[j] = tableValue(pointer);
        // The pointer can jump over samples between two steps, so those between are filled in a
        // straight line: from 10 to 14, samples 11, 12 and 13 take a quarter, a half and three
        // quarters of the way.
        if (anchor < 0)
            anchor = j;
        else if (std::abs(j - anchor) > 1)
        {
            const std::int32_t lo = std::min(anchor, j), hi = std::max(anchor, j);
            for (std::int32_t k = lo + 1; k < hi; ++k)
                table[k] = table[lo] +
                           (table[hi] - table[lo]) * static_cast<float>(k - lo) / static_cast<float>(hi - lo);
        }
        // Freehand strokes go on from the latest sample. In mode 1 the anchor stays, so each step
        // draws the line anew from the start.
        if (dragMode != 1) anchor = j;
        if (send) sendTables();
        return;
    }
    // Old position minus new, so the steps below subtract these. The down point moves along at the
    // end of each call, which makes them the travel since the last step.
    float dx = down.x - pointer.x, dy = down.y - pointer.y;
    if (rubberBand)
    {
        // The extra pixel on each side gives the box an area even when the pointer has not moved.
        dragBox = {std::min(down.x, pointer.x) - 1, std::min(down.y, pointer.y) - 1, std::fabs(dx) + 2,
                   std::fabs(dy) + 2};
        if (send) invalidate();
        return;
    }
    const std::int32_t n = WaveModel::pointCount(points);
    const std::int32_t w = currentWave;
    if (dragMode == 0)
    {
        // Travel past the box is cut at its edge. Since the down point moves by the cut amount, it
        // stays inside the box and the points pick up the pointer again when it returns.
        if (pointer.x < dragBox.x) dx = down.x - dragBox.x;
        if (pointer.x > dragBox.x + dragBox.width) dx = down.x - (dragBox.x + dragBox.width);
        if (pointer.y < dragBox.y) dy = down.y - dragBox.y;
        if (pointer.y > dragBox.y + dragBox.height) dy = down.y - (dragBox.y + dragBox.height);
        // Moving a point can change its number, so a plain loop could move one twice or miss one.
        // Flag 2 marks points still to be moved; it travels with them in swapPoints and drops to 1
        // when their turn comes.
        for (std::int32_t i = 0; i < n; ++i)
            if (selected[i]) selected[i] = 2;
        for (;;)
        {
            std::int32_t k = -1;
            for (std::int32_t i = 0; i < n && k < 0; ++i)
                if (selected[i] == 2) k = i;
            if (k < 0) break;
            selected[k] = 1;
            // A negative s means a move to the right. Point 0 gets 0 and can change its level
            // alone.
            const float s = k == 0 ? 0.0f : dx / r.width;
            float x = points.pointX[w][k] - s;
            // Levels span 2 units over the plot's height, hence the factor 2.
            const float y = clampf(points.pointY[w][k] - 2 * dy / r.height, -1, 1);
            // The moved point passes its neighbours one by one so that x stays ascending. The new
            // x and y are written after the swaps, at the index where the point ends up.
            if (s < 0)
            {
                x = std::min(x, 1.0f);
                while (k < n - 1 && x > points.pointX[w][k + 1])
                {
                    swapPoints(w, k, k + 1, true);
                    ++k;
                }
            }
            else if (s > 0)
            {
                // With x held at 0 or more and a strict comparison, a point cannot pass a point 0
                // that lies at x = 0.
                x = std::max(x, 0.0f);
                while (k > 0 && points.pointX[w][k - 1] > x)
                {
                    swapPoints(w, k, k - 1, true);
                    --k;
                }
            }
            points.pointX[w][k] = x;
            points.pointY[w][k] = y;
        }
    }
    else
        for (std::int32_t i = 0; i < n; ++i)
        {
            if (!selected[i]) continue;
            // A hundred pixels downwards raise the tension by 1, upwards lower it, within -1 to 1.
            if (dragMode & 1) points.inTension[w][i] = clampf(points.inTension[w][i] - 0.01f * dy, -1, 1);
            if (dragMode & 2) points.outTension[w][i] = clampf(points.outTension[w][i] - 0.01f * dy, -1, 1);
        }
    if (send) sendPoints();
    // Moving the reference by the travel just applied keeps the next step from applying it again.
    down.x -= dx;
    down.y -= dy;
}

// Runs a last drag step so that the release position counts. The strip is told that the wave is
// stale here and not in each step.
void AM_View_Multipoint::playMouseUp(const vec2& point)
{
    playMouseDrag(point);
    if (mode == WaveModel::kTable)
        markStale(currentWave);
    else if (rubberBand)
    {
        const std::int32_t n = WaveModel::pointCount(points);
        // The closing dot stands for point 0, so either dot in the box selects it; the test for an
        // unset flag keeps it from being counted twice.
        for (std::int32_t j = 0; j <= n; ++j)
        {
            const vec2 p = dotPosition(j);
            const std::int32_t i = j < n ? j : 0;
            if (p.x >= dragBox.x && p.x <= dragBox.x + dragBox.width && p.y >= dragBox.y &&
                p.y <= dragBox.y + dragBox.height && !selected[i])
            {
                selected[i] = 1;
                ++selectedCount;
            }
        }
    }
    else
        markStale(currentWave);
    rubberBand = false;
    dragMode = 0;
    invalidate();
}

// --- menus and commands -----------------------------------------------------------------

void AM_View_Multipoint::openPointMenu(const vec2& point, std::int32_t hit)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    using AM_PopupEntries::command;
    const std::int32_t n = WaveModel::pointCount(points);
    const AM_Rect r = innerRect();
    vm.beginPopupMenu(this, point, 0);
    if (hit < 0 && n <= 31)
    {
        vm.addPopupItem(0, command(kCommandKind, kCmdInsert), "insert point", nullptr, 0, nullptr);
        AM_PopupEntries::addSeparator(vm);
        // The command runs after the menu has closed, so the place of the press is kept in wave
        // coordinates for it, as menuPoint keeps the point below.
        menuX = r.width > 0 ? (point.x - r.x) / r.width : 0.0f;
        menuY = r.height > 0 ? (point.y - r.y) / r.height * 2 - 1 : 0.0f;
    }
    // Point 0 holds the wave's start at x = 0, so it is never offered for removal.
    else if (hit > 0 && n >= 5)
    {
        vm.addPopupItem(0, command(kCommandKind, kCmdRemove), "remove point", nullptr, 0, nullptr);
        AM_PopupEntries::addSeparator(vm);
        menuPoint = hit;
    }
    // The shape commands act on the selected points, or on all when none is selected, and the
    // labels say which.
    const bool sel = selectedCount > 0;
    vm.addPopupItem(0, command(kCommandKind, kCmdSmooth), sel ? "smooth selected" : "all smooth", nullptr, 0,
                    nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdLinear), sel ? "linear selected" : "all linear", nullptr, 0,
                    nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdPeaks), sel ? "peaks selected" : "all peaks", nullptr, 0,
                    nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, command(kCommandKind, kCmdDistribute), "distribute all", nullptr, 0, nullptr);
    // The limit of three must match the test in runCommand, where fewer selected points lead to
    // the flattening branch.
    vm.addPopupItem(0, command(kCommandKind, kCmdLineUp), selectedCount < 3 ? "clear" : "line up selected",
                    nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, command(kCommandKind, kCmdCopy), "copy waveset", nullptr, 0, nullptr);
    if (clipboardFilled)
        vm.addPopupItem(0, command(kCommandKind, kCmdPaste), "paste waveset", nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    addMidiLearnItems(0);
    vm.runMenu(0);
}

void AM_View_Multipoint::openTableMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    using AM_PopupEntries::command;
    vm.beginPopupMenu(this, point, 0);
    vm.addPopupItem(0, command(kCommandKind, kCmdBlur), "blur", nullptr, 0, nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdSharpen), "sharpen", nullptr, 0, nullptr);
    vm.addPopupItem(0, command(kCommandKind, kCmdMaximize), "maximize", nullptr, 0, nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, command(kCommandKind, kCmdCopy), "copy waveset", nullptr, 0, nullptr);
    if (clipboardFilled)
        vm.addPopupItem(0, command(kCommandKind, kCmdPaste), "paste waveset", nullptr, 0, nullptr);
    vm.runMenu(0);
}

bool AM_View_Multipoint::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                            const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // Entries that are not of this control's kind, such as those addMidiLearnItems may add, belong
    // to the base class.
    if (kind != 0 || AM_PopupEntries::kindOf(entry.id) != kCommandKind)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    const std::int32_t cmd = AM_PopupEntries::itemOf(entry.id);
    // One undo step per command, over the blocks it may send.
    recordBlocksUndo();
    runCommand(cmd);
    if (viewMan) viewMan->commitUndo();
    return true;
}

void AM_View_Multipoint::recordBlocksUndo()
{
    // Both blocks are recorded, since a paste replaces both; a port without a parameter is passed
    // over.
    if (viewMan)
        for (std::int32_t port : {kPortCurve, kPortTables})
            if (getParamInfo(port))
                viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(
                    viewMan, "Change Parameter", static_cast<std::uint32_t>(port), this));
}

// Cases that break out have changed points and share the send at the end; the others send what
// they changed themselves and return.
void AM_View_Multipoint::runCommand(std::int32_t cmd)
{
    const std::int32_t n = WaveModel::pointCount(points);
    const std::int32_t w = currentWave;
    float* table = tables.waveTable[w];
    switch (cmd)
    {
    case kCmdCopy:
        clipboardPoints = points;
        clipboardTables = tables;
        clipboardFilled = true;
        return;
    case kCmdPaste:
        if (!clipboardFilled) return;
        points = clipboardPoints;
        tables = clipboardTables;
        sendPoints();
        sendTables();
        // The flags refer to the points before the paste, whose number and order may differ.
        clearSelection();
        return;
    case kCmdInsert:
        insertPoint(menuX, menuY);
        sendPoints();
        markAllStale();
        return;
    case kCmdRemove:
        removePoint(menuPoint);
        return;
    case kCmdSmooth:
    case kCmdLinear:
    case kCmdPeaks:
    {
        // For a peak with levels 0, 1, 0, the slope leaving the middle point is 0 at 1/3, which
        // rounds the top, -1 at 0, a straight line, and -4 at -1, a sharp spike.
        const float t = cmd == kCmdSmooth ? 1.0f / 3.0f : cmd == kCmdLinear ? 0.0f : -1.0f;
        for (std::int32_t i = 0; i < 32; ++i)
            if (selectedCount == 0 || (i < n && selected[i]))
                points.inTension[w][i] = points.outTension[w][i] = t;
        break;
    }
    case kCmdDistribute:
        // Even spacing counts the closing stretch as well: five points lie at 0, 0.2, 0.4, 0.6 and
        // 0.8. Point 0 keeps its place.
        for (std::int32_t k = 1; k < n; ++k)
            points.pointX[w][k] = static_cast<float>(k) / static_cast<float>(n);
        break;
    case kCmdLineUp:
        // With three or more points selected, they are put on a line from the first to the last of
        // them. With fewer, every point takes the level of point 0, which makes the curve flat.
        if (selectedCount > 2)
        {
            std::int32_t f = -1, l = -1;
            for (std::int32_t i = 0; i < n; ++i)
                if (selected[i])
                {
                    if (f < 0) f = i;
                    l = i;
                }
            if (f < 0)
            {
                AM_STD::logPrintf("damn, havn't found selected start...");
                return;
            }
            if (l < 0)
            {
                AM_STD::logPrintf("damn, havn't found selected end...");
                return;
            }
            // Stays 0 when point 0 is the first one selected, so the other selected points then
            // take its level.
            float slope = 0.0f;
            if (f != 0)
            {
                float dx = points.pointX[w][l] - points.pointX[w][f];
                // Two points at the same x would divide by zero; the tiny step keeps the slope
                // finite.
                if (dx == 0.0f) dx = 1e-9f;
                slope = (points.pointY[w][l] - points.pointY[w][f]) / dx;
            }
            for (std::int32_t k = f + 1; k < n; ++k)
                if (selected[k])
                    points.pointY[w][k] = clampf(
                        points.pointY[w][f] + (points.pointX[w][k] - points.pointX[w][f]) * slope, -1, 1);
        }
        else
            for (std::int32_t k = 1; k < n; ++k)
                points.pointY[w][k] = points.pointY[w][0];
        break;
    case kCmdBlur:
        WaveModel::filterTable(table, 0.25f, 0.5f);
        sendTables();
        return;
    case kCmdSharpen:
        WaveModel::filterTable(table, -0.1f, 0.8f);
        sendTables();
        return;
    case kCmdMaximize:
        WaveModel::maximiseTable(table);
        sendTables();
        return;
    default:
        return;
    }
    sendPoints();
}

// --- drawing ----------------------------------------------------------------------------

std::int32_t AM_View_Multipoint::flattenSegment(const WaveModel::Shape& s, std::int32_t k, vec2* out,
                                                std::int32_t room) const
{
    // Writes the segment's outline in pixels to out and returns the number of points. The 32 steps
    // run from t = 0 to t = 1, both included, and optimizePath thins them out before they are
    // stored.
    const AM_Rect r = innerRect();
    auto yOf = [&](float v) { return r.y + r.height * (v + 1) / 2; };
    const float xa = r.x + 0.5f + r.width * s.x[k], xb = r.x + 0.5f + r.width * WaveModel::successorX(s, k);
    const float ya = yOf(s.y[k]), yb = yOf(WaveModel::segmentValue(s, k, 1.0f, mode, 1.0f));
    // A squared length, so a segment whose ends lie less than about a third of a pixel apart gives
    // no points.
    if ((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya) < 0.1f) return 0;
    vec2 buffer[32];
    for (std::int32_t j = 0; j < 32; ++j)
    {
        const float t = static_cast<float>(j) / 31.0f;
        buffer[j] = {xa + (xb - xa) * t, yOf(WaveModel::segmentValue(s, k, t, mode, 1.0f))};
    }
    const std::int32_t count = optimizePath(buffer, 32, 0.5f, 0.2f);
    if (count <= room)
    {
        std::copy(buffer, buffer + count, out);
        return count;
    }
    // Without room for the whole outline, its end point alone is written, so the path still
    // reaches the start of the next segment.
    if (room < 1 || count < 1) return 0;
    out[0] = buffer[count - 1];
    return 1;
}

void AM_View_Multipoint::draw(AM_Context& context)
{
    // Layers are painted from back to front, and a colour that is not set leaves out its layer.
    // The clip pushed here is popped at the end, so no path may return early.
    context.pushClip();
    context.intersectClip(bounds);
    const AM_Rect r = innerRect();
    if (AM_Graphic* g = getGraphic(0))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kBorder))
    {
        context.setColour(c);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0.8f);
    }
    if (AM_Colour* c = getColour(kText))
    {
        char text[24];
        std::snprintf(text, sizeof text, "Wave %d", currentWave + 1);
        context.setColour(c);
        // The context's default font: these controls choose none.
        context.setFont(nullptr);
        context.setFontSize(32);
        context.drawText(text, r, 1, 1);
    }
    std::int32_t b = 0, next = 0;
    float f = 0.0f;
    morphPair(b, next, f);
    const float mid = r.y + r.height / 2;
    if (mode == WaveModel::kTable)
    {
        if (AM_Colour* c = getColour(kMorphCurve))
        {
            context.setColour(c);
            vec2 prev{};
            for (std::int32_t j = 0; j < 128; ++j)
            {
                const float v =
                    tables.waveTable[b][j] + (tables.waveTable[next][j] - tables.waveTable[b][j]) * f;
                // Table samples grow upwards and so are subtracted from the centre line, unlike
                // curve levels, which are added from the top.
                const vec2 p{r.x + 0.5f + static_cast<float>(j) * r.width / 127,
                             mid + 0.5f - r.height / 2 * v};
                if (j > 0) context.drawLine(prev, p, 1.0f);
                prev = p;
            }
        }
        if (AM_Colour* c = getColour(kLine))
        {
            context.setColour(c);
            for (std::int32_t j = 0; j < 128; ++j)
            {
                const float x = r.x + 0.5f + static_cast<float>(j) * r.width / 127;
                context.drawLine({x, mid}, {x, mid - r.height / 2 * tables.waveTable[currentWave][j]}, 1.0f);
            }
        }
    }
    else
    {
        const WaveModel::Shape current = WaveModel::shapeOf(points, currentWave, currentWave, 0.0f);
        const std::int32_t n = current.n;
        if (AM_Colour* c = getColour(kCurveFill))
        {
            // Up to 32 segments of 32 points make 1024, more than fits, so both the loop and the
            // room passed on are limited.
            vec2 wave[1000];
            std::int32_t count = 0;
            for (std::int32_t k = 0; k < n && count < 1000; ++k)
                count += flattenSegment(current, k, wave + count, 1000 - count);
            // The area between the wave and the centre line, a strip between each two
            // points: one outline of the whole wave would cross itself at every crossing.
            context.setColour(c);
            for (std::int32_t i = 0; i + 1 < count; ++i)
            {
                const vec2 quad[] = {wave[i], wave[i + 1], {wave[i + 1].x, mid}, {wave[i].x, mid}};
                context.fillPoints(quad, 4, nullptr);
            }
        }
        if (AM_Colour* c = getColour(kMorphCurve))
        {
            const WaveModel::Shape morph = WaveModel::shapeOf(points, b, next, f);
            context.setColour(c);
            auto yOf = [&](float v) { return r.y + r.height * (v + 1) / 2; };
            for (std::int32_t k = 0; k < morph.n; ++k)
            {
                const float xa = r.x + 0.5f + r.width * morph.x[k];
                const float xb = r.x + 0.5f + r.width * WaveModel::successorX(morph, k);
                vec2 prev{xa, yOf(morph.y[k])};
                for (std::int32_t j = 1; j <= 10; ++j)
                {
                    const float t = static_cast<float>(j) / 10.0f;
                    const vec2 p{xa + (xb - xa) * t, yOf(WaveModel::segmentValue(morph, k, t, mode, 1.0f))};
                    context.drawLine(prev, p, 1.0f);
                    prev = p;
                }
            }
        }
        for (std::int32_t k = 0; k < n; ++k)
        {
            vec2 line[100];
            std::int32_t count = flattenSegment(current, k, line, 100);
            // Fewer than two points make no line; the segment was too short to draw.
            if (count < 2) continue;
            if (AM_Colour* c = getColour(kLine)) context.setColour(c);
            count = optimizePath(line, count, 0.5f, 0.2f);
            if (count >= 2) context.strokePoints(line, count, lineWidth, false);
        }
        for (std::int32_t j = 0; j <= n; ++j)
        {
            vec2 p = dotPosition(j);
            // An envelope ends at level 1 and not at point 0's level, and level 1 is the bottom
            // edge of the plot.
            if (j == n && mode == WaveModel::kEnvelope) p.y = r.y + r.height;
            if (AM_Colour* c = getColour(kDot)) context.setColour(c);
            // The closing dot is shown as selected together with point 0, whose flag it shares.
            if (selected[j < n ? j : 0])
                if (AM_Colour* c = getColour(kSelectDot)) context.setColour(c);
            if (dotShape == 1)
                context.fillCircle(p, dotSize / 2);
            else
                context.fillRect({p.x - dotSize / 2, p.y - dotSize / 2, dotSize, dotSize});
        }
    }
    if (rubberBand)
    {
        if (AM_Colour* c = getColour(kSelectDot)) context.setColour(c);
        context.strokeRect(dragBox, 1.0f);
    }
    context.popClip();
}
