/*
 * Builds drawable layers from parsed SVG shapes and paints them scaled into a rectangle. Loading
 * parses the text, builds the layers, marks the morph layers and then looks for runs of
 * rectangles, in that order, because the later steps read what the earlier ones set. Painting
 * first refreshes the drawn colours if needed, then goes through the layers, filling a run in one
 * call where that is allowed and drawing the others one by one. Every layer has two colour
 * numbers, the even one for its stroke and the odd one for its fill. The same paths can also be
 * read out as the points of a curve.
 */
#include "AM_View/graphics/AM_View_SVG.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{
const char* const kParameterNames[AM_View_SVG::kNumParameters] = {
    "borderX", "borderY", "shiftX", "shiftY", "flexRatio", "minShapeSize", "maxShapeSize"};

// The order has to match kParameterNames, since a property is read and written by its name but
// used through these indices.
enum Parameter
{
    kBorderX,
    kBorderY,
    kShiftX,
    kShiftY,
    kFlexRatio,
};

// Never returns null, which lets buildLayers dereference the result. The first stop becomes the
// colour itself and the later ones are added to it, so three stops give one AM_Colour with two
// more added. No paint, or a gradient without stops, gives transparent black.
std::unique_ptr<AM_Colour> makeColour(AM_ViewMan* owner, const SvgPaint& paint)
{
    auto c = std::make_unique<AM_Colour>(owner, "svg", 0u);
    if (paint.kind == SvgPaint::kColour)
        c->setRGBAf(paint.red, paint.green, paint.blue, 1.0f);
    else if (paint.kind == SvgPaint::kGradient && !paint.stops.empty())
    {
        // Only the stops count; the gradient's geometry, transform and spread do not.
        const SvgGradientStop& first = paint.stops.front();
        c->setRGBAf(first.red, first.green, first.blue, 1.0f);
        c->setLocation(first.offset);
        for (std::size_t i = 1; i < paint.stops.size(); ++i)
        {
            const SvgGradientStop& s = paint.stops[i];
            auto* e = new AM_Colour(owner, "svg", 0u);
            e->setRGBAf(s.red, s.green, s.blue, 1.0f);
            e->setLocation(s.offset);
            c->add(e);
        }
    }
    else
        c->setRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    return c;
}

bool sameComponents(const AM_Colour& a, const AM_Colour& b)
{
    float x[4], y[4];
    a.getRGBAf(x);
    b.getRGBAf(y);
    return std::equal(x, x + 4, y);
}

bool equalPoints(const vec2& a, const vec2& b)
{
    return a.x == b.x && a.y == b.y;
}

BezierSegment segmentAt(const vec2* p)
{
    return {toPoint(p[0]), toPoint(p[1]), toPoint(p[2]), toPoint(p[3])};
}

// All four points are kBreakMarker; this separates the outlines that share one SplineArray.
BezierSegment breakSegment()
{
    const BezierSegment::Point b = toPoint(kBreakMarker);
    return {b, b, b, b};
}

// The segments of one outline (start, then three points per segment), placed, with a
// straight closing segment when it is closed and does not end where it starts, then a
// break.
void appendOutline(SplineArray& out, const std::vector<vec2>& points, std::size_t count, bool closed,
                   const AM_View_SVG::Placement& at)
{
    std::vector<vec2> placed(count);
    for (std::size_t i = 0; i < count; ++i)
        placed[i] = {at.originX + at.scaleX * points[i].x, at.originY + at.scaleY * points[i].y};
    for (std::size_t s = 0; 3 * s + 3 < count; ++s)
        out.push_back(segmentAt(&placed[3 * s]));
    // The integer division finds the end point of the last whole segment: 13 points give index 12,
    // and so do 15, whose two leftover points belong to no segment.
    if (closed && count > 0 && !equalPoints(placed[(count - 1) / 3 * 3], placed[0]))
        out.push_back(straightSegment(placed[(count - 1) / 3 * 3], placed[0]));
    out.push_back(breakSegment());
}

// Rectangle runs: beyond these a skin graphic is drawn layer by layer.
constexpr std::size_t kMaxRunLayers = 2048;
// computeRectRuns searches the colour groups one after another and compares the rectangles pair by
// pair, so the two limits bound its work. Past either one it returns before storing a run.
constexpr std::size_t kMaxRunColours = 64;
// A rectangle this close to one of another colour is drawn on its own, in layer order.
constexpr float kForeignColourDistance = 2.0f;

// The default box has its right edge left of its left edge and so counts as empty. The negated
// comparisons also make a box with a NaN edge empty.
struct Box
{
    float x0 = 0.0f, y0 = 0.0f, x1 = -1.0f, y1 = -1.0f;
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// Control points are included, so the box can be larger than the curve but never smaller. A layer
// without points gives the default, empty box.
Box boxOf(const SvgLayer& layer)
{
    Box b;
    bool any = false;
    for (const SvgPath& p : layer.paths)
        for (const vec2& v : p.points)
        {
            b.x0 = any ? std::min(b.x0, v.x) : v.x;
            b.y0 = any ? std::min(b.y0, v.y) : v.y;
            b.x1 = any ? std::max(b.x1, v.x) : v.x;
            b.y1 = any ? std::max(b.y1, v.y) : v.y;
            any = true;
        }
    return b;
}

// The larger of the horizontal and vertical gap between two boxes; 0 or less when they
// touch or overlap.
float gapBetween(const Box& a, const Box& b)
{
    // Boxes in the same rows that span x 0 to 10 and 13 to 20 have a horizontal gap of 3 and a
    // negative vertical one, so the result is 3.
    const float gx = std::max(b.x0 - a.x1, a.x0 - b.x1);
    const float gy = std::max(b.y0 - a.y1, a.y0 - b.y1);
    return std::max(gx, gy);
}

bool isWhole(float v)
{
    // Infinity equals its own floor, hence the separate test for finite values.
    return std::isfinite(v) && v == std::floor(v);
}

// One closed path of four axis-parallel edges that start at the four corners of the
// layer's box, with whole-number corners; a fifth segment may only be a closing point.
bool isRectangleLayer(const SvgLayer& layer, const Box& box)
{
    // These are the conditions under which a layer is nothing but one opaque, single-coloured
    // fill. The alpha of the colour is tested further down, once the fill is known to exist.
    if (box.empty() || !layer.autoNamed || layer.morph || !layer.hasFill || layer.hasStroke ||
        layer.opacity != 1.0f || !layer.fill || layer.fill->isGradient() || layer.paths.size() != 1)
        return false;
    float rgba[4];
    layer.fill->getRGBAf(rgba);
    if (rgba[3] != 1.0f) return false;
    const SvgPath& path = layer.paths.front();
    const std::vector<vec2>& p = path.points;
    // One start point and three points per segment make 13 points for four segments and 16 for
    // five.
    if (!path.closed || (p.size() != 13 && p.size() != 16) || !equalPoints(p.front(), p.back())) return false;
    // All points of a fifth segment must lie on the end of the fourth, so that it adds no edge.
    if (p.size() == 16 &&
        !(equalPoints(p[12], p[13]) && equalPoints(p[12], p[14]) && equalPoints(p[12], p[15])))
        return false;
    bool cornerTaken[4] = {};
    for (std::size_t s = 0; s < 4; ++s)
    {
        const vec2* q = &p[3 * s];
        const bool horizontal = q[0].y == q[1].y && q[0].y == q[2].y && q[0].y == q[3].y;
        const bool vertical = q[0].x == q[1].x && q[0].x == q[2].x && q[0].x == q[3].x;
        if (!(horizontal || vertical) || equalPoints(q[0], q[3]) || !isWhole(q[0].x) || !isWhole(q[0].y))
            return false;
        const bool left = q[0].x == box.x0, right = q[0].x == box.x1;
        const bool top = q[0].y == box.y0, bottom = q[0].y == box.y1;
        if (!(left || right) || !(top || bottom)) return false;
        // Numbers the corners from 0 for top left to 3 for bottom right (1 for right plus 2 for
        // bottom). Each of the four edges must start at a corner not seen before, which rules out
        // a path that goes back over an edge.
        const std::size_t corner = (right ? 1u : 0u) + (bottom ? 2u : 0u);
        if (cornerTaken[corner]) return false;
        cornerTaken[corner] = true;
    }
    return true;
}

bool samePaths(const std::vector<SvgPath>& a, const std::vector<SvgPath>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].closed != b[i].closed || a[i].points.size() != b[i].points.size()) return false;
        for (std::size_t j = 0; j < a[i].points.size(); ++j)
            if (!equalPoints(a[i].points[j], b[i].points[j])) return false;
    }
    return true;
}

} // namespace

// Defined here, where AM_Colour.h is included, because destroying the unique_ptr members needs the
// complete AM_Colour type.
SvgLayer::SvgLayer() = default;
SvgLayer::~SvgLayer() = default;
SvgLayer::SvgLayer(SvgLayer&&) noexcept = default;
SvgLayer& SvgLayer::operator=(SvgLayer&&) noexcept = default;

AM_View_SVG::AM_View_SVG(AM_ViewMan* vm, std::int32_t graphicId, const char* filePath)
    : AM_Shape(vm, graphicId), sourcePath(filePath ? filePath : "")
{
    // The name is set before anything is parsed, because rebuildFromText prints it when parsing
    // fails.
    const std::string fileName = std::filesystem::path(sourcePath).filename().string();
    AM_NameField::copy(name, sizeof name, fileName.c_str());
    std::string text;
    std::string error;
    // The read has the same size limit as parseSvgText. When it fails, the graphic stays without
    // layers.
    if (!AM_RegularFile::read(std::filesystem::u8path(sourcePath), kMaxSvgBytes, text, error))
    {
        AM_STD::logPrintf("ERROR(AM_View_SVG): cannot open '%s': %s", sourcePath.c_str(), error.c_str());
        return;
    }
    fileRead = true;
    rebuildFromText(text, sourcePath.c_str());
}

// There is no view manager here, so the colours get the private one that colourOwner creates.
AM_View_SVG::AM_View_SVG(const std::string& text) : AM_Shape(nullptr, 0)
{
    AM_NameField::copy(name, sizeof name, "tmp");
    rebuildFromText(text);
}

AM_View_SVG::~AM_View_SVG()
{
    // Runs before the members are destroyed, so the layers' colours go while their owner, possibly
    // ownViewMan, still exists.
    clearLayers();
}

AM_ViewMan* AM_View_SVG::colourOwner()
{
    if (viewMan) return viewMan;
    // Created on first use and then kept, so later rebuilds give their colours the same owner.
    if (!ownViewMan) ownViewMan = std::make_unique<AM_ViewMan>();
    return ownViewMan.get();
}

// rectRuns is indexed by layer number, so the two lists have to be emptied together.
void AM_View_SVG::clearLayers()
{
    layers.clear();
    rectRuns.clear();
}

void AM_View_SVG::rebuildFromText(const std::string& text)
{
    rebuildFromText(text, "skin.svg");
}

void AM_View_SVG::rebuildFromText(const std::string& text, const char* baseUrl)
{
    clearLayers();
    SvgImage image;
    std::string error;
    // After a failure the image is empty and the steps below still run, which leaves a graphic of
    // zero size without layers instead of the previous content.
    if (!parseSvgText(text, image, error, baseUrl))
        AM_STD::logPrintf("ERROR(AM_View_SVG): %s: %s", name, error.c_str());
    buildLayers(image);
    setWidth(imageWidth);
    setHeight(imageHeight);
    // Has to come before computeRectRuns, because isRectangleLayer rejects layers by their morph
    // flag.
    markMorphLayers();
    computeRectRuns();
    // The new layers carry unadjusted colours; this makes the next paint apply the adjustments to
    // them.
    coloursDirty = true;
}

// A shape whose name, paints, opacity, stroke width and fill rule match the layer before it is
// added to that layer, so there can be fewer layers than shapes. Only the last layer is compared,
// which keeps the drawing order.
void AM_View_SVG::buildLayers(const SvgImage& image)
{
    imageWidth = image.width;
    imageHeight = image.height;
    AM_ViewMan* owner = colourOwner();
    for (const SvgParsedShape& shape : image.shapes)
    {
        SvgLayer layer;
        if (shape.id.empty())
        {
            // The number is the count of layers so far: once "SVG Shape 0" is stored, the next
            // unnamed shape becomes "SVG Shape 1", so their names differ and the two are not
            // merged below.
            AM_NameField::format(layer.name, sizeof layer.name, "SVG Shape %d",
                                 static_cast<std::int32_t>(layers.size()));
            layer.autoNamed = true;
        }
        else
            AM_NameField::copy(layer.name, sizeof layer.name, shape.id.c_str());
        // A translucent fill keeps its opacity on the layer; the colours stay opaque.
        layer.opacity = shape.opacity * shape.fillOpacity;
        layer.strokeWidth = shape.strokeWidth;
        layer.evenOdd = shape.evenOdd;
        layer.hasFill = shape.fill.kind != SvgPaint::kNone;
        layer.hasStroke = shape.stroke.kind != SvgPaint::kNone;
        layer.fill = makeColour(owner, shape.fill);
        layer.stroke = makeColour(owner, shape.stroke);
        if (!layers.empty())
        {
            SvgLayer& last = layers.back();
            const bool same = last.strokeWidth == layer.strokeWidth && last.opacity == layer.opacity &&
                              last.hasFill == layer.hasFill && last.hasStroke == layer.hasStroke &&
                              last.evenOdd == layer.evenOdd && std::strcmp(last.name, layer.name) == 0 &&
                              sameComponents(*last.fill, *layer.fill) &&
                              sameComponents(*last.stroke, *layer.stroke);
            if (same)
            {
                // This is how a morph layer gets its outlines: three equally painted shapes that
                // take their id from one group end up as three paths of one layer, in the order of
                // the shapes, and paint moves between them.
                last.paths.insert(last.paths.end(), shape.paths.begin(), shape.paths.end());
                continue;
            }
        }
        // The base colours keep the values from the SVG. updateLayerColours starts from them each
        // time, so repeated adjustments do not add up.
        layer.baseFill = std::make_unique<AM_Colour>(*layer.fill, owner);
        layer.baseStroke = std::make_unique<AM_Colour>(*layer.stroke, owner);
        layer.paths = shape.paths;
        layers.push_back(std::move(layer));
    }
}

void AM_View_SVG::markMorphLayers()
{
    for (SvgLayer& layer : layers)
    {
        // The word may stand anywhere in the name, in lower case: "eye_morph" counts and "Morph"
        // does not.
        layer.morph = std::strstr(layer.name, "morph") != nullptr;
        if (!layer.morph || layer.paths.empty()) continue;
        layer.morphPoints = static_cast<std::int32_t>(layer.paths.front().points.size());
        for (const SvgPath& p : layer.paths)
        {
            const auto n = static_cast<std::int32_t>(p.points.size());
            if (n == layer.morphPoints) continue;
            AM_STD::logPrintf(
                "WARNING: %s has morph layer with paths of different size - some poinst will be discarted",
                name);
            // paint reads this many points from every path of the layer, so it must not exceed the
            // shortest one: paths of 13, 10 and 16 points give 10.
            layer.morphPoints = std::min(layer.morphPoints, n);
        }
    }
}

void AM_View_SVG::computeRectRuns()
{
    // There is one entry per layer, so that paint can look it up by layer number. Only the entry
    // of a run's first layer is filled in below.
    rectRuns.assign(layers.size(), SvgRectRun{});
    if (layers.size() > kMaxRunLayers) return;
    const std::size_t n = layers.size();
    std::vector<Box> boxes(n);
    // The colour group of each rectangle layer; -1 for every other layer.
    std::vector<std::int32_t> group(n, -1);
    struct GroupKey
    {
        bool evenOdd;
        float rgba[4];
    };
    std::vector<GroupKey> keys;
    for (std::size_t i = 0; i < n; ++i)
    {
        boxes[i] = boxOf(layers[i]);
        if (!isRectangleLayer(layers[i], boxes[i])) continue;
        GroupKey key{layers[i].evenOdd, {}};
        layers[i].fill->getRGBAf(key.rgba);
        std::size_t g = 0;
        // Layers share a group when their fill rule and all four colour components are exactly
        // equal.
        while (g < keys.size() &&
               !(keys[g].evenOdd == key.evenOdd && std::equal(key.rgba, key.rgba + 4, keys[g].rgba)))
            ++g;
        if (g == keys.size())
        {
            if (keys.size() == kMaxRunColours) return;
            keys.push_back(key);
        }
        group[i] = static_cast<std::int32_t>(g);
    }
    // Near a rectangle of another colour the drawing order matters (antialiased edges
    // meet), so such a rectangle keeps its place in the layer order.
    std::vector<bool> runnable(n, false);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (group[i] < 0) continue;
        bool clear = true;
        // Only rectangles of other groups can hold this one back. Layers in group -1 are passed
        // over, because a run consists of consecutive rectangle layers and any other layer stays
        // before or after it.
        for (std::size_t j = 0; j < n && clear; ++j)
            clear = group[j] < 0 || group[j] == group[i] ||
                    gapBetween(boxes[i], boxes[j]) >= kForeignColourDistance;
        runnable[i] = clear;
    }
    for (std::size_t first = 0; first < n;)
    {
        std::size_t end = first;
        while (end < n && runnable[end] && group[end] == group[first])
            ++end;
        if (end - first < 2)
        {
            // If the first layer is not runnable, end equals first, and only the max moves the
            // loop on.
            first = std::max(end, first + 1);
            continue;
        }
        std::vector<const Box*> sorted;
        for (std::size_t i = first; i < end; ++i)
            sorted.push_back(&boxes[i]);
        std::sort(sorted.begin(), sorted.end(), [](const Box* a, const Box* b) { return a->x0 < b->x0; });
        // Finds the smallest gap between any two rectangles of the run. In one row, rectangles at
        // x 0 to 4, 6 to 10 and 13 to 15 have gaps of 2, 3 and 9, so the result is 2.
        float smallest = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < sorted.size(); ++i)
            for (std::size_t j = i + 1; j < sorted.size(); ++j)
            {
                // Sorted by the left edge, the horizontal gap only grows from here on.
                if (sorted[j]->x0 - sorted[i]->x1 >= smallest) break;
                smallest = std::min(smallest, gapBetween(*sorted[i], *sorted[j]));
            }
        // Rectangles that touch or overlap form no run. In a single even-odd fill, for example,
        // the area shared by two of them would stay unfilled.
        if (smallest > 0.0f)
        {
            // The gap is in the SVG's own units; paint scales it to device pixels before relying
            // on it. The copied paths let fillRectRun notice a later change of the outlines.
            rectRuns[first] = {end - first, smallest};
            for (std::size_t i = first; i < end; ++i)
                layers[i].cachedPaths = layers[i].paths;
        }
        first = end;
    }
}

// Checks again what computeRectRuns found, because colours, colour slots and paths can have
// changed since then. It returns false before drawing anything, and paint then draws the layer by
// itself.
bool AM_View_SVG::fillRectRun(AM_Context& context, std::size_t first, const Placement& at,
                              std::int32_t drawIndex)
{
    const std::size_t count = static_cast<std::size_t>(rectRuns[first].count);
    if (count > layers.size() - first) return false;
    const SvgLayer& lead = layers[first];
    if (!lead.fill) return false;
    float leadRgba[4];
    lead.fill->getRGBAf(leadRgba);
    for (std::size_t i = 0; i < count; ++i)
    {
        const SvgLayer& layer = layers[first + i];
        // With drawIndex 6, the third layer of the run (i 2) has slot 10 for its stroke and 11 for
        // its fill. A colour set in either one ends the attempt, since the layer would no longer
        // look like the others.
        const std::int32_t slot = drawIndex + 2 * static_cast<std::int32_t>(i);
        float rgba[4];
        // rgba stays unset without a fill; the condition below tests the fill before it reads
        // rgba.
        if (layer.fill) layer.fill->getRGBAf(rgba);
        if (layer.morph || !layer.hasFill || layer.hasStroke || layer.opacity != 1.0f || !layer.fill ||
            layer.fill->isGradient() || rgba[3] != 1.0f || !std::equal(rgba, rgba + 4, leadRgba) ||
            layer.evenOdd != lead.evenOdd || (slot < kMaxColours && colours[slot]) ||
            (slot + 1 < kMaxColours && colours[slot + 1]) || !samePaths(layer.paths, layer.cachedPaths))
            return false;
    }
    SplineArray segments;
    for (std::size_t i = 0; i < count; ++i)
        for (const SvgPath& p : layers[first + i].paths)
            appendOutline(segments, p.points, p.points.size(), p.closed, at);
    // Full alpha is right here because paint tries runs only at alpha 1 and every layer of the run
    // has just been found to have opacity 1.
    context.setColourAlpha(lead.fill.get(), 1.0f);
    context.fillCurve(segments);
    return true;
}

// Only marks the colours; the next paint derives them again from the base colours.
bool AM_View_SVG::reload(bool withSiblings)
{
    coloursDirty = true;
    notifyChanged();
    return AM_Shape::reload(withSiblings);
}

bool AM_View_SVG::updateLayerColours()
{
    const bool has = AM_Graphic::hasAdjustments(this);
    // With no adjustments now and none applied before, the drawn colours need no work. When
    // adjustments have just been removed, adjustmentsApplied is still set, so one more pass
    // rebuilds the colours from their bases.
    if (!has && !adjustmentsApplied) return false;
    float a[kNumAdjustments];
    for (std::int32_t i = 0; i < kNumAdjustments; ++i)
        a[i] = AM_Graphic::getAdjustment(this, i);
    AM_ViewMan* owner = colourOwner();
    for (SvgLayer& layer : layers)
    {
        // Holds the address of each drawn colour's unique_ptr so that the loop can replace the
        // object. Pointers taken from layer.fill or layer.stroke before this call are invalid
        // afterwards.
        std::pair<std::unique_ptr<AM_Colour>*, const AM_Colour*> pairs[] = {
            {&layer.fill, layer.baseFill.get()}, {&layer.stroke, layer.baseStroke.get()}};
        for (auto& [drawn, base] : pairs)
        {
            if (!base) continue;
            *drawn = std::make_unique<AM_Colour>(*base, owner);
            (*drawn)->adjust(a[0], a[1], a[2], a[3], a[4], a[5]);
        }
    }
    adjustmentsApplied = has;
    return has;
}

AM_View_SVG::Placement AM_View_SVG::placementFor(const AM_Rect& r) const
{
    Placement at;
    const float bx = parameters[kBorderX], by = parameters[kBorderY];
    const float W = imageWidth, H = imageHeight;
    // Keeps the default placement for an image without a size and avoids a division by zero below.
    if (!(W > 0.0f) || !(H > 0.0f)) return at;
    // A border is a fraction of the image size added to it before fitting: an image 100 wide with
    // borderX 0.1 in a rectangle 220 wide gives 220 / 110, a scale of 2.
    const float ey = r.height / ((by + 1.0f) * H), ex = r.width / ((bx + 1.0f) * W);
    // A flexRatio of 0 keeps the proportions by using the smaller scale for both axes; any other
    // value stretches each axis by itself.
    at.scaleX = parameters[kFlexRatio] == 0.0f ? std::min(ex, ey) : ex;
    at.scaleY = parameters[kFlexRatio] == 0.0f ? std::min(ex, ey) : ey;
    at.originX = r.x - ex * bx + ex * parameters[kShiftX];
    at.originY = r.y - ey * by + ey * parameters[kShiftY];
    // Centres the drawing in what is left over, and half of the 2 * ex * bx cancels the ex * bx
    // taken off the origin above. An image 100 wide at scale 2 in a rectangle 220 wide with
    // borderX 0.1 and no shift starts 10 from the left edge.
    const float spareX = 2.0f * ex * bx + r.width - W * at.scaleX;
    const float spareY = 2.0f * ey * by + r.height - H * at.scaleY;
    if (spareX > 0.0f) at.originX += spareX / 2.0f;
    if (spareY > 0.0f) at.originY += spareY / 2.0f;
    return at;
}

void AM_View_SVG::paint(AM_Context& context, const AM_Rect& rect, float position, float, float alpha,
                        const AM_Colour*, const AM_Colour*)
{
    // Has to come before the layers are drawn, because updateLayerColours replaces the colour
    // objects whose pointers are passed to the context below.
    if (coloursDirty || alpha != paintAlpha)
    {
        paintAlpha = alpha;
        updateLayerColours();
        coloursDirty = false;
    }
    const Placement at = placementFor(rect);
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Only a device-drawn context gains from one fill per run, and only where the run's
    // rectangles land on whole device pixels, so that filling them together colours
    // exactly the pixels that filling them one by one would.
    const auto* device = dynamic_cast<const AM_WindowsDXContext*>(&context);
    const float deviceScale = context.getScale();
    const vec2 contextOrigin = context.getOrigin();
    // isRectangleLayer accepts whole-number corners only, so a whole scale and a whole origin in
    // device pixels put every corner on a whole pixel. A scale of 1.5 passes at device scale 2,
    // but not at 1.
    const bool runsAllowed = device && device->drawsNatively() && soloLayer < 0 && alpha == 1.0f &&
                             isWhole(at.scaleX * deviceScale) && isWhole(at.scaleY * deviceScale) &&
                             isWhole((at.originX + contextOrigin.x) * deviceScale) &&
                             isWhole((at.originY + contextOrigin.y) * deviceScale);
    std::int32_t drawIndex = 0;
    SplineArray outline, filled;
    for (std::size_t li = 0; li < layers.size(); ++li)
    {
        const SvgLayer& layer = layers[li];
        if (soloLayer >= 0 && static_cast<std::size_t>(soloLayer) != li) continue;
        // fillRectRun comes last in the condition because it draws when it succeeds. When it
        // refuses, this layer is drawn below, and the others of the run follow singly, since only
        // the first one's entry describes the run.
        if (runsAllowed && li < rectRuns.size() && rectRuns[li].count >= 2 &&
            deviceScale * std::min(at.scaleX, at.scaleY) * rectRuns[li].gap >= 1.0f &&
            fillRectRun(context, li, at, drawIndex))
        {
            drawIndex += 2 * static_cast<std::int32_t>(rectRuns[li].count);
            // The loop's own increment adds the last step: a run of 5 layers at 3 sets li to 7,
            // and drawing goes on with layer 8.
            li += static_cast<std::size_t>(rectRuns[li].count) - 1;
            continue;
        }
        outline.clear();
        bool closed = true;
        if (layer.morph && layer.paths.size() >= 2)
        {
            const std::size_t last = layer.paths.size() - 1;
            // Spreads the position over the paths: with 5 paths, 0.6 gives k 2.4, so path 2 is
            // mixed with 40 percent of path 3. At position 1 both a and b are the last path and f
            // is 0.
            const float k = static_cast<float>(last) * std::clamp(position, 0.0f, 1.0f);
            const std::size_t i = std::min(static_cast<std::size_t>(std::floor(k)), last);
            const float f = k - static_cast<float>(i);
            const SvgPath& a = layer.paths[i];
            const SvgPath& b = layer.paths[std::min(i + 1, last)];
            const auto count = static_cast<std::size_t>(std::max(layer.morphPoints, 0));
            std::vector<vec2> mixed(count);
            for (std::size_t j = 0; j < count; ++j)
                mixed[j] = {a.points[j].x + (b.points[j].x - a.points[j].x) * f,
                            a.points[j].y + (b.points[j].y - a.points[j].y) * f};
            closed = a.closed && b.closed;
            appendOutline(outline, mixed, count, closed, at);
        }
        else
            for (const SvgPath& p : layer.paths)
            {
                appendOutline(outline, p.points, p.points.size(), p.closed, at);
                closed = closed && p.closed;
            }
        // A colour set in a slot replaces the layer's own paint, and adds a stroke or fill even
        // where the SVG has none. Layers whose numbers lie beyond kMaxColours use their own
        // paints.
        const AM_Colour* strokeSlot = drawIndex < kMaxColours ? colours[drawIndex] : nullptr;
        const AM_Colour* fillSlot = drawIndex + 1 < kMaxColours ? colours[drawIndex + 1] : nullptr;
        drawIndex += 2;
        // The layer's own opacity (a translucent fill) goes with the paint's alpha.
        const float layerAlpha = alpha * layer.opacity;
        if (fillSlot || layer.hasFill)
        {
            // A slot colour takes the paint's alpha alone: with alpha 0.5 and a layer opacity of
            // 0.5, the layer's own fill is drawn at 0.25 and a slot colour at 0.5.
            context.setColourAlpha(fillSlot ? fillSlot : layer.fill.get(), fillSlot ? alpha : layerAlpha);
            // The context gets a copy, so outline is intact for the stroke whatever fillCurve does
            // with its argument.
            filled = outline;
            context.fillCurve(filled);
        }
        if (strokeSlot || layer.hasStroke)
        {
            context.setColourAlpha(strokeSlot ? strokeSlot : layer.stroke.get(),
                                   strokeSlot ? alpha : layerAlpha);
            filled = outline;
            // The stroke width follows the vertical scale, also when flexRatio lets the two scales
            // differ.
            context.strokeCurve(filled, at.scaleY * layer.strokeWidth, closed);
        }
    }
}

void AM_View_SVG::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    const bool compact = viewMan && viewMan->isReducedOutput();
    for (std::int32_t i = 0; i < kNumParameters; ++i)
    {
        // Reduced output leaves out zeros; readProperty then meets no line for that parameter and
        // does not touch it.
        if (compact && parameters[i] == 0.0f) continue;
        // Two decimals are kept, so 0.333 is read back as 0.33.
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", name,
                     kParameterNames[i], static_cast<double>(parameters[i]));
    }
}

// The base class sees every property first. The names looked for here are the ones writeProperties
// prints.
void AM_View_SVG::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Shape::readProperty(propertyName, propertyId, value);
    if (!propertyName || !value) return;
    for (std::int32_t i = 0; i < kNumParameters; ++i)
        if (std::strcmp(propertyName, kParameterNames[i]) == 0) AM_STD::SScanf(value, "%f", &parameters[i]);
}

// Two per layer, up to kMaxColours, so 3 layers give 6.
std::int32_t AM_View_SVG::getNumColours() const
{
    return static_cast<std::int32_t>(std::min<std::size_t>(2 * layers.size(), kMaxColours));
}

bool AM_View_SVG::isColourChanged(std::int32_t i) const
{
    // The test for negative numbers is needed on its own: -1 / 2 is 0 in C++, which would pass as
    // layer 0.
    if (i < 0 || static_cast<std::size_t>(i / 2) >= layers.size()) return false;
    const SvgLayer& layer = layers[static_cast<std::size_t>(i / 2)];
    return i % 2 ? layer.hasFill : layer.hasStroke;
}

void AM_View_SVG::getColourName(std::int32_t i, char* buffer, std::size_t size)
{
    if (!buffer || !size) return;
    if (i < 0 || static_cast<std::size_t>(i / 2) >= layers.size())
    {
        AM_Shape::getColourName(i, buffer, size);
        return;
    }
    const SvgLayer& layer = layers[static_cast<std::size_t>(i / 2)];
    // Shortens the layer name to at most 22 characters, which leaves room for the words after it.
    char shortName[23];
    AM_NameField::copy(shortName, sizeof shortName, layer.name);
    const bool has = i % 2 ? layer.hasFill : layer.hasStroke;
    // The asterisk marks a paint that the layer has itself: a layer "eye" with a fill and no
    // stroke gives "eye stroke" and "eye fill*".
    AM_NameField::format(buffer, size, has ? "%s %s*" : "%s %s", shortName, i % 2 ? "fill" : "stroke");
}

const char* AM_View_SVG::getParameterName(std::int32_t i)
{
    return i >= 0 && i < kNumParameters ? kParameterNames[i] : "none";
}

void AM_View_SVG::dragParameter(std::int32_t i, float delta)
{
    if (i < 0 || i >= kNumParameters) return;
    // A delta of 25 adds 0.25, and the result is held between 0 and 1. Without a view manager the
    // value still changes but is not shown.
    parameters[i] = std::clamp(parameters[i] + delta * 0.01f, 0.0f, 1.0f);
    if (!viewMan) return;
    showDraggedValue(kParameterNames[i], parameters[i]);
}

std::unique_ptr<UnoSpline::Array> AM_View_SVG::readCurveGroups() const
{
    auto curve = std::make_unique<UnoSpline::Array>();
    // Both axes are divided by the height, which keeps the proportions: an image of 200 by 100
    // spans x 0 to 2 and y 0 to 1. insert also flips y, so the top of the image becomes 1.
    const float inverse = imageHeight > 0.0f ? 1.0f / imageHeight : 1.0f;
    const auto addPath = [&](const SvgPath& path)
    {
        const std::vector<vec2>& p = path.points;
        // A point is inserted together with the segment that leaves it, so the handle arriving at
        // it has to be carried over from the segment before. The first point has none and gets
        // this fixed value.
        vec2 previousIn{0.5f, 0.5f};
        vec2 lastEnd{};
        bool any = false;
        const auto insert = [&](const vec2& at, const vec2& in, const vec2& out)
        {
            UnoSpline::Point point;
            point.x = at.x * inverse;
            point.y = 1.0f - at.y * inverse;
            point.inX = in.x;
            point.inY = in.y;
            point.outX = out.x;
            point.outY = out.y;
            point.flags = 0;
            // The groups of a curve document share the point where a selection starts
            // or ends: the later path continues from the point already there.
            for (std::int32_t i = 0; i < curve->pointCount; ++i)
                if (curve->points[i].x == point.x && curve->points[i].y == point.y)
                {
                    // Position and incoming handle stay as the earlier path set them; only the
                    // outgoing handle is taken over.
                    curve->points[i].outX = point.outX;
                    curve->points[i].outY = point.outY;
                    return;
                }
            curve->insertPoint(point, -1);
        };
        for (std::size_t s = 0; 3 * s + 3 < p.size(); ++s)
        {
            if (isBreakMarker(p[3 * s]) || isBreakMarker(p[3 * s + 3]))
            {
                AM_STD::logPrintf("got an end of path, ignoring");
                continue;
            }
            BezierSegment seg = segmentAt(&p[3 * s]);
            // From here p1 serves as the handle leaving the segment's start and p2 as the one
            // arriving at its end.
            normalizeSegment(seg, true);
            insert(p[3 * s], previousIn, toVec2(seg.p1));
            previousIn = toVec2(seg.p2);
            lastEnd = p[3 * s + 3];
            any = true;
        }
        // No segment leaves the last end point, so its outgoing handle is fixed at one third. A
        // path without a usable segment inserts nothing.
        if (any) insert(lastEnd, previousIn, {1.0f / 3.0f, 1.0f / 3.0f});
    };
    const auto named = [this](std::size_t i, const char* n)
    { return i < layers.size() && std::strcmp(layers[i].name, n) == 0; };
    // The first layer's name decides: with "Segments" or "Curve" only its first path is read, plus
    // that of a second layer named "Segments". Otherwise every path of every layer goes in.
    if (named(0, "Segments") || named(0, "Curve"))
    {
        if (!layers[0].paths.empty()) addPath(layers[0].paths.front());
        if (named(1, "Segments") && !layers[1].paths.empty()) addPath(layers[1].paths.front());
    }
    else
        for (const SvgLayer& layer : layers)
            for (const SvgPath& p : layer.paths)
                addPath(p);
    UnoSpline::sortPointsByX(curve->points, curve->points + curve->pointCount);
    // The ids are given after the sort, so that each equals its point's index from left to right.
    for (std::int32_t i = 0; i < curve->pointCount; ++i)
        curve->points[i].id = static_cast<std::uint16_t>(i);
    return curve;
}
