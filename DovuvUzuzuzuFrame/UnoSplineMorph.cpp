/*
 * Blends one spline curve into another by pairing their points and interpolating the pairs.
 * MorphSet::prepare copies both curves into one morphData shared by the five logics, picks the
 * logic from the source's morph type and has it build its matches. For the matching logics,
 * createMatches then marks how points are shared between matches, and UNO_MorphLogic::morph turns
 * the matches into points at a position from 0 to 1. Crossfade_Morph instead puts both curves on a
 * common grid of x and interpolates these two work curves, so its morph depends on its own
 * buildMatches having run.
 */
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ObjectLibrary/AM_STD_Log.h"

namespace UnoSpline
{
namespace
{
// Falls back to 1 for a zero denominator or a result that is not finite, so x then stays unscaled
// instead of turning into infinity or NaN.
float widthRatio(float numerator, float denominator)
{
    return denominator != 0.0f && std::isfinite(numerator / denominator) ? numerator / denominator : 1.0f;
}

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}
} // namespace

// --- roles ---------------------------------------------------------------------------------

void createMatches(Match* list, std::int32_t count)
{
    // A role tells morph where a match stands among those sharing a point: 0 alone, 1 first, 2
    // between, 3 last. Matches (1,1), (1,2), (1,3) give source point 1 the source roles 1, 2, 3,
    // while each target keeps role 0. A match whose shared index lies outside the 256 slots keeps
    // the role it came with.
    constexpr std::int32_t kPoints = Array::kCapacity;
    std::int32_t lowest[kPoints], highest[kPoints], matches[kPoints], seen[kPoints];
    const auto inRange = [](std::int32_t i) { return i >= 0 && i < kPoints; };
    const auto clear = [&]
    {
        std::fill(std::begin(lowest), std::end(lowest), 0x7FFFFFFF);
        std::fill(std::begin(highest), std::end(highest), -1);
        std::fill(std::begin(matches), std::end(matches), 0);
        std::fill(std::begin(seen), std::end(seen), 0);
    };
    clear();
    for (std::int32_t m = 0; m < count; ++m)
    {
        const std::int32_t s = list[m].source;
        if (!inRange(s)) continue;
        ++matches[s];
        lowest[s] = std::min(lowest[s], list[m].target);
        highest[s] = std::max(highest[s], list[m].target);
    }
    for (std::int32_t m = 0; m < count; ++m)
    {
        const std::int32_t s = list[m].source, t = list[m].target;
        if (!inRange(s)) continue;
        const bool low = t == lowest[s], high = t == highest[s];
        // Source roles go by the target's index, not by the place in the list, so matches may be
        // appended in any order here. When all matches of a source point name the same target,
        // that target is both lowest and highest and the role is 0.
        list[m].sourceRole = low && high ? 0 : low ? 1 : high ? 3 : 2;
    }
    // The tables now serve the other side; leftover source counts would spoil the target roles.
    clear();
    for (std::int32_t m = 0; m < count; ++m)
    {
        const std::int32_t t = list[m].target;
        if (!inRange(t)) continue;
        ++matches[t];
        lowest[t] = std::min(lowest[t], list[m].source);
        highest[t] = std::max(highest[t], list[m].source);
    }
    for (std::int32_t m = 0; m < count; ++m)
    {
        const std::int32_t t = list[m].target, s = list[m].source;
        if (!inRange(t)) continue;
        const bool low = s == lowest[t], high = s == highest[t];
        if (matches[t] == 1)
        {
            list[m].targetRole = 0;
            if (!(low && high)) AM_STD::logPrintf("createMatches error 1");
            continue;
        }
        // Target roles go by the place in the list. The matches of one target should therefore be
        // appended with rising source index; if not, the roles are still set and the log reports
        // the mismatch.
        const std::int32_t occurrence = ++seen[t];
        if (occurrence == 1)
        {
            list[m].targetRole = 1;
            if (!low) AM_STD::logPrintf("createMatches error 2");
        }
        else if (occurrence == matches[t])
        {
            list[m].targetRole = 3;
            if (!high) AM_STD::logPrintf("createMatches error 3");
        }
        else
        {
            list[m].targetRole = 2;
            if (low && high) AM_STD::logPrintf("createMatches error 4");
        }
    }
}

// --- the morph data ------------------------------------------------------------------------

void UNO_MorphLogic::morphData::setCurves(const Array& sourceCurve, const Array& targetCurve)
{
    // The builders change the curves they work on (first x, selection flags, morph vectors).
    // Working on copies keeps the caller's curves as they were, and since source and target point
    // at the copies, morph sees those changes.
    sourceCopy = sourceCurve;
    targetCopy = targetCurve;
    sourceWidth = sourceCopy.maxX();
    targetWidth = targetCopy.maxX();
    source = &sourceCopy;
    target = &targetCopy;
    absoluteSource = sourceCurve;
    absoluteTarget = targetCurve;
    absoluteSource.handlesToAbsolute();
    absoluteTarget.handlesToAbsolute();
    matchCount = 0;
    matchesDropped = false;
}

// Both roles start at 0 and stay so until createMatches runs. On a full list the first drop is
// logged and later ones are silent until matchesDropped is reset.
void UNO_MorphLogic::morphData::appendMatch(std::int32_t sourceIndex, std::int32_t targetIndex)
{
    if (matchCount >= kMaxMatches)
    {
        if (!matchesDropped)
            AM_STD::logPrintf("the morph needs more than %d matches; the rest are dropped", kMaxMatches);
        matchesDropped = true;
        return;
    }
    matches[matchCount++] = {sourceIndex, targetIndex, 0, 0};
}

// --- the base ------------------------------------------------------------------------------

void UNO_MorphLogic::morph(float p, Array& out)
{
    // Strictly between the ends this method sets nothing of out but its points, whereas at p 0 or
    // 1 out becomes a whole copy of a curve, header included. Without curves it is left empty.
    out.pointCount = 0;
    if (!hasCurves()) return;
    const Array& source = *data->source;
    const Array& target = *data->target;
    // The exact ends return the curve itself, without the coincident points that fans would leave
    // there.
    if (p == 0.0f)
    {
        out = source;
        return;
    }
    if (p == 1.0f)
    {
        out = target;
        return;
    }
    const auto lerp = [p](float a, float b) { return a + (b - a) * p; };
    for (std::int32_t m = 0; m < data->matchCount; ++m)
    {
        const Match& match = data->matches[m];
        if (match.source < 0 || match.source >= source.size() || match.target < 0 ||
            match.target >= target.size())
            continue;
        const Point& s = source.points[match.source];
        const Point& t = target.points[match.target];
        // Where a point fans out, the handles that face into the fan hold the other
        // side's values throughout.
        float startInX = s.inX, startInY = s.inY, startOutX = s.outX, startOutY = s.outY;
        // The copies of a fanned-out source point all start at one place, so the boxes between
        // them are empty at p = 0 and the handle fractions inside cannot show. Role 1 has the fan
        // on its right, role 3 on its left, role 2 on both sides.
        if (match.sourceRole == 1 || match.sourceRole == 2)
        {
            startOutX = t.outX;
            startOutY = t.outY;
        }
        if (match.sourceRole == 2 || match.sourceRole == 3)
        {
            startInX = t.inX;
            startInY = t.inY;
        }
        float endInX = t.inX, endInY = t.inY, endOutX = t.outX, endOutY = t.outY;
        // The mirror case: points merging into one target have empty boxes between them at p = 1.
        // This must follow the source roles, because it holds the start values chosen there.
        if (match.targetRole == 1 || match.targetRole == 2)
        {
            endOutX = startOutX;
            endOutY = startOutY;
        }
        if (match.targetRole == 2 || match.targetRole == 3)
        {
            endInX = startInX;
            endInY = startInY;
        }
        // Flags, id and morph vector come from the source point; only position and handles are
        // blended.
        Point made = s;
        made.x = lerp(s.x, t.x);
        made.y = lerp(s.y, t.y);
        made.inX = lerp(startInX, endInX);
        made.inY = lerp(startInY, endInY);
        made.outX = lerp(startOutX, endOutX);
        made.outY = lerp(startOutY, endOutY);
        // No point has index -1, so the point goes in by x and the match list need not be in x
        // order. Once out holds 255 points, further ones are not taken.
        out.insertPoint(made, -1);
    }
}

// Eases p along a Bezier curve from (0, 0) to (1, 1) whose inner control points have y 0 and 1.
// With those heights y reduces to the two terms returned: t = 0.5 gives 0.5, t = 0.25 gives
// 0.15625. Without curves p comes back unchanged.
float UNO_MorphLogic::shapedPosition(float p)
{
    if (!hasCurves()) return p;
    const Array& source = *data->source;
    const BezierSegment easing({0.0f, 0.0f}, {source.morphEaseOut, 0.0f}, {1.0f - source.morphEaseIn, 1.0f},
                               {1.0f, 1.0f});
    const float t = easing.solveTFloat(p, -1.0f, 0.001f);
    return 3.0f * (1.0f - t) * t * t + t * t * t;
}

// Applies the easing itself, unlike morph, which uses p as given; passing an already shaped
// position would ease it twice. Without curves start and end are not written.
void UNO_MorphLogic::morphLoopRegion(float p, float& start, float& end)
{
    if (!hasCurves()) return;
    const float q = shapedPosition(p);
    const Array& s = *data->source;
    const Array& t = *data->target;
    start = s.loopStartX + (t.loopStartX - s.loopStartX) * q;
    end = s.loopEndX + (t.loopEndX - s.loopEndX) * q;
}

// Builds the source curve as its morph vectors ask: a point with a vector moves to (morphX,
// morphY), and the points between two such anchors keep their y and are spread in x in proportion.
// Point 0 is the first anchor and stays in place. Without vectors the result is a plain copy of
// the source.
void UNO_MorphLogic::buildVectorTarget()
{
    if (!data) return;
    Array& source = data->sourceCopy;
    Array& vectors = data->vectorTarget;
    vectors = source;
    const std::int32_t n = source.size();
    if (n < 2) return;
    std::int32_t anchor = 0, b = 0;
    for (std::int32_t step = 0; step < n - 1; ++step)
    {
        b = source.rightNeighbourByX(b);
        Point& point = source.points[b];
        const bool last = (point.flags & Flag::NoOutHandle) != 0;
        if (point.flags & Flag::HasMorphVector)
        {
            if (last)
            {
                // The last point always stays where it is, so a vector it carries is overwritten
                // in the source copy.
                point.morphX = point.x;
                point.morphY = point.y;
            }
        }
        else if (last && anchor != 0)
        {
            // After an earlier vector the last point closes the final stretch, so the points
            // behind that vector are spread up to it.
            point.morphX = point.x;
            point.morphY = point.y;
        }
        else
        {
            continue;
        }
        const Point& c = source.points[anchor];
        const float span = point.x - c.x;
        // With the anchor at x 0 and a point at 0.5 sent to 0.8, scale is 1.6 and a point at 0.25
        // lands on 0.4. A stretch of no width gives scale 0, which puts its inner points on the
        // anchor's new x.
        const float scale = span != 0.0f ? (point.morphX - vectors.points[anchor].x) / span : 0.0f;
        // Takes the indices between the anchors as the points between them, so the source must be
        // sorted by x.
        for (std::int32_t h = anchor + 1; h < b; ++h)
            vectors.points[h].x = vectors.points[anchor].x + (source.points[h].x - c.x) * scale;
        vectors.points[b].x = point.morphX;
        vectors.points[b].y = point.morphY;
        anchor = b;
    }
}

// --- point by point ------------------------------------------------------------------------

void PointByPoint_Morph::buildMatches()
{
    if (!hasCurves()) return;
    data->matchCount = 0;
    const std::int32_t ns = data->source->size(), nt = data->target->size();
    // A curve without points pairs with nothing.
    if (ns == 0 || nt == 0) return;
    const std::int32_t shorter = std::min(ns, nt);
    // The index of the shorter curve stops at its last point, which takes all the remaining
    // partners. With 3 source and 5 target points the pairs are (0,0), (1,1), (2,2), (2,3), (2,4).
    for (std::int32_t i = 0; i < std::max(ns, nt); ++i)
        data->appendMatch(std::min(i, ns == shorter ? shorter - 1 : i),
                          std::min(i, nt == shorter ? shorter - 1 : i));
    createMatches(data->matches, data->matchCount);
}

// --- peaks and valleys ---------------------------------------------------------------------

namespace
{
struct Extremum
{
    // The points first to last share one y, a plateau; a single point has both equal. An entry
    // that is not a peak is a valley.
    std::int32_t first = 0, last = 0;
    float value = 0.0f;
    bool peak = false;
};

// A list of at most one entry a point and two more.
struct Extrema
{
    Extremum entries[Array::kCapacity + 2];
    std::int32_t size = 0;

    void add(const Extremum& e)
    {
        if (size < static_cast<std::int32_t>(std::size(entries))) entries[size++] = e;
    }
    void erase(std::int32_t at, std::int32_t count)
    {
        // The copy runs towards lower indices, which std::copy allows for overlapping ranges.
        std::copy(entries + at + count, entries + size, entries + at);
        size -= count;
    }
    std::int32_t peaks() const
    {
        return static_cast<std::int32_t>(
            std::count_if(entries, entries + size, [](const Extremum& e) { return e.peak; }));
    }
};

// Lists peaks and valleys in turn, from left to right. The curve needs at least one point, since
// the last one is read before the loop; the caller returns early on an empty curve.
void findExtrema(const Array& curve, Extrema& out)
{
    const std::int32_t n = curve.size();
    out.size = 0;
    // Starting from the last point's y treats the curve as a cycle, so the first point counts as a
    // turn only if it differs from the end. For y 0, 1, 1, 0 the result is a peak over points 1 to
    // 2 and a valley at point 3.
    float previous = curve.points[n - 1].y;
    // The values -10 and 10 mean that no peak or valley is pending, so the y values must stay well
    // inside them.
    float maxValue = -10.0f, minValue = 10.0f;
    std::int32_t maxAt = 0, minAt = 0;
    bool rising = false;
    for (std::int32_t i = 0; i <= n; ++i)
    {
        // One step past the end uses a value beyond the curve, turning against the last direction,
        // so that a pending extremum is closed and added. Equal values change nothing, which is
        // how a plateau grows.
        const float v = i < n ? curve.points[i].y : (rising ? -9.0f : 9.0f);
        if (v > previous)
        {
            if (minValue < 10.0f && v > minValue)
            {
                out.add({minAt, i - 1, minValue, false});
                minValue = 10.0f;
            }
            if (v > maxValue)
            {
                maxValue = v;
                maxAt = i;
            }
            rising = true;
        }
        else if (v < previous)
        {
            if (maxValue > -10.0f && v < maxValue)
            {
                out.add({maxAt, i - 1, maxValue, true});
                maxValue = -10.0f;
            }
            if (v < minValue)
            {
                minValue = v;
                minAt = i;
            }
            rising = false;
        }
        previous = v;
    }
    // A flat curve has no turns; its first point then stands as a peak and its last as a valley,
    // so the list holds at least two entries.
    if (out.size == 0) out.add({0, 0, curve.points[0].y, true});
    if (out.size == 1) out.add({n - 1, n - 1, curve.points[n - 1].y, false});
}

// Takes the least prominent extremum out of the list with more peaks.
void thinOnce(Extrema& list)
{
    const std::int32_t size = list.size;
    // Measures how far an extremum stands from the mean of its two neighbours, wrapping at the
    // list's ends: 1 between 0 and 0.2 gives 0.9.
    const auto prominence = [&](std::int32_t k)
    {
        const Extremum& before = list.entries[(k - 1 + size) % size];
        const Extremum& after = list.entries[(k + 1) % size];
        return std::fabs(list.entries[k].value - 0.5f * (before.value + after.value));
    };
    std::int32_t weakestPeak = -1, weakestValley = -1;
    for (std::int32_t k = 0; k < size; ++k)
    {
        std::int32_t& weakest = list.entries[k].peak ? weakestPeak : weakestValley;
        if (weakest < 0 || prominence(k) < prominence(weakest)) weakest = k;
    }
    const auto atEnd = [&](std::int32_t k) { return k == 0 || k == size - 1; };
    std::int32_t remove = weakestPeak;
    if (weakestValley >= 0)
    {
        // When just one of the two candidates lies at an end of the list, the inner one goes, even
        // if it is the more prominent.
        if (atEnd(weakestPeak) && !atEnd(weakestValley))
            remove = weakestValley;
        else if (atEnd(weakestValley) && !atEnd(weakestPeak))
            remove = weakestPeak;
        else
            remove = prominence(weakestPeak) < prominence(weakestValley) ? weakestPeak : weakestValley;
    }
    if (remove < 0) return;
    if (atEnd(remove))
    {
        // Removing a valley here leaves the peak count as it was, so the caller may need more than
        // one pass to even out the peaks.
        list.erase(remove, 1);
        return;
    }
    // An inner extremum merges into its neighbours: the left one keeps the lower (for a
    // peak) or higher (for a valley) of the two values and reaches to the right one's end.
    Extremum& left = list.entries[remove - 1];
    const Extremum& right = list.entries[remove + 1];
    left.value =
        list.entries[remove].peak ? std::min(left.value, right.value) : std::max(left.value, right.value);
    left.last = right.last;
    // Takes out the extremum and its right neighbour, so three entries become one and peaks and
    // valleys still alternate. Valley 0.2, peak 0.5, valley 0.1 become one valley of 0.1.
    list.erase(remove, 2);
}

// Appends the matches along the straight walk of the cursor to (p, q).
void connect(UNO_MorphLogic::morphData& data, float& a, float& b, std::int32_t p, std::int32_t q)
{
    // Shared by all calls and threads, hence atomic. It thins the alert to one line for every
    // 10000 steps made with 200 or more matches.
    static std::atomic<std::int32_t> countdown{10000};
    const auto round = [](float v) { return static_cast<std::int32_t>(std::floor(v + 0.5f)); };
    const std::int32_t ra = round(a), rb = round(b);
    // The side with further to go advances one point a step and the other by a fraction. From
    // (0,0) to (2,4) this appends (1,1), (1,2), (2,3), (2,4). The starting pair is not appended,
    // so the caller must have added it.
    const std::int32_t steps = std::max(p - ra, q - rb);
    if (steps == 0) return;
    if (steps > 0)
    {
        const float da = static_cast<float>(p - ra) / static_cast<float>(steps);
        const float db = static_cast<float>(q - rb) / static_cast<float>(steps);
        for (std::int32_t s = 0; s < steps; ++s)
        {
            a += da;
            b += db;
            if (data.matchCount >= 200 && countdown.fetch_sub(1, std::memory_order_relaxed) <= 1)
            {
                countdown.store(10000, std::memory_order_relaxed);
                AM_STD::logPrintf("ALERT! numInterConnects >= 100: %d", data.matchCount);
            }
            data.appendMatch(round(a), round(b));
        }
    }
    // Sets the cursor to whole numbers, so rounding errors of the steps do not carry into the next
    // walk.
    a = static_cast<float>(p);
    b = static_cast<float>(q);
}
} // namespace

void PeaksAndValleys_Morph::buildMatches()
{
    if (!data)
    {
        AM_STD::logPrintf("MorphData == nullptr");
        return;
    }
    if (!data->source)
    {
        AM_STD::logPrintf("MorphData->source == nullptr");
        return;
    }
    if (!data->target)
    {
        AM_STD::logPrintf("MorphData->target == nullptr");
        return;
    }
    data->matchCount = 0;
    data->matchesDropped = false;
    Array& source = data->sourceCopy;
    Array& target = data->targetCopy;
    if (target.size() < 2) AM_STD::logPrintf("ugh, no points here");
    if (source.size() < 2) AM_STD::logPrintf("ugh, no points here two");
    if (target.size() == 0 || source.size() == 0) return;
    // Both curves must start at x 0; the correction goes into the copies, which morph reads as
    // well.
    if (target.points[0].x != 0.0f)
    {
        AM_STD::logPrintf("L[0].x() is %.7f", static_cast<double>(target.points[0].x));
        target.points[0].x = 0.0f;
    }
    if (source.points[0].x != 0.0f)
    {
        AM_STD::logPrintf("U[0].x() is %.7f", static_cast<double>(source.points[0].x));
        source.points[0].x = 0.0f;
    }
    Extrema up, low;
    findExtrema(source, up);
    findExtrema(target, low);
    // Extrema are paired by their place in the list, so both lists need the same number of peaks.
    // Each pass shortens the list with more of them, and the guard bounds the loop in any case.
    for (std::int32_t guard = 0; up.peaks() != low.peaks() && guard < 2 * Array::kCapacity; ++guard)
        thinOnce(up.peaks() > low.peaks() ? up : low);
    if (up.size > 0 && low.size > 0 && up.entries[0].peak != low.entries[0].peak)
    {
        // Exactly one list starts with a valley here. Dropping that valley lets both begin with a
        // peak, so that peaks meet peaks and valleys meet valleys.
        if (!up.entries[0].peak) up.erase(0, 1);
        if (!low.entries[0].peak) low.erase(0, 1);
    }
    for (Extrema* list : {&up, &low})
    {
        const Array& curve = list == &up ? source : target;
        const std::int32_t n = curve.size();
        // The shorter list is filled up with the curve's last point, so no extremum of the longer
        // one is left without a partner.
        while (list->size < std::max(up.size, low.size))
            list->add({n - 1, n - 1, curve.points[n - 1].y, false});
    }
    data->appendMatch(0, 0);
    float a = 0.0f, b = 0.0f;
    for (std::int32_t k = 0; k < up.size && k < low.size; ++k)
    {
        const Extremum& s = up.entries[k];
        const Extremum& t = low.entries[k];
        connect(*data, a, b, s.first, t.first);
        // A plateau is walked along its whole length, start to start and then end to end; if the
        // other side is a single point, the plateau's points all go to it.
        if (s.first != s.last || t.first != t.last) connect(*data, a, b, s.last, t.last);
    }
    connect(*data, a, b, source.size() - 1, target.size() - 1);
    createMatches(data->matches, data->matchCount);
}

// --- closest x and closest xy --------------------------------------------------------------

float ClosestX_Morph::distance(const Point& candidate, float scaledX, float) const
{
    return std::fabs(candidate.x - scaledX);
}

float ClosestXY_Morph::distance(const Point& candidate, float scaledX, float y) const
{
    // The factor makes x count more than y: a difference of 0.1 in x weighs as much as 0.314 in y.
    return length(3.14f * candidate.x - 3.14f * scaledX, candidate.y - y);
}

void ClosestX_Morph::buildMatches()
{
    if (!hasCurves()) return;
    data->matchCount = 0;
    data->matchesDropped = false;
    // Matching uses the source as moved by its morph vectors; the indices stay those of the
    // source, so the matches still fit morph.
    buildVectorTarget();
    const Array& g = data->vectorTarget;
    Array& target = data->targetCopy;
    const std::int32_t ng = g.size(), nt = target.size();
    if (ng == 0 || nt == 0) return;
    // Brings both curves to a common width before comparing. With a source 1 wide and a target 2
    // wide, sx is 2 and a source point at 0.25 looks for a target near 0.5.
    const float sx = widthRatio(target.maxX(), g.maxX()), tx = widthRatio(g.maxX(), target.maxX());
    data->appendMatch(0, 0);
    // The Selected bit marks the targets already matched, so marks from the editor have to go
    // first.
    for (std::int32_t k = 0; k < nt; ++k)
        target.points[k].flags &= static_cast<std::uint16_t>(~(Flag::Selected | Flag::SegmentSelected));
    // The nearest point, the lowest index on ties.
    const auto nearest = [this](const Array& in, float scaledX, float y)
    {
        // A point at a distance of 1000 or more, or one that is NaN, is never taken; if none
        // qualifies the result is -1 and the caller adds no match.
        float best = 1000.0f;
        std::int32_t found = -1;
        for (std::int32_t k = 0; k < in.size(); ++k)
        {
            const float d = distance(in.points[k], scaledX, y);
            if (d < best)
            {
                best = d;
                found = k;
            }
        }
        return found;
    };
    for (std::int32_t i = 1; i <= ng - 2; ++i)
    {
        const std::int32_t k = nearest(target, sx * g.points[i].x, g.points[i].y);
        if (k < 0) continue;
        data->appendMatch(i, k);
        target.points[k].flags |= Flag::Selected;
    }
    // The second pass gives each inner target that no source point chose its nearest source point,
    // so no target point is lost. Such a target occurs once in the list, so its place there does
    // not matter to createMatches.
    for (std::int32_t k = 1; k <= nt - 2; ++k)
    {
        if (target.points[k].flags & Flag::Selected) continue;
        const std::int32_t j = nearest(g, tx * target.points[k].x, target.points[k].y);
        if (j >= 0) data->appendMatch(j, k);
    }
    // The end pair comes last because it has the highest source index, which keeps the order that
    // the target roles rely on.
    data->appendMatch(ng - 1, nt - 1);
    createMatches(data->matches, data->matchCount);
}

// --- crossfade -----------------------------------------------------------------------------

void Crossfade_Morph::buildMatches()
{
    if (!hasCurves()) return;
    const Array& source = *data->source;
    const Array& target = *data->target;
    Array& c = data->workC;
    Array& d = data->workD;
    c = source;
    d = target;
    const float wc = source.maxX(), wd = target.maxX();
    for (std::int32_t i = 0; i < UNO_MorphLogic::kSamples; ++i)
    {
        const float at = static_cast<float>(i) / static_cast<float>(UNO_MorphLogic::kSamples - 1);
        // The last sample falls exactly on position 1. Each curve is sampled over its own width,
        // so equal indices mean equal relative positions.
        data->sourceSamples[i] = source.valueAt(wc * at, true);
        data->targetSamples[i] = target.valueAt(wd * at, true);
    }
    // Both curves on one grid of x.
    const float toD = widthRatio(wd, wc), toC = widthRatio(wc, wd);
    // The x values come from the untouched curves, not from the work curves that are growing. A
    // split keeps the shape and does nothing where a point already stands.
    for (std::int32_t i = 0; i < source.size(); ++i)
        d.splitAtX(source.points[i].x * toD);
    for (std::int32_t i = 0; i < target.size(); ++i)
        c.splitAtX(target.points[i].x * toC);
    // Vertical steps in one curve get a point of the same x in the other.
    for (std::int32_t o = 0; o + 1 < c.size() && o + 1 < d.size(); ++o)
    {
        // Points that already line up need nothing. With c at 0, 0.5, 1 and d at 0, 0.5, 0.5, 1,
        // the points at index 2 differ, and c's point 1 is doubled to give 0, 0.5, 0.5, 1.
        if (c.points[o + 1].x == d.points[o + 1].x * toC) continue;
        if (c.points[o].x != c.points[o + 1].x && d.points[o].x == d.points[o + 1].x)
            c.insertPoint(c.points[o], o);
        else if (c.points[o].x == c.points[o + 1].x)
            d.insertPoint(d.points[o], o);
    }
    data->matchCount = 0;
    data->appendMatch(0, 0);
    data->appendMatch(source.size() - 1, target.size() - 1);
    // Must come after the splits and insertions, which work on handle fractions. From here on
    // workC and workD hold absolute control points, as morph expects.
    c.handlesToAbsolute();
    d.handlesToAbsolute();
    data->controlPointCount = 0;
    for (std::int32_t i = 0; i + 1 < source.size() && i < c.size() && i < d.size(); ++i)
    {
        data->controlPoints[data->controlPointCount++] = {c.points[i].outX, c.points[i].outY};
        data->controlPoints[data->controlPointCount++] = {d.points[i].outX, d.points[i].outY};
        // Two entries are added a segment, so the list stops at 252 at the latest.
        if (data->controlPointCount > 250) break;
    }
}

void Crossfade_Morph::morph(float t, Array& out)
{
    out.pointCount = 0;
    if (!hasCurves()) return;
    const Array& c = data->workC;
    const Array& d = data->workD;
    // Takes the header, flags and ids from the source's work curve; the loop below replaces
    // positions and handles.
    out = c;
    const std::int32_t n = std::min(c.size(), d.size());
    out.pointCount = n;
    const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    for (std::int32_t i = 0; i < n; ++i)
    {
        Point& p = out.points[i];
        const Point &a = c.points[i], &b = d.points[i];
        p.x = lerp(a.x, b.x);
        p.y = lerp(a.y, b.y);
        p.inX = lerp(a.inX, b.inX);
        p.inY = lerp(a.inY, b.inY);
        p.outX = lerp(a.outX, b.outX);
        p.outY = lerp(a.outY, b.outY);
    }
    // The control points follow the interpolated handle angle and length; a control point
    // that would cross the vertical through the straight interpolation stops on it.
    const auto polar = [t](float ax, float ay, float bx, float by, float& angle, float& size)
    {
        const float la = length(ax, ay), lb = length(bx, by);
        size = la + (lb - la) * t;
        // A handle without length or with no width in x has no usable angle here; the caller then
        // keeps the straight interpolation already stored in the point.
        if (size == 0.0f || ax == 0.0f || bx == 0.0f) return false;
        // The angle is measured from the direction of falling y, so sine gives x and minus cosine
        // gives y. Handles with positive x have angles between 0 and pi, so blending cannot jump
        // across the seam of atan2. (1, 0) and (1, -1) at t = 0.5 give 67.5 degrees and a size of
        // about 1.207.
        const float alpha = std::atan2(ax, -ay), beta = std::atan2(bx, -by);
        angle = alpha + (beta - alpha) * t;
        return true;
    };
    for (std::int32_t i = 0; i + 1 < n; ++i)
    {
        Point& p = out.points[i];
        Point& q = out.points[i + 1];
        float angle = 0.0f, size = 0.0f;
        if (polar(c.points[i].outX - c.points[i].x, c.points[i].outY - c.points[i].y,
                  d.points[i].outX - d.points[i].x, d.points[i].outY - d.points[i].y, angle, size))
        {
            const BezierSegment::Point from{p.x, p.y};
            const BezierSegment::Point to{p.x + std::sin(angle) * size, p.y - std::cos(angle) * size};
            BezierSegment::Point cross;
            if (intersectSegmentWithLine(from, to, {p.outX, p.outY}, {p.x, p.y + 1.0f}, cross) == 1)
            {
                p.outX = cross.x;
                p.outY = cross.y;
            }
            else
            {
                p.outX = to.x;
                p.outY = to.y;
            }
        }
        const Point &cn = c.points[i + 1], &dn = d.points[i + 1];
        // An in-handle points left, so the vector is taken from the control point to the curve
        // point to keep its x positive. That is why the signs of sine and cosine are swapped
        // below.
        if (polar(cn.x - cn.inX, cn.y - cn.inY, dn.x - dn.inX, dn.y - dn.inY, angle, size))
        {
            const BezierSegment::Point from{q.x, q.y};
            const BezierSegment::Point to{q.x - std::sin(angle) * size, q.y + std::cos(angle) * size};
            BezierSegment::Point cross;
            if (intersectSegmentWithLine(from, to, {q.inX, q.inY}, {q.inX, q.inY + 1.0f}, cross) == 1)
            {
                q.inX = cross.x;
                q.inY = cross.y;
            }
            else
            {
                q.inX = to.x;
                q.inY = to.y;
            }
        }
    }
    // The blend ran on absolute control points; out must go back to fractions, the form that Array
    // keeps its handles in.
    out.handlesToRelative();
}

// --- the set -------------------------------------------------------------------------------

MorphSet::MorphSet()
{
    // The five logics get the address of this set's one morphData, so building matches for one
    // type replaces what another had built. The loop must cover every type that logic knows.
    for (std::int32_t k = 0; k < 5; ++k)
        logic(k)->setMorphData(&data);
}

UNO_MorphLogic* MorphSet::logic(std::int32_t morphType)
{
    // The numbers follow the order of kMorphTypeNames, and curves store them as their morph type,
    // so they must not be rearranged.
    switch (morphType)
    {
    case 0:
        return &crossfade;
    case 1:
        return &pointByPoint;
    case 2:
        return &closestX;
    case 3:
        return &closestXY;
    case 4:
        return &peaksAndValleys;
    default:
        return nullptr;
    }
}

bool MorphSet::prepare(const Array& source, const Array& target)
{
    // The curves must be in place before buildMatches reads them. With an unknown type they are
    // replaced all the same, while inUse becomes null and the result is false.
    data.setCurves(source, target);
    inUse = logic(source.morphType);
    if (!inUse)
    {
        AM_STD::logPrintf("unknown MorphLogic %d", source.morphType);
        return false;
    }
    inUse->buildMatches();
    return true;
}
} // namespace UnoSpline
