#pragma once

#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <cstdint>

// Morphs between two curves of a curve set: a logic pairs the points of the source and the
// target once ("matches"), then renders the curve at any position between them. The source
// curve's morph type chooses the logic. Everything works on fixed tables: nothing here
// allocates, locks or keeps state beyond its morph data.
namespace UnoSpline
{
// One pair of points; a role tells, for the side whose point takes part in several
// matches (a fan), 0 only this match, 1 the first, 2 a middle one, 3 the last (ordered by
// the partner's index).
struct Match
{
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int32_t sourceRole = 0;
    std::int32_t targetRole = 0;
};

// Assigns the roles of both sides; logs "createMatches error 1" to "... 4" for a list whose
// target-side fans are out of order, and assigns them all the same.
void createMatches(Match* list, std::int32_t count);

class UNO_MorphLogic
{
public:
    static constexpr std::int32_t kMaxMatches = 256;
    static constexpr std::int32_t kSamples = 128;
    static constexpr std::int32_t kMaxControlPoints = 512;

    // The two curves and the tables the logics share; one morph data serves the five
    // logics of one owner. About 90 KB: owners keep it on the heap.
    struct morphData
    {
        morphData() = default;
        virtual ~morphData() = default;
        morphData(const morphData&) = delete;
        morphData& operator=(const morphData&) = delete;

        // Copies both curves (the caller's stay as they are), their widths, and copies
        // with absolute handles.
        virtual void setCurves(const Array& sourceCurve, const Array& targetCurve);
        // Appends a match; past the table's 256 the match is dropped, logged once.
        void appendMatch(std::int32_t sourceIndex, std::int32_t targetIndex);

        const Array* source = nullptr;
        const Array* target = nullptr;
        Array sourceCopy, targetCopy;
        float sourceWidth = 0.0f, targetWidth = 0.0f;
        Array workC, workD;                   // the logics' own working curves
        Array absoluteSource, absoluteTarget; // handles as control points
        Array vectorTarget;                   // the source with its morph vectors applied
        float sourceSamples[kSamples] = {};
        float targetSamples[kSamples] = {};
        std::int32_t matchCount = 0;
        Match matches[kMaxMatches];
        bool matchesDropped = false;
        std::int32_t controlPointCount = 0;
        BezierSegment::Point controlPoints[kMaxControlPoints];
    };

    UNO_MorphLogic() = default;
    virtual ~UNO_MorphLogic() = default;
    UNO_MorphLogic(const UNO_MorphLogic&) = delete;
    UNO_MorphLogic& operator=(const UNO_MorphLogic&) = delete;

    virtual void setMorphData(morphData* d) { data = d; }
    // Fills the match list of the morph data from its two curves.
    virtual void buildMatches() = 0;
    // The curve at position p: the source at exactly 0, the target at exactly 1, else one
    // point a match, interpolated, inserted in x order (not cleaned up).
    virtual void morph(float p, Array& out);
    virtual void morphLoopRegion(float p, float& start, float& end);
    virtual const Array* getSource() const { return data ? data->source : nullptr; }
    virtual const Array* getTarget() const { return data ? data->target : nullptr; }
    virtual bool hasCurves() const { return getSource() && getTarget(); }
    // The position through the source's easing curve (its ease-out and ease-in shapes).
    virtual float shapedPosition(float p);
    virtual void morphShaped(float p, Array& out) { morph(shapedPosition(p), out); }
    // The source with every morph-vector point moved to its vector and the points between
    // two such anchors spread in x, into the vector target.
    virtual void buildVectorTarget();

protected:
    morphData* data = nullptr;
};

class PointByPoint_Morph : public UNO_MorphLogic
{
public:
    void buildMatches() override;
};

class Crossfade_Morph : public UNO_MorphLogic
{
public:
    void buildMatches() override;
    void morph(float p, Array& out) override;
};

class PeaksAndValleys_Morph : public UNO_MorphLogic
{
public:
    void buildMatches() override;
};

class ClosestX_Morph : public UNO_MorphLogic
{
public:
    void buildMatches() override;

protected:
    // The distance the pairing minimises between a point and a scaled x.
    virtual float distance(const Point& candidate, float scaledX, float y) const;
};

class ClosestXY_Morph : public ClosestX_Morph
{
protected:
    float distance(const Point& candidate, float scaledX, float y) const override;
};

// The five logics of one owner over one morph data, in morph type order.
class MorphSet
{
public:
    MorphSet();
    MorphSet(const MorphSet&) = delete;
    MorphSet& operator=(const MorphSet&) = delete;

    // Loads the curves, picks the logic by the source's morph type and builds its matches;
    // false (logged "unknown MorphLogic %d") for a type outside 0 .. 4.
    bool prepare(const Array& source, const Array& target);
    UNO_MorphLogic* logic(std::int32_t morphType);
    UNO_MorphLogic* current() const { return inUse; }
    UNO_MorphLogic::morphData& morphData() { return data; }

private:
    UNO_MorphLogic::morphData data;
    Crossfade_Morph crossfade;
    PointByPoint_Morph pointByPoint;
    ClosestX_Morph closestX;
    ClosestXY_Morph closestXY;
    PeaksAndValleys_Morph peaksAndValleys;
    UNO_MorphLogic* inUse = nullptr;
};
} // namespace UnoSpline
