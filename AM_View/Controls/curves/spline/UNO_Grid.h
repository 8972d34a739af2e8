#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The grids the unordered spline editor lays over a curve: where the vertical and the
// horizontal lines lie, which vertical lines are major, their labels, where a dragged
// position snaps to and how a position reads in grid units. x is a normalised curve
// position (0 .. curve width), y runs 0 .. 1.
struct UNO_GridPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// The editor holds both grids as members and asks them through this interface only.
class Abstract_UNO_Grid
{
public:
    // Called before every drawing with the curve-unit width of 8 screen pixels.
    virtual void prepare(float minimumSpacing, float curveWidth) = 0;
    virtual std::int32_t numXLines(float curveWidth) const = 0;
    virtual float xLinePosition(std::int32_t index) const = 0;
    virtual void xLineLabel(std::int32_t index, char* text, std::size_t size) const = 0;
    virtual bool isMajorXLine(std::int32_t index) const = 0;
    virtual std::int32_t numYLines() const = 0;
    virtual float yLinePosition(std::int32_t index) const = 0;
    virtual void yLineLabel(std::int32_t index, char* text, std::size_t size) const = 0;
    virtual UNO_GridPoint snap(UNO_GridPoint p, bool snapX, bool snapY) const = 0;
    // bar, when given, receives the 1-based bar of a bar.step grid.
    virtual UNO_GridPoint toGridUnits(UNO_GridPoint p, std::int32_t* bar = nullptr) const = 0;

protected:
    ~Abstract_UNO_Grid() = default;
};

// Bars of xDivisions steps over x, yDivisions bands over y.
class UNO_Grid_NormalizedAdjustable : public Abstract_UNO_Grid
{
public:
    std::int32_t xDivisions = 4;
    std::int32_t yDivisions = 4;
    bool plainNumbering = false; // lines read 1, 2, 3 ... instead of bar.step

    UNO_Grid_NormalizedAdjustable() = default;
    UNO_Grid_NormalizedAdjustable(std::int32_t xDiv, std::int32_t yDiv, bool plain)
        : xDivisions(xDiv), yDivisions(yDiv), plainNumbering(plain)
    {
    }
    virtual ~UNO_Grid_NormalizedAdjustable() = default;

    void prepare(float minimumSpacing, float curveWidth) override;
    std::int32_t numXLines(float curveWidth) const override;
    float xLinePosition(std::int32_t index) const override;
    void xLineLabel(std::int32_t index, char* text, std::size_t size) const override;
    bool isMajorXLine(std::int32_t index) const override;
    std::int32_t numYLines() const override;
    float yLinePosition(std::int32_t index) const override;
    void yLineLabel(std::int32_t index, char* text, std::size_t size) const override;
    UNO_GridPoint snap(UNO_GridPoint p, bool snapX, bool snapY) const override;
    UNO_GridPoint toGridUnits(UNO_GridPoint p, std::int32_t* bar = nullptr) const override;

protected:
    float snapY(float y) const;
};

// Harmonic numbers 1 .. 1024 on a logarithmic x (x = log2(h) / 10) over a curve of width
// 1; the horizontal lines are the normalised grid's. Lines thin out to every 2nd, 4th ...
// harmonic where the octaves crowd on screen.
class UNO_Grid_LogarithmicX : public UNO_Grid_NormalizedAdjustable
{
public:
    using UNO_Grid_NormalizedAdjustable::UNO_Grid_NormalizedAdjustable;

    std::vector<float> xPositions; // rebuilt by prepare; empty (no lines) before it

    void prepare(float minimumSpacing, float curveWidth) override;
    std::int32_t numXLines(float curveWidth) const override;
    float xLinePosition(std::int32_t index) const override;
    void xLineLabel(std::int32_t index, char* text, std::size_t size) const override;
    bool isMajorXLine(std::int32_t index) const override;
    UNO_GridPoint snap(UNO_GridPoint p, bool snapX, bool snapY) const override;
    UNO_GridPoint toGridUnits(UNO_GridPoint p, std::int32_t* bar = nullptr) const override;

private:
    bool inTable(std::int32_t index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < xPositions.size();
    }
};
