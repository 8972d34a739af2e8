/*
 * Draws rectangles, lines, text, paths and bitmaps with Direct2D for a host that supplies the open
 * target, the mapping to device pixels and the shared caches. Paint records are built first and
 * drawn later by drawPaintRecord, while drawPath and drawGraphicBitmap draw at once; arcPolygon
 * makes logical points in the form drawPath takes. The primitives obtain their brush, layout or
 * geometry first, then report the dirty rectangle, and only then clip and draw, so a failed step
 * returns false with no clip left pushed. Text formats, layouts and geometries live in caches in
 * AM_DXState that are emptied whole once over their limit, so a pointer into one lasts only until
 * the next such clearing.
 */
#include "AM_View/Cairo/AM_DX2D_Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ObjectLibrary/AM_STD_String.h"

using namespace d2d;

namespace
{

D2D1_RECT_F toD2D(const AM_Rect& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

D2D1_COLOR_F colourOf(const float c[4])
{
    return {c[0], c[1], c[2], c[3]};
}

// Reports a device rectangle cut to the device clip; an empty cut reports nothing.
void reportDirty(AM_DXPrimitiveHost& host, const AM_DXMapping& m, AM_Rect device)
{
    // The cut is made in place on the by-value copy, so the caller's rectangle is untouched.
    intersectRects(device, m.deviceClip());
    if (device.width > 0.0f && device.height > 0.0f)
        host.addDirtyRect(device);
}

// Every primitive draws inside the device clip with aliased edges, so neighbouring
// controls never bleed into each other's half pixels.
class ClipScope
{
public:
    // The target must outlive this scope, since the destructor pops the clip on it. Direct2D needs
    // each push matched by a pop before the drawing ends, and the destructor gives that on every
    // return path.
    ClipScope(ID2D1RenderTarget* t, const AM_DXMapping& m) : target(t)
    {
        target->PushAxisAlignedClip(toD2D(m.deviceClip()), D2D1_ANTIALIAS_MODE_ALIASED);
    }
    ~ClipScope() { target->PopAxisAlignedClip(); }
    // A copy would pop the same clip a second time.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    ID2D1RenderTarget* target;
};

// Takes start and end in device pixels, already mapped by the caller. Clamping extends the end
// colours past both points, so areas beyond the gradient line are still painted.
Ref<ID2D1LinearGradientBrush> gradientBrush(ID2D1RenderTarget* target, const std::vector<D2D1_GRADIENT_STOP>& stops,
                                            vec2 start, vec2 end)
{
    Ref<ID2D1GradientStopCollection> collection;
    if (FAILED(target->CreateGradientStopCollection(stops.data(), std::uint32_t(stops.size()), D2D1_GAMMA_2_2,
                                                    D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        !collection)
        return nullptr;
    Ref<ID2D1LinearGradientBrush> brush;
    if (FAILED(target->CreateLinearGradientBrush({start.x, start.y}, {end.x, end.y}, collection, &brush)))
        return nullptr;
    return brush;
}

// The target of an open pass, opening one first; null when drawing cannot begin.
ID2D1RenderTarget* openTarget(AM_DXPrimitiveHost& host)
{
    return host.beginNativeDrawing() ? host.dxState().currentTarget.get() : nullptr;
}

// How far a stroke can reach from its centre line in device pixels: half the drawn width, which is
// at least one pixel, plus one pixel for smoothed edges. Width 3 at scale 2 gives 6 / 2 + 1 = 4;
// width 0.2 at scale 1 gives 1.5.
float lineGrowth(float width, float s)
{
    return std::max(width * s, 1.0f) / 2.0f + 1.0f;
}

// Runs inside the pass drawPaintRecord has opened. Empty text, or text that shortens to nothing,
// counts as drawn; false is kept for a missing brush or layout.
bool drawText(AM_DXPrimitiveHost& host, const AM_DXPaintRecord& r, const AM_DXMapping& m)
{
    if (!r.text || !*r.text)
        return true;
    AM_DXState& st = host.dxState();
    ID2D1RenderTarget* target = st.currentTarget.get();
    ID2D1SolidColorBrush* brush = getSolidBrush(st, target, colourOf(r.colour));
    if (!brush)
        return false;
    // The mode stays set on the target, so it is set for each text rather than relied on from the
    // last one.
    target->SetTextAntialiasMode(r.textAntialias ? D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE
                                                 : D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
    const AM_DXFitResult fit = fitTextLayout(host, r.text, r.rect.width * m.s, r.textSize);
    if (!fit.ok)
        return false;
    if (!fit.layout)
        return true;
    // fitTextLayout accepts text up to 8 pixels wider than the box, so the offsets below can be
    // negative: such a text starts up to 4 pixels left of the box when centred and up to 8 when
    // right aligned.
    const float boxW = r.rect.width * m.s;
    float x = (m.tx - m.bx + r.rect.x) * m.s;
    if (r.horizontalAlign == 1)
        x += (boxW - fit.layout->width) / 2.0f;
    else if (r.horizontalAlign == 2)
        x += boxW - fit.layout->width;
    x = std::trunc(x);
    const float sizePx = std::max(m.s * r.textSize, 1.0f);
    const float top = (m.ty - m.by + r.rect.y) * m.s;
    // Places the baseline from the nominal text size, not the measured height. With top 100, a
    // size of 10 pixels and a box 20 high, centring gives 100 + (10 + 20) / 2 = 115; otherwise it
    // is 110.
    float baseline = r.verticalCentre ? top + (sizePx + r.rect.height * m.s) / 2.0f : top + sizePx;
    baseline = std::trunc(baseline);
    // DrawTextLayout wants the layout's top left corner, so the first line's baseline is taken off
    // again. The whole-pixel value is the baseline; the top may be fractional.
    const float layoutTop = baseline - fit.layout->baseline;
    reportDirty(host, m, {x, layoutTop, fit.layout->width, fit.layout->height});
    ClipScope clip(target, m);
    target->DrawTextLayout({x, layoutTop}, fit.layout->layout.get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    return true;
}

} // namespace

std::vector<D2D1_GRADIENT_STOP> AM_DXGradientStops(const AM_Colour& colour)
{
    std::vector<D2D1_GRADIENT_STOP> stops;
    // The element accessors are called through a non-const reference; the colour is only read
    // here.
    auto& c = const_cast<AM_Colour&>(colour);
    const std::int32_t n = c.getNumElements();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_Colour* e = c.getElement(i);
        if (!e)
            continue;
        // Clamping comes before the sort, so elements at -0.2 and 0 end up at one position and are
        // treated as one run below.
        stops.push_back({std::clamp(e->getLocation(), 0.0f, 1.0f),
                         {e->getRed(), e->getGreen(), e->getBlue(), e->getAlpha()}});
    }
    // The sort must be stable: the reversal below relies on equal positions still being in element
    // order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
    // Where elements share a location the colour's own evaluation takes the first of them
    // above it and the last below it; a stop list takes the last above and the first
    // below, so each such run goes in reverse.
    for (auto run = stops.begin(); run != stops.end();)
    {
        const auto end = std::find_if(run, stops.end(), [&](const D2D1_GRADIENT_STOP& s)
                                      { return s.position != run->position; });
        // Elements A and B both at 0.5 between stops at 0 and 1 come out as 0, B, A, 1. A run of
        // one is unchanged.
        std::reverse(run, end);
        run = end;
    }
    return stops;
}

namespace
{
// Without a colour the record keeps its own default of opaque black.
AM_DXPaintRecord recordOf(std::int32_t kind, const AM_Rect& clip, const AM_Colour* colour)
{
    AM_DXPaintRecord r;
    r.kind = kind;
    r.clip = clip;
    if (colour)
    {
        r.colour[0] = colour->getRed();
        r.colour[1] = colour->getGreen();
        r.colour[2] = colour->getBlue();
        r.colour[3] = colour->getAlpha();
    }
    return r;
}
} // namespace

AM_DXPaintRecord AM_DXPaintRecord::line(const AM_Rect& clip, const AM_Colour* colour, vec2 a, vec2 b,
                                        float width)
{
    AM_DXPaintRecord r = recordOf(kLine, clip, colour);
    r.lineStart = a;
    r.lineEnd = b;
    r.width = width;
    return r;
}

// The gradient line is stored in logical units and mapped when the record is drawn. The plain
// channels are stored too, because a gradient yielding fewer than two stops is drawn as a solid
// colour.
AM_DXPaintRecord AM_DXPaintRecord::rectangle(const AM_Rect& clip, const AM_Colour* colour, const AM_Rect& rect)
{
    AM_DXPaintRecord r = recordOf(kRect, clip, colour);
    r.rect = rect;
    if (colour && colour->isGradient())
    {
        colour->getGradientLine(rect, r.gradientStart, r.gradientEnd);
        r.stops = AM_DXGradientStops(*colour);
    }
    return r;
}

AM_DXPaintRecord AM_DXPaintRecord::textIn(const AM_Rect& clip, const AM_Colour* colour, const char* text,
                                          const AM_Rect& rect, float size, bool antialias,
                                          std::int32_t alignment, std::int32_t verticalCentre)
{
    AM_DXPaintRecord r = recordOf(kText, clip, colour);
    r.rect = rect;
    r.textSize = size;
    r.textAntialias = antialias;
    r.horizontalAlign = alignment;
    r.verticalCentre = verticalCentre;
    // Only the pointer is kept, so the caller's string must stay alive and unchanged until the
    // record has been drawn.
    r.text = text ? text : "";
    return r;
}

// Origin, bounds and scale come from the host at the time of drawing, but the clip comes from the
// record. An unknown kind answers false.
bool drawPaintRecord(AM_DXPrimitiveHost& host, const AM_DXPaintRecord& r)
{
    if (!host.beginNativeDrawing())
        return false;
    AM_DXMapping m = host.dxMapping();
    m.clip = r.clip;
    if (r.kind == AM_DXPaintRecord::kText)
        return drawText(host, r, m);
    AM_DXState& st = host.dxState();
    ID2D1RenderTarget* target = st.currentTarget.get();
    if (!target)
        return false;
    if (r.kind == AM_DXPaintRecord::kRect)
    {
        const vec2 o = m.map({r.rect.x, r.rect.y});
        const AM_Rect device{o.x, o.y, r.rect.width * m.s, r.rect.height * m.s};
        ID2D1Brush* brush = nullptr;
        // Declared outside the branch because brush is a plain pointer: this reference keeps the
        // gradient brush alive until FillRectangle has used it.
        Ref<ID2D1LinearGradientBrush> gradient;
        if (r.stops.size() < 2)
            brush = getSolidBrush(st, target, colourOf(r.colour));
        else
        {
            gradient = gradientBrush(target, r.stops, m.map(r.gradientStart), m.map(r.gradientEnd));
            brush = gradient.get();
        }
        if (!brush)
            return false;
        reportDirty(host, m, device);
        ClipScope clip(target, m);
        target->FillRectangle(toD2D(device), brush);
        return true;
    }
    if (r.kind == AM_DXPaintRecord::kLine)
    {
        // Written as a negated comparison so that a NaN width is also skipped. Nothing to draw
        // counts as success.
        if (!(r.width > 0.0f))
            return true;
        ID2D1SolidColorBrush* brush = getSolidBrush(st, target, colourOf(r.colour));
        if (!brush)
            return false;
        const vec2 a = m.map(r.lineStart), b = m.map(r.lineEnd);
        // A horizontal line from (10, 10) to (50, 10) of width 2 at scale 1 grows by 2 on each
        // side, giving a dirty rectangle at (8, 8) of 44 by 4.
        const float g = lineGrowth(r.width, m.s);
        const float left = std::min(a.x, b.x) - g, top = std::min(a.y, b.y) - g;
        reportDirty(host, m, {left, top, std::fabs(a.x - b.x) + 2 * g, std::fabs(a.y - b.y) + 2 * g});
        ClipScope clip(target, m);
        target->DrawLine({a.x, a.y}, {b.x, b.y}, brush, std::max(r.width * m.s, 1.0f));
        return true;
    }
    return false;
}

// The result points into the layout cache. A later call may clear that cache, so use the pointer
// before asking for another layout.
const AM_DXLayoutEntry* layoutText(AM_DXPrimitiveHost& host, const char* utf8, float textSize)
{
    if (!utf8 || !*utf8)
        return nullptr;
    AM_DXState& st = host.dxState();
    if (!st.ensureDWrite())
        return nullptr;
    const float s = host.dxMapping().s;
    AM_DXKey key;
    // The font generation stands in for the font here, so layouts made under another generation no
    // longer match. Size and scale are both part of the key because the pixel size depends on
    // them.
    key.add(st.fontGeneration).add(textSize).add(s);
    if (host.layoutKeysInUtf8())
        key.addBytes(utf8);
    else
        key.addUtf16(utf8);
    if (auto hit = st.textLayouts.find(key.bytes()); hit != st.textLayouts.end())
        return &hit->second;

    const float sizePx = std::max(textSize * s, 1.0f);
    AM_DXKey formatKey;
    formatKey.add(textSize).add(s).add(st.font.weight).add(st.font.style).add(st.font.stretch);
    const std::u16string family = AM_DXUtf8ToWide(st.font.family.c_str());
    const std::u16string path = AM_DXUtf8ToWide(st.font.path.c_str());
    // Each length goes in before its string, so that family "ab" with path "c" cannot give the
    // same key as "a" with "bc".
    formatKey.add(std::int32_t(family.size())).addUtf16(st.font.family);
    formatKey.add(std::int32_t(path.size())).addUtf16(st.font.path);
    Ref<IDWriteTextFormat> format;
    if (auto f = st.textFormats.find(formatKey.bytes()); f != st.textFormats.end())
        format = f->second;
    else
    {
        if (st.textFormats.size() > AM_DXState::kMaxFormats)
            st.textFormats.clear();
        if (FAILED(st.dwrite->CreateTextFormat(st.font.family, nullptr, st.font.weight,
                                               DWRITE_FONT_STYLE(st.font.style), st.font.stretch, sizePx, "",
                                               &format)) ||
            !format)
        {
            // Clears the out parameter before it is used again. The fallback is then cached under
            // the requested font's key, so the failed creation is not repeated for each new text.
            format.reset();
            if (FAILED(st.dwrite->CreateTextFormat("Segoe UI", nullptr, 400, DWRITE_FONT_STYLE_NORMAL, 5, sizePx, "",
                                                   &format)) ||
                !format)
                return nullptr;
        }
        // Layouts start at their own top left corner because drawText does the aligning itself.
        // Wrapping is off so that a long text is measured at its full width on one line, which
        // fitTextLayout compares with the box.
        format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        st.textFormats.emplace(formatKey.bytes(), format);
    }
    Ref<IDWriteTextLayout> layout;
    if (FAILED(st.dwrite->CreateTextLayout(utf8, format.get(), 8192.0f, std::max(textSize * s * 4.0f, 1.0f),
                                           &layout)) ||
        !layout)
        return nullptr;
    DWRITE_TEXT_METRICS metrics;
    if (FAILED(layout->GetMetrics(&metrics)))
        return nullptr;
    std::uint32_t lines = 0;
    // Called without a buffer, this reports the number of lines and answers with the
    // insufficient-buffer code, so that error is the expected result here and anything else is a
    // failure.
    if (layout->GetLineMetrics(nullptr, 0, &lines) != E_NOT_SUFFICIENT_BUFFER || lines < 1)
        return nullptr;
    std::vector<DWRITE_LINE_METRICS> lineMetrics(lines);
    if (FAILED(layout->GetLineMetrics(lineMetrics.data(), lines, &lines)))
        return nullptr;
    // Done before the new entry is added, so the pointer returned below is not affected by the
    // clearing.
    if (st.textLayouts.size() > AM_DXState::kMaxLayouts)
        st.textLayouts.clear();
    // Trailing spaces count towards the width, so they shift centred and right-aligned text. Only
    // the first line's baseline is kept.
    AM_DXLayoutEntry entry{layout, metrics.widthIncludingTrailingWhitespace, lineMetrics[0].baseline, metrics.height};
    return &st.textLayouts.emplace(key.bytes(), std::move(entry)).first->second;
}

AM_DXFitResult fitTextLayout(AM_DXPrimitiveHost& host, const char* utf8, float maxWidth, float textSize)
{
    if (!utf8 || !*utf8)
        return {true, nullptr};
    const AM_DXLayoutEntry* whole = layoutText(host, utf8, textSize);
    if (!whole)
        return {false, nullptr};
    const float width = whole->width;
    // The second test accepts text of 8 pixels or less whatever the box, and so keeps the divisor
    // below above zero.
    if (width - 8.0f <= maxWidth || width - 8.0f <= 0.0f)
        return {true, whole};
    const std::size_t bytes = std::strlen(utf8);
    // Estimates the bytes that fit by proportion: 40 bytes measuring 208 pixels in a box of 100
    // give 100 / 200 * 40 = 20. The shortened text is not measured against the box again, so the
    // fit is approximate where character widths vary.
    double n = std::trunc(double(maxWidth) / double(width - 8.0f) * double(bytes));
    n = std::min(n, double(bytes));
    // A negative box width would give a negative count; it becomes zero.
    if (n < 1.0)
        n = 0.0;
    char shortened[256];
    shortened[0] = 0;
    // The limit of 255 leaves room for the terminating zero in the buffer.
    AM_STD::shortenMiddle(shortened, utf8, std::int32_t(std::min(n, 255.0)));
    if (!shortened[0])
        return {true, nullptr};
    // This call may clear the cache that whole points into, so whole must not be used after it.
    const AM_DXLayoutEntry* fitted = layoutText(host, shortened, textSize);
    return {fitted != nullptr, fitted};
}

// Accepts four points, or five when the last repeats the first, that lie within 1.25 pixels of the
// corners of their own bounding box. The figure may start at any corner and run either way round.
// box is written only on success.
bool detectRectangle(const std::vector<D2D1_POINT_2F>& f, D2D1_RECT_F& box)
{
    constexpr float kNear = 1.25f;
    if (!(f.size() == 4 || (f.size() == 5 && std::fabs(f[4].x - f[0].x) <= kNear && std::fabs(f[4].y - f[0].y) <= kNear)))
        return false;
    float l = f[0].x, t = f[0].y, r = f[0].x, b = f[0].y;
    for (int i = 1; i < 4; ++i)
    {
        l = std::min(l, f[i].x);
        r = std::max(r, f[i].x);
        t = std::min(t, f[i].y);
        b = std::max(b, f[i].y);
    }
    if (!(r - l > 0.5f) || !(b - t > 0.5f))
        return false;
    const D2D1_POINT_2F corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    bool hit[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i)
    {
        bool any = false;
        // There is no early exit, because on a side of 1 pixel a point lies near two corners and
        // must mark both.
        for (int c = 0; c < 4; ++c)
            if (std::fabs(f[i].x - corners[c].x) <= kNear && std::fabs(f[i].y - corners[c].y) <= kNear)
            {
                hit[c] = true;
                any = true;
            }
        if (!any)
            return false;
    }
    // Four points going back and forth between two opposite corners pass the test above but leave
    // the other two corners unmarked.
    if (!(hit[0] && hit[1] && hit[2] && hit[3]))
        return false;
    box = {l, t, r, b};
    return true;
}

// Expects four corner arcs of equal point count, clockwise, starting at the left end of the top
// left arc, without a repeated closing point. Only the ends of each arc are compared: with 32
// points these are 0, 7, 8, 15, 16, 23, 24 and 31.
bool detectRoundedRectangle(const std::vector<D2D1_POINT_2F>& f, D2D1_ROUNDED_RECT& box)
{
    constexpr float kNear = 1.25f;
    const std::size_t n = f.size();
    if (n < 8 || n % 4 != 0)
        return false;
    const std::size_t q = n / 4;
    float l = f[0].x, t = f[0].y, r = f[0].x, b = f[0].y;
    for (const auto& p : f)
    {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    if (!(r - l > 1.0f) || !(b - t > 1.0f))
        return false;
    // The top left arc gives the radii: it starts at (l, t + ry) and ends at (l + rx, t). The
    // other three corners must then agree with them.
    const float rx = f[q - 1].x - l, ry = f[0].y - t;
    if (!(rx > 0.5f) || !(ry > 0.5f) || rx > (r - l) / 2 + kNear || ry > (b - t) / 2 + kNear)
        return false;
    auto near = [&](std::size_t i, float x, float y)
    { return std::fabs(f[i].x - x) <= kNear && std::fabs(f[i].y - y) <= kNear; };
    if (!near(0, l, t + ry) || !near(q - 1, l + rx, t) || !near(q, r - rx, t) || !near(2 * q - 1, r, t + ry) ||
        !near(2 * q, r, b - ry) || !near(3 * q - 1, r - rx, b) || !near(3 * q, l + rx, b) || !near(n - 1, l, b - ry))
        return false;
    box = {{l, t, r, b}, rx, ry};
    return true;
}

bool drawPath(AM_DXPrimitiveHost& host, const vec2* points, std::size_t count, float width, bool closed, bool fill,
              const AM_Colour* colour)
{
    // A stroke of no width (an outline set to none) draws nothing, as in the software path;
    // a thinner one than a pixel draws one pixel wide.
    if (!points || count == 0 || (!fill && !(width > 0.0f)))
        return true;
    // Without a colour no pass is opened and the answer is false.
    ID2D1RenderTarget* target = colour ? openTarget(host) : nullptr;
    if (!target)
        return false;
    AM_DXState& st = host.dxState();
    const AM_DXMapping m = host.dxMapping();
    // A fill needs three points to enclose an area and a stroke needs two; shorter figures are
    // dropped.
    const std::size_t need = fill ? 3 : 2;

    std::vector<std::vector<D2D1_POINT_2F>> figures;
    std::vector<D2D1_POINT_2F> current;
    float l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    auto endFigure = [&]
    {
        if (current.size() >= need)
            figures.push_back(std::move(current));
        // Leaves the vector empty and usable again, whether it was moved from or held too few
        // points.
        current.clear();
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        const vec2 p = points[i];
        if (isBreakMarker(p))
        {
            endFigure();
            continue;
        }
        if (!any)
        {
            l = r = p.x;
            t = b = p.y;
            any = true;
        }
        // These bounds stay in logical units while the figures hold device points; the gradient
        // line is worked out from them.
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
        const vec2 d = m.map(p);
        if (!current.empty())
        {
            const float dx = d.x - current.back().x, dy = d.y - current.back().y;
            // Skips a point within 0.01 pixel of the last kept one on both axes. Comparing with
            // the kept point means many tiny steps still add up to a new point.
            if (dx * dx <= 0.0001f && dy * dy <= 0.0001f)
                continue;
        }
        current.push_back({d.x, d.y});
    }
    // The last figure has no break marker after it.
    endFigure();
    if (figures.empty())
        return true;

    const float strokeWidth = std::max(width * m.s, 1.0f);
    const float g = fill ? 0.0f : lineGrowth(width, m.s);
    const bool gradient = colour->isGradient();
    // The shape shortcuts are for one solid-coloured figure; gradients and several figures go
    // through a geometry. A figure that matches neither shape falls through to it as well.
    if (!gradient && figures.size() == 1)
    {
        const D2D1_COLOR_F c{colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
        ID2D1SolidColorBrush* brush = getSolidBrush(st, target, c);
        if (!brush)
            return false;
        D2D1_RECT_F box;
        D2D1_ROUNDED_RECT rounded;
        if (detectRectangle(figures[0], box))
        {
            reportDirty(host, m, {box.left - g, box.top - g, box.right - box.left + 2 * g, box.bottom - box.top + 2 * g});
            ClipScope clip(target, m);
            if (fill)
                target->FillRectangle(box, brush);
            else
                target->DrawRectangle(box, brush, strokeWidth);
            return true;
        }
        if (detectRoundedRectangle(figures[0], rounded))
        {
            const D2D1_RECT_F& rb = rounded.rect;
            reportDirty(host, m, {rb.left - g, rb.top - g, rb.right - rb.left + 2 * g, rb.bottom - rb.top + 2 * g});
            ClipScope clip(target, m);
            if (fill)
                target->FillRoundedRectangle(rounded, brush);
            else
                target->DrawRoundedRectangle(rounded, brush, strokeWidth);
            return true;
        }
    }

    AM_DXKey key;
    // Scale and origin are in the key although the points are already mapped: the entry also holds
    // logical bounds, and equal device points under another mapping have different ones. Stroke
    // width and colour are left out, so one geometry serves them all.
    key.addByte(fill ? 1 : 0).addByte(closed ? 1 : 0).add(m.s).add(m.bx).add(m.by).add(m.tx).add(m.ty);
    key.add(float(figures.size()));
    for (const auto& f : figures)
    {
        // Point counts mark where figures end, so two figures of three points differ from one of
        // six.
        key.add(float(f.size()));
        for (const auto& p : f)
            key.add(p.x).add(p.y);
    }
    const AM_DXGeometryEntry* entry = nullptr;
    if (auto hit = st.geometries.find(key.bytes()); hit != st.geometries.end())
        entry = &hit->second;
    else
    {
        if (!st.factory)
            return false;
        Ref<ID2D1PathGeometry> geometry;
        Ref<ID2D1GeometrySink> sink;
        if (FAILED(st.factory->CreatePathGeometry(&geometry)) || !geometry || FAILED(geometry->Open(&sink)) || !sink)
            return false;
        // With winding fill, figures that overlap in the same direction stay filled instead of
        // cutting holes in each other.
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        for (const auto& f : figures)
        {
            sink->BeginFigure(f[0], fill ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
            sink->AddLines(f.data() + 1, std::uint32_t(f.size() - 1));
            sink->EndFigure(fill || closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
        }
        // The geometry is cached only once closing has succeeded, so a failed one is never found
        // again.
        if (FAILED(sink->Close()))
            return false;
        if (st.geometries.size() > AM_DXState::kMaxGeometries)
            st.geometries.clear();
        entry = &st.geometries.emplace(key.bytes(), AM_DXGeometryEntry{geometry, l, t, r, b}).first->second;
    }

    ID2D1Brush* brush = nullptr;
    Ref<ID2D1LinearGradientBrush> gradientRef;
    const std::vector<D2D1_GRADIENT_STOP> stops =
        gradient ? AM_DXGradientStops(*colour) : std::vector<D2D1_GRADIENT_STOP>();
    // A gradient with fewer than two stops falls back to the colour's own channels, as in paint
    // records.
    if (stops.size() >= 2)
    {
        vec2 gs, ge;
        colour->getGradientLine({entry->left, entry->top, entry->right - entry->left, entry->bottom - entry->top}, gs,
                                ge);
        gradientRef = gradientBrush(target, stops, m.map(gs), m.map(ge));
        if (!gradientRef)
            return false;
        brush = gradientRef.get();
    }
    else
    {
        const D2D1_COLOR_F c{colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
        brush = getSolidBrush(st, target, c);
        if (!brush)
            return false;
    }
    const vec2 lt = m.map({entry->left, entry->top});
    reportDirty(host, m,
                {lt.x - g, lt.y - g, (entry->right - entry->left) * m.s + 2 * g, (entry->bottom - entry->top) * m.s + 2 * g});
    ClipScope clip(target, m);
    if (fill)
        target->FillGeometry(entry->geometry.get(), brush);
    else
        target->DrawGeometry(entry->geometry.get(), brush, strokeWidth);
    return true;
}

// Lists the outer arc forwards and, for a ring, the inner arc backwards, so the points form one
// loop. Angles or radii that are not finite give no points, which drawPath takes as nothing to
// draw.
std::vector<vec2> arcPolygon(vec2 c, float inner, float outer, float startDegrees, float endDegrees, bool clockwise,
                             float scale)
{
    constexpr float kPi = 3.1415927f;
    if (!std::isfinite(startDegrees) || !std::isfinite(endDegrees) || !std::isfinite(inner) || !std::isfinite(outer))
        return {};
    const float start = startDegrees * kPi / 180.0f;
    float end = endDegrees * kPi / 180.0f;
    // Many turns apart, the wrap below would add or take away 2 pi more often than floats
    // can count (or for ever): bring the end within a turn of the start first.
    if (std::fabs(end - start) > 8.0f * kPi)
        end = start + std::fmod(end - start, 2.0f * kPi);
    // The sign of the sweep carries the direction. Clockwise from 350 to 10 degrees, the end
    // becomes 370 and the sweep 20; the other way from 10 to 350, the end becomes -10 and the
    // sweep -20. Equal angles give no sweep, not a full circle.
    if (clockwise)
        while (end < start)
            end += 2 * kPi;
    else
        while (end > start)
            end -= 2 * kPi;
    const float sweep = end - start;
    auto segments = [&](float r)
    {
        // This is a number of points, both ends included. Radius 20 over a quarter turn gives 2 *
        // 20 * 1.571 * 1.3, cut to 81 points and so 80 steps; the limits are 8 and 512.
        const double n = std::trunc(2.0 * r * std::fabs(sweep) * 1.3);
        return std::int32_t(std::clamp(n, 8.0, 512.0));
    };
    const std::int32_t outerN = segments(outer), innerN = segments(inner);
    const bool ring = inner >= 0.01f;
    // Sine for x and minus cosine for y put 0 degrees at the top and 90 at the right, with y
    // growing downwards.
    auto at = [&](float a, float r) { return vec2{c.x + std::sin(a) * r, c.y - std::cos(a) * r}; };
    vec2 centre = c;
    if (!ring && std::fabs(std::fabs(sweep) - kPi) <= 0.01f)
    {
        // A half disc's centre vertex moves back a little, so its straight edge is not
        // drawn half a pixel short of the arc's ends.
        const float away = start + sweep / 2 + kPi;
        // Three quarters of a device pixel in logical units. From 0 to 180 degrees clockwise at
        // scale 1, the centre moves 0.75 to the left, away from the arc. The lower limit on the
        // scale avoids a division by zero.
        const float d = 0.75f / std::max(scale, 0.001f);
        centre = {c.x + std::sin(away) * d, c.y - std::cos(away) * d};
    }
    std::vector<vec2> p;
    p.reserve(std::size_t(outerN + innerN + 2));
    p.push_back(ring ? at(start, inner) : centre);
    p.push_back(at(start, outer));
    for (std::int32_t i = 1; i <= outerN - 2; ++i)
        p.push_back(at(start + float(i) / float(outerN - 1) * sweep, outer));
    p.push_back(at(end, outer));
    p.push_back(ring ? at(end, inner) : centre);
    // The ends of the inner arc are already in the list, so only the points between them are
    // added. A pie has the centre as both its first and last point instead.
    if (ring)
        for (std::int32_t i = innerN - 2; i >= 1; --i)
            p.push_back(at(start + float(i) / float(innerN - 1) * sweep, inner));
    return p;
}

bool drawGraphicBitmap(AM_DXPrimitiveHost& host, const ID2D1Bitmap* bitmap, const AM_Rect& rect, float degrees,
                       float opacity)
{
    ID2D1RenderTarget* target = bitmap ? openTarget(host) : nullptr;
    if (!target)
        return false;
    const AM_DXMapping m = host.dxMapping();
    // Position and size are rounded separately, so a bitmap keeps its pixel size wherever it
    // stands: a width of 10.5 at scale 1.5 is 15.75 and becomes 16. Using floor rounds halves
    // upwards for negative positions too.
    const float x = std::floor((m.tx + rect.x - m.bx) * m.s + 0.5f);
    const float y = std::floor((m.ty + rect.y - m.by) * m.s + 0.5f);
    const float w = std::floor(rect.width * m.s + 0.5f);
    const float h = std::floor(rect.height * m.s + 0.5f);
    if (degrees != 0.0f)
    {
        // Half the diagonal covers the bitmap at any angle. A size of 30 by 40 gives 25 + 1 = 26,
        // so a square of 52 around the centre is reported.
        const float half = std::sqrt(w * w + h * h) / 2.0f + 1.0f;
        reportDirty(host, m, {x + w / 2 - half, y + h / 2 - half, 2 * half, 2 * half});
    }
    else
        reportDirty(host, m, {x, y, w, h});
    // The clip is pushed before the rotation is set, because Direct2D applies the transform
    // current at the push; afterwards it would be the bounds of a rotated clip.
    ClipScope clip(target, m);
    D2D1_MATRIX_3X2_F kept;
    target->GetTransform(&kept);
    // With this order the rotation applies first, about the bitmap's centre, and the target's
    // existing transform after it.
    if (degrees != 0.0f)
        target->SetTransform(D2D1_MATRIX_3X2_F::Rotation(degrees, {x + w / 2, y + h / 2}) * kept);
    const D2D1_RECT_F dest{x, y, x + w, y + h};
    target->DrawBitmap(bitmap, &dest, std::clamp(opacity, 0.0f, 1.0f), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    // Later primitives share this target, so the rotation must not stay on it.
    if (degrees != 0.0f)
        target->SetTransform(kept);
    return true;
}
