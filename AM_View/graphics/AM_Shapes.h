#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Shape.h"

// The vector shapes of skins: boxes, value arcs and tick scales for knobs, stars,
// pointers, hexagonal rectangles, the animated cell grid and the two stroke test shapes.

// A filled rectangle with rounded corners and an optional outline. border x 25 is the
// outline width, radius x 100 the corner radius, both in pixels and limited to half the
// rectangle. Slots: 0 fill, 1 outline.
class AM_RoundRect : public AM_Shape
{
public:
    AM_RoundRect(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "rounded rect"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* name, std::int32_t id, const char* value) override;
    void takeUnrecordedValues(const AM_Shape& other) override;
    std::int32_t getNumColours() const override { return 2; }
    std::int32_t getNumParameters() override { return 2; }
    const char* getParameterName(std::int32_t i) override;
    void dragParameter(std::int32_t i, float delta) override;

    float border = 0.1f;
    float radius = 0.1f;
};

// A rounded box with a caption band of `caption` pixels across its top and a two-tone
// outline. Slots: 0 body, 1 band, 2 outline (its upper-left half when slot 3 is set),
// 3 the lower-right half. Alpha is not applied.
class AM_CaptionRect : public AM_Shape
{
public:
    AM_CaptionRect(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "captioned rect"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* name, std::int32_t id, const char* value) override;
    void takeUnrecordedValues(const AM_Shape& other) override;
    std::int32_t getNumColours() const override { return 4; }
    std::int32_t getNumParameters() override { return 3; }
    const char* getParameterName(std::int32_t i) override;
    void dragParameter(std::int32_t i, float delta) override;

    float border = 0.1f;
    float radius = 0.1f;
    float caption = 12.0f;
};

// A value arc for knobs: a ring sector whose angles, radii and colour follow the
// position, as a plain arc, rounded single-sided or bipolar bars, or an arc knob over a
// full track. Angles in degrees, 0 up, clockwise on screen.
class AM_ShapeCirc : public AM_Shape
{
public:
    enum Option : std::int32_t
    {
        kArc = 0,
        kRoundedUni = 1,
        kRoundedBi = 2,
        kArcKnob = 3,
    };

    AM_ShapeCirc(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "circ"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    // An arc between the moving edges of the positions from and to (the edge of position t
    // is where the arc painted at t ends), in the radii and colour of `to`; the rounded
    // styles paint `to`.
    void paintSpan(AM_Context& context, const AM_Rect& rect, float from, float to, float alpha) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::int32_t getNumColours() const override { return 4; }
    void getColourName(std::int32_t i, char* buffer, std::size_t size) override;

    float rotateMin = -135.0f;
    float angleMin = 1.0f;
    float innerMin = 0.4f;
    float outerMin = 0.4f;
    float rotateMax = -135.0f;
    float angleMax = 270.0f;
    float innerMax = 0.45f;
    float outerMax = 0.45f;
    float optionSize = 50.0f;
    std::int32_t shapeOption = kArc;
    float centreX = 0.5f;
    float centreY = 0.5f;
    // Working values of the rounded styles, kept from the last paint.
    float currentStart = 0.0f;
    float currentEnd = 0.0f;
    float currentOptionSize = 0.0f;

private:
    void paintRounded(AM_Context& context, const AM_Rect& rect, float position);
    // The arc styles at position t; with an origin, from the edge of that position.
    void paintArc(AM_Context& context, const AM_Rect& rect, float t, float alpha, const float* origin);
    float startAngle(float t) const { return rotateMin + (rotateMax - rotateMin) * t; }
    float endAngle(float t) const { return startAngle(t) + angleMin + (angleMax - angleMin) * t; }
};

// A scale of ticks (shape 0) or dots (shape 1) around the centre, with numDivs smaller
// division ticks between the numTicks major ones, coloured along the ring.
class AM_ShapeTickRing : public AM_Shape
{
public:
    AM_ShapeTickRing(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "tick ring"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // Also writes the values the record lines leave out as defaults where a new tick ring
    // starts elsewhere, so the skin reads back what was saved.
    void writeProperties(std::FILE* file) override;
    std::int32_t getNumColours() const override { return 1; }

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float numTicks = 5.0f;
    float numDivs = 0.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float tickWidth = 2.0f;
    float divWidth = 1.0f;
    float divLen = 0.0f;
    float shape = 0.0f;
    // How many polygons the last paint filled.
    std::int32_t ticksDrawn = 0;
};

// A regular polygon with rounded corners and bowed edges that turns with the position.
// Slots: 0 fill (alpha applies), 1 outline (drawn as it is).
class AM_ShapeStar : public AM_Shape
{
public:
    // The paint buffer; 23 edges (the most skin text may ask for) with ten-point corners
    // and bowed edges need 460.
    static constexpr std::int32_t kPaintCapacity = 600;
    static constexpr float kMinEdges = 3.0f;
    static constexpr float kMaxEdges = 23.0f;

    AM_ShapeStar(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "star shape"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* name, std::int32_t id, const char* value) override;
    void takeUnrecordedValues(const AM_Shape& other) override;
    std::int32_t describeProperties(AM_View_Property*) override { return 0; }
    std::int32_t getNumColours() const override { return 2; }
    std::int32_t getNumParameters() override { return 6; }
    const char* getParameterName(std::int32_t i) override;
    void dragParameter(std::int32_t i, float delta) override;
    std::int32_t getOutline(vec2* points, const AM_Rect& rect, float position, float extra,
                            std::int32_t capacity) override;

    // The polygon of count n around (cx, cy), radius R, corner radius rc, bow k, turned
    // by rotation radians (0 right, clockwise on screen): n, n j or 2 n j points with j
    // the corner points (at most 10). points holds room for 2 n 10.
    static std::int32_t buildPolygon(vec2* points, float cx, float cy, float radius, float cornerRadius,
                                     float bow, float rotation, std::int32_t count);

    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    float numEdges = 5.0f;
    float cornerRadius = 0.0f;
    float edgeBow = 0.0f;
    float outlineWidth = 0.0f;

private:
    std::int32_t edgeCount() const;
    std::int32_t build(vec2* points, const AM_Rect& rect, float position, bool plain) const;
};

// A triangular pointer for knobs, turning from minAngle to maxAngle (0 up).
class AM_ShapeRotateTri : public AM_Shape
{
public:
    AM_ShapeRotateTri(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "rotate tri"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::int32_t getNumColours() const override { return 1; }
    // Three points (back corner, tip, back corner) and a fourth equal to the third.
    std::int32_t getOutline(vec2* points, const AM_Rect& rect, float position, float extra,
                            std::int32_t capacity) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float arrowAngle = 60.0f;
};

// A rectangle whose left and right sides are pointed like a hexagon; hexOut percent of
// the width insets the top and bottom edges.
class AM_ShapeHexaRect : public AM_Shape
{
public:
    AM_ShapeHexaRect(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "hexarect"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::int32_t getNumColours() const override { return 1; }
    // 6 or 8 points and one more equal to the first: room for 10.
    std::int32_t getOutline(vec2* points, const AM_Rect& rect, float position, float extra,
                            std::int32_t capacity) override;

    // The outline editor controls draw, on the rectangle shrunk by one unit: appends 6
    // or 8 points, none when insetPercent is not above 0.
    static std::int32_t rayIntersect(std::vector<vec2>& points, float insetPercent, const AM_Rect& rect);

    float hexOut = 0.0f;
};

// An activator-inhibitor cellular automaton on a wrapping 256 x 256 grid, drawn as grey
// squares. One generation is computed on every sixth paint, counted over all cell shapes.
class AM_CellShape : public AM_Shape
{
public:
    static constexpr std::int32_t kGridSize = 256;

    AM_CellShape(AM_ViewMan* viewMan, std::int32_t id);
    ~AM_CellShape() override;
    const char* typeName() const override { return "Cell Shape"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::int32_t getNumColours() const override { return 1; }

    void generation();
    float& cell(std::int32_t column, std::int32_t row) { return grid[row][column]; }
    // The countdown shared by every cell shape (tests set it).
    static std::int32_t& sharedCountdown();

    float radius1 = 10.0f;
    float radius2 = 20.0f;
    float weight1 = 1.0f;
    float weight2 = 1.0f;
    float offset = 0.0f;
    float seedMark = 0.0f;
    float restart = 1.0f;

private:
    void seed();

    float* grid[kGridSize] = {};
};

// Five draggable points (percent of the rectangle) outlined as a round-capped polyline,
// with an orange hairline around the outline.
class AM_MiterTest : public AM_Shape
{
public:
    AM_MiterTest(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "miter test"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::int32_t getNumColours() const override { return 2; }

    float xs[5] = {0.0f, 25.0f, 50.0f, 75.0f, 100.0f};
    float ys[5] = {0.0f, 25.0f, 50.0f, 75.0f, 100.0f};
    float lineWidth = 10.0f;
    // The stroke outline of the last paint.
    std::vector<vec2> outline;
};

// A circle of Radius around the third of five points, stroked with Line Width.
class AM_RingTest : public AM_MiterTest
{
public:
    AM_RingTest(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "ring test"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    float ringRadius = 1.0f;
};
