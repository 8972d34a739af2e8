/*
 * Implements brushes, path geometries, bitmaps and render targets on Cairo surfaces, with Pango
 * drawing the text. BeginDraw creates a Cairo context on the target's surface, and that context
 * doubles as the mark of an open frame: drawing calls do nothing without it, and EndDraw destroys
 * it and turns the errors gathered by Cairo into one result code. A shape call sets up the matrix
 * through prepare, builds a path, then fills or strokes it with a brush. Surfaces are shared by
 * Cairo's reference count, so a function that creates one drops its own reference after handing it
 * to the new object.
 */
#include "platform/d2d/D2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo-xcb.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <xcb/xcb.h>

namespace d2d
{

// Success alone gives S_OK, and a status not listed here falls to E_FAIL, so callers can test the
// result with FAILED and lose no error.
HRESULT resultFromCairoStatus(int cairoStatus)
{
    switch (static_cast<cairo_status_t>(cairoStatus))
    {
    case CAIRO_STATUS_SUCCESS:
        return S_OK;
    case CAIRO_STATUS_NO_MEMORY:
        return E_OUTOFMEMORY;
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_INVALID_STRIDE:
    case CAIRO_STATUS_INVALID_FORMAT:
    case CAIRO_STATUS_INVALID_CONTENT:
    case CAIRO_STATUS_INVALID_MATRIX:
    case CAIRO_STATUS_NULL_POINTER:
        return E_INVALIDARG;
    case CAIRO_STATUS_SURFACE_FINISHED:
    case CAIRO_STATUS_DEVICE_ERROR:
    case CAIRO_STATUS_DEVICE_FINISHED:
    case CAIRO_STATUS_WRITE_ERROR:
    case CAIRO_STATUS_READ_ERROR:
        return D2DERR_RECREATE_TARGET;
    case CAIRO_STATUS_INVALID_RESTORE:
    case CAIRO_STATUS_INVALID_POP_GROUP:
        return D2DERR_WRONG_STATE;
    default:
        return E_FAIL;
    }
}

// Example, up to rounding: 90 degrees about (10, 0) gives cs 0, sn 1 and the offsets 10 and -10.
// The point (20, 0) then maps to (10, 10), from right of the centre to below it.
D2D1_MATRIX_3X2_F D2D1_MATRIX_3X2_F::Rotation(float degrees, D2D1_POINT_2F c)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const float cs = static_cast<float>(std::cos(a));
    const float sn = static_cast<float>(std::sin(a));
    // Rotation about the centre: translate it to the origin, rotate, translate back.
    return {cs, sn, -sn, cs, c.x - c.x * cs + c.y * sn, c.y - c.x * sn - c.y * cs};
}

// Order matters: Translation(5, 0) * Rotation(90, origin) takes the origin to (5, 0) and then to
// (0, 5), while the reverse product takes it to (5, 0).
D2D1_MATRIX_3X2_F D2D1_MATRIX_3X2_F::operator*(const D2D1_MATRIX_3X2_F& t) const
{
    return {m11 * t.m11 + m12 * t.m21,       m11 * t.m12 + m12 * t.m22,       m21 * t.m11 + m22 * t.m21,
            m21 * t.m12 + m22 * t.m22,       dx * t.m11 + dy * t.m21 + t.dx, dx * t.m12 + dy * t.m22 + t.dy};
}

bool ID2D1SolidColorBrush::applyTo(cairo_t* c) const
{
    cairo_set_source_rgba(c, colour.r, colour.g, colour.b, colour.a);
    return true;
}

bool ID2D1LinearGradientBrush::applyTo(cairo_t* c) const
{
    // Returning false makes the fill, stroke and text calls paint nothing, instead of painting
    // with whatever source the context held before.
    if (!stops || stops->stops.empty())
        return false;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    // Positions outside 0 to 1 are pulled to the nearer end, so 1.5 counts as 1.
    for (const auto& s : stops->stops)
        cairo_pattern_add_color_stop_rgba(p, std::clamp(s.position, 0.0f, 1.0f), s.color.r, s.color.g, s.color.b,
                                          s.color.a);
    // Clamping holds the end colours beyond the gradient line, as padding does.
    cairo_pattern_set_extend(p, stops->extend == D2D1_EXTEND_MODE_WRAP     ? CAIRO_EXTEND_REPEAT
                                : stops->extend == D2D1_EXTEND_MODE_MIRROR ? CAIRO_EXTEND_REFLECT
                                                                           : CAIRO_EXTEND_PAD);
    // Cairo ties a pattern to the matrix in force when it is set as the source. The target's
    // transform must therefore be in place before this call, so that start and end share the units
    // of the shape being painted.
    cairo_set_source(c, p);
    // The context now holds its own reference; this releases the one from creation.
    cairo_pattern_destroy(p);
    return true;
}

// Takes a reference of its own, so the caller still has to release the one it holds, and the
// pixels outlive whatever else shares the surface.
ID2D1Bitmap::ID2D1Bitmap(cairo_surface_t* s, D2D1_SIZE_U sz) : surf(cairo_surface_reference(s)), size(sz) {}

ID2D1Bitmap::~ID2D1Bitmap()
{
    if (surf)
        cairo_surface_destroy(surf);
}

// The sink keeps a plain reference to this geometry, so the geometry must outlive it. The opened
// flag is never cleared: a sink dropped before Close cannot be replaced by another.
HRESULT ID2D1PathGeometry::Open(Ref<ID2D1GeometrySink>* sink)
{
    if (!sink)
        return E_INVALIDARG;
    if (opened)
        return D2DERR_WRONG_STATE;
    opened = true;
    *sink = std::make_shared<ID2D1GeometrySink>(*this);
    return S_OK;
}

void ID2D1GeometrySink::BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin)
{
    // The building calls return nothing, so misuse is remembered in failed and comes out as an
    // error from Close.
    if (inFigure || geometry.closedSink)
    {
        failed = true;
        return;
    }
    inFigure = true;
    // The start point is stored as the figure's first point; whether the figure is closed is
    // settled later by EndFigure.
    geometry.figs.push_back({{start}, begin == D2D1_FIGURE_BEGIN_FILLED, false});
}

void ID2D1GeometrySink::AddLine(D2D1_POINT_2F p)
{
    // Close succeeds only outside a figure and BeginFigure refuses afterwards, so this test also
    // keeps points from being added to a finished geometry.
    if (!inFigure)
    {
        failed = true;
        return;
    }
    geometry.figs.back().points.push_back(p);
}

// A null array adds nothing and does not count as misuse; points given outside a figure do,
// through AddLine.
void ID2D1GeometrySink::AddLines(const D2D1_POINT_2F* p, std::uint32_t count)
{
    for (std::uint32_t i = 0; p && i < count; ++i)
        AddLine(p[i]);
}

void ID2D1GeometrySink::EndFigure(D2D1_FIGURE_END end)
{
    if (!inFigure)
    {
        failed = true;
        return;
    }
    inFigure = false;
    geometry.figs.back().closed = end == D2D1_FIGURE_END_CLOSED;
}

HRESULT ID2D1GeometrySink::Close()
{
    // A figure left open can still be ended and Close tried again, but failed is never reset, so
    // one misplaced call makes the sink unable to close for good.
    if (geometry.closedSink || inFigure || failed)
        return D2DERR_WRONG_STATE;
    geometry.closedSink = true;
    return S_OK;
}

// ---- Render target ---------------------------------------------------------------------

ID2D1RenderTarget::~ID2D1RenderTarget()
{
    // The context is still there when a target is dropped between BeginDraw and EndDraw.
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

void ID2D1RenderTarget::BeginDraw()
{
    ++counts.beginDraw;
    // A nested BeginDraw keeps the running context along with its clips.
    if (cr)
        return;
    cairo_surface_t* s = drawingSurface();
    // With no surface the context stays null, the drawing calls are skipped and EndDraw answers
    // D2DERR_WRONG_STATE.
    if (!s)
        return;
    cr = cairo_create(s);
    clipDepth = 0;
}

HRESULT ID2D1RenderTarget::EndDraw()
{
    ++counts.endDraw;
    if (!cr)
        return D2DERR_WRONG_STATE;
    while (clipDepth > 0)
    {
        cairo_restore(cr);
        --clipDepth;
    }
    // A Cairo context keeps its first error and ignores drawing after it, so one look at the end
    // of the frame is enough. It has to come before the context is destroyed.
    HRESULT hr = resultFromCairoStatus(cairo_status(cr));
    cairo_destroy(cr);
    cr = nullptr;
    if (cairo_surface_t* s = drawingSurface())
    {
        // The flush pushes out drawing that Cairo still holds back, so the surface's status is
        // read after it, and counts only if the context reported no error.
        cairo_surface_flush(s);
        if (SUCCEEDED(hr))
            hr = resultFromCairoStatus(cairo_surface_status(s));
    }
    // An injected failure overrides the real result once and is then cleared; the frame itself has
    // already been finished normally.
    if (FAILED(injected))
    {
        hr = injected;
        injected = S_OK;
    }
    return hr;
}

// Sets the drawing state afresh for each call, so a SetTransform or SetDpi made in mid-frame
// applies from the next call on. The matrix is replaced, not multiplied, while clips already
// pushed stay where they were on the surface.
bool ID2D1RenderTarget::prepare()
{
    if (!cr)
        return false;
    // Targets work at 96 DPI: one unit is one pixel unless the DPI says otherwise.
    const double kx = dpiX / 96.0, ky = dpiY / 96.0;
    cairo_matrix_t m;
    // The DPI scale comes after the transform, so it scales the offsets too: at 192 DPI kx is 2,
    // and a dx of 10 moves the drawing 20 pixels.
    cairo_matrix_init(&m, transform.m11 * kx, transform.m12 * ky, transform.m21 * kx, transform.m22 * ky,
                      transform.dx * kx, transform.dy * ky);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    // PushAxisAlignedClip may have left antialiasing off in the current state; without this reset,
    // shapes drawn inside an aliased clip would lose their smooth edges as well.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    return true;
}

void ID2D1RenderTarget::PushAxisAlignedClip(const D2D1_RECT_F& r, D2D1_ANTIALIAS_MODE mode)
{
    ++counts.pushClip;
    if (!prepare())
        return;
    // Cairo can only shrink a clip, so the wider one comes back by restoring this saved state.
    // Nested clips therefore intersect. clipDepth counts the saves that still need a restore.
    cairo_save(cr);
    ++clipDepth;
    cairo_set_antialias(cr, mode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
}

void ID2D1RenderTarget::PopAxisAlignedClip()
{
    ++counts.popClip;
    // A surplus pop is ignored, because a cairo_restore without a matching save would put the
    // context in error and stop the rest of the frame from drawing.
    if (!cr || clipDepth <= 0)
        return;
    cairo_restore(cr);
    --clipDepth;
}

void ID2D1RenderTarget::Clear(const D2D1_COLOR_F* c)
{
    if (!prepare())
        return;
    cairo_save(cr);
    // The source operator replaces pixels, alpha included. With normal blending, clearing to a
    // transparent colour would change nothing. Clips still limit the area, and the save and
    // restore keep the operator from reaching later calls.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (c)
        cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Needs the context, so it may be called only after prepare returned true. The path is dropped
// even when there is no usable brush.
void ID2D1RenderTarget::fillCurrentPath(ID2D1Brush* brush)
{
    if (brush && brush->applyTo(cr))
        cairo_fill(cr);
    cairo_new_path(cr);
}

void ID2D1RenderTarget::strokeCurrentPath(ID2D1Brush* brush, float width)
{
    // The width is in the units of the current matrix, so transform and DPI scale it: a width of 2
    // at 192 DPI is drawn 4 pixels thick.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (brush && brush->applyTo(cr))
        cairo_stroke(cr);
    cairo_new_path(cr);
}

void ID2D1RenderTarget::FillRectangle(const D2D1_RECT_F& r, ID2D1Brush* brush)
{
    ++counts.fillRectangle;
    if (!prepare())
        return;
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    fillCurrentPath(brush);
}

void ID2D1RenderTarget::DrawRectangle(const D2D1_RECT_F& r, ID2D1Brush* brush, float w)
{
    ++counts.drawRectangle;
    if (!prepare())
        return;
    // The stroke is centred on the outline: an edge at x = 10 drawn with width 2 covers 9 to 11.
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    strokeCurrentPath(brush, w);
}

static void roundedRectanglePath(cairo_t* c, const D2D1_ROUNDED_RECT& r)
{
    const double w = r.rect.right - r.rect.left, h = r.rect.bottom - r.rect.top;
    // The sign of a radius is ignored and its size is capped at half the side, so opposite corners
    // cannot overlap. A 20 by 10 rectangle with both radii 8 gets rx 8 and ry 5.
    const double rx = std::min<double>(std::fabs(r.radiusX), w / 2), ry = std::min<double>(std::fabs(r.radiusY), h / 2);
    // Without a positive radius on both axes the corners are square; this also keeps a zero scale,
    // which Cairo treats as an error, out of the corner code.
    if (rx <= 0 || ry <= 0)
    {
        cairo_rectangle(c, r.rect.left, r.rect.top, w, h);
        return;
    }
    // Elliptic corners: a unit arc scaled by the two radii.
    auto corner = [&](double cx, double cy, double a0)
    {
        cairo_save(c);
        cairo_translate(c, cx, cy);
        cairo_scale(c, rx, ry);
        cairo_arc(c, 0, 0, 1, a0, a0 + M_PI / 2);
        // Restoring undoes the scale but keeps the path, so a later stroke has the same width
        // around the corners as along the sides.
        cairo_restore(c);
    };
    // Starts without a current point, so no line leads into the first arc. The corners then run
    // clockwise from the top right, and cairo_arc joins each to the one before with a straight
    // line, which draws the sides.
    cairo_new_sub_path(c);
    corner(r.rect.right - rx, r.rect.top + ry, -M_PI / 2);
    corner(r.rect.right - rx, r.rect.bottom - ry, 0);
    corner(r.rect.left + rx, r.rect.bottom - ry, M_PI / 2);
    corner(r.rect.left + rx, r.rect.top + ry, M_PI);
    cairo_close_path(c);
}

void ID2D1RenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT& r, ID2D1Brush* brush)
{
    ++counts.fillRoundedRectangle;
    if (!prepare())
        return;
    roundedRectanglePath(cr, r);
    fillCurrentPath(brush);
}

void ID2D1RenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& r, ID2D1Brush* brush, float w)
{
    ++counts.drawRoundedRectangle;
    if (!prepare())
        return;
    roundedRectanglePath(cr, r);
    strokeCurrentPath(brush, w);
}

void ID2D1RenderTarget::DrawLine(D2D1_POINT_2F a, D2D1_POINT_2F b, ID2D1Brush* brush, float w)
{
    ++counts.drawLine;
    if (!prepare())
        return;
    // The line is centred on its coordinates: a horizontal line at y = 10 with width 1 covers 9.5
    // to 10.5, half of two pixel rows at 96 DPI with no transform.
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    strokeCurrentPath(brush, w);
}

static void geometryPath(cairo_t* c, const ID2D1PathGeometry& g, bool filling)
{
    for (const auto& f : g.figures())
    {
        // Hollow figures are left out of a fill but are still stroked.
        if (f.points.empty() || (filling && !f.filled))
            continue;
        cairo_move_to(c, f.points[0].x, f.points[0].y);
        for (std::size_t i = 1; i < f.points.size(); ++i)
            cairo_line_to(c, f.points[i].x, f.points[i].y);
        // Filling closes every figure; a stroke closes only the closed ones.
        if (filling || f.closed)
            cairo_close_path(c);
    }
}

void ID2D1RenderTarget::FillGeometry(const ID2D1PathGeometry* g, ID2D1Brush* brush)
{
    ++counts.fillGeometry;
    if (!g || !prepare())
        return;
    // All figures go into one path, so the rule decides what happens where they overlap: even-odd
    // leaves a hole where two figures overlap, while winding fills it when both run in the same
    // direction.
    cairo_set_fill_rule(cr, g->fillMode() == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING
                                                                     : CAIRO_FILL_RULE_EVEN_ODD);
    geometryPath(cr, *g, true);
    fillCurrentPath(brush);
}

void ID2D1RenderTarget::DrawGeometry(const ID2D1PathGeometry* g, ID2D1Brush* brush, float w)
{
    ++counts.drawGeometry;
    if (!g || !prepare())
        return;
    geometryPath(cr, *g, false);
    strokeCurrentPath(brush, w);
}

void ID2D1RenderTarget::DrawBitmap(const ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, float opacity,
                                   D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source)
{
    ++counts.drawBitmap;
    if (!bitmap || !bitmap->surface() || !prepare())
        return;
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    const D2D1_RECT_F src = source ? *source : D2D1_RECT_F{0, 0, float(size.width), float(size.height)};
    // Without a destination, the size comes from the source rectangle, so a 16 by 8 part of a
    // larger bitmap is drawn 16 by 8 at the origin.
    const D2D1_RECT_F dst = destination ? *destination : D2D1_RECT_F{0, 0, src.right - src.left, src.bottom - src.top};
    const double sw = src.right - src.left, sh = src.bottom - src.top;
    const double dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // Empty or reversed rectangles draw nothing, which also keeps the divisions below away from
    // zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    cairo_save(cr);
    // The clip is set before the matrix changes because the destination is in the target's units.
    // It also bounds the paint below, which would otherwise spread the repeated edge pixels over
    // the whole target.
    cairo_rectangle(cr, dst.left, dst.top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, dw / sw, dh / sh);
    // Shifts the bitmap so that the source's corner lands on the destination's. With source (10,
    // 0, 20, 10) and destination (100, 50, 140, 90) the scale is 4, and bitmap x 15 lands at 100 +
    // (15 - 10) * 4 = 120.
    cairo_set_source_surface(cr, bitmap->surface(), -src.left, -src.top);
    // This pattern was made by the call above and belongs to the context: it must not be destroyed
    // here, and its filter and extend settings do not touch the bitmap.
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(p, mode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST
                                                                                          : CAIRO_FILTER_BILINEAR);
    // Edge pixels repeat outward, so a scaled bitmap does not fade at its border.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0f, 1.0f));
    cairo_restore(cr);
}

void ID2D1RenderTarget::DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                                       D2D1_DRAW_TEXT_OPTIONS options)
{
    ++counts.drawTextLayout;
    if (!layout || !brush || !prepare())
        return;
    PangoLayout* pl = layout->layout();
    PangoContext* pc = pango_layout_get_context(pl);
    // The default mode is treated as grayscale; antialiasing is turned off for the aliased mode
    // alone.
    const cairo_antialias_t want =
        textMode == D2D1_TEXT_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY;
    const cairo_font_options_t* have = pango_cairo_context_get_font_options(pc);
    // Comparing first spares a new layout when text is drawn repeatedly in one mode. The options
    // returned belong to the Pango context, so a copy is changed and set.
    if (!have || cairo_font_options_get_antialias(have) != want)
    {
        // The layout's context carries the antialiasing; a change lays the text out again.
        cairo_font_options_t* o = have ? cairo_font_options_copy(have) : cairo_font_options_create();
        cairo_font_options_set_antialias(o, want);
        pango_cairo_context_set_font_options(pc, o);
        cairo_font_options_destroy(o);
        pango_layout_context_changed(pl);
    }
    cairo_save(cr);
    if (options & D2D1_DRAW_TEXT_OPTIONS_CLIP)
    {
        // The clip box is the layout's maximum width and height from the origin, not the extent of
        // the text.
        cairo_rectangle(cr, origin.x, origin.y, layout->GetMaxWidth(), layout->GetMaxHeight());
        cairo_clip(cr);
    }
    if (brush->applyTo(cr))
    {
        // Pango takes the current point as the top left corner of the layout, not as the baseline.
        cairo_move_to(cr, origin.x, origin.y);
        pango_cairo_show_layout(cr, pl);
    }
    cairo_restore(cr);
}

HRESULT ID2D1RenderTarget::CreateSolidColorBrush(const D2D1_COLOR_F& c, Ref<ID2D1SolidColorBrush>* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = std::make_shared<ID2D1SolidColorBrush>(c);
    return S_OK;
}

HRESULT ID2D1RenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, std::uint32_t count,
                                                        D2D1_GAMMA gamma, D2D1_EXTEND_MODE extend,
                                                        Ref<ID2D1GradientStopCollection>* out)
{
    if (!out || !stops || count == 0)
        return E_INVALIDARG;
    // Cairo interpolates the stored (gamma-encoded) components, which is the 2.2 gamma
    // interpolation; linear-light interpolation is not offered.
    if (gamma != D2D1_GAMMA_2_2)
        return E_NOTIMPL;
    *out = std::make_shared<ID2D1GradientStopCollection>(std::vector<D2D1_GRADIENT_STOP>(stops, stops + count),
                                                         gamma, extend);
    return S_OK;
}

HRESULT ID2D1RenderTarget::CreateLinearGradientBrush(D2D1_POINT_2F start, D2D1_POINT_2F end,
                                                     Ref<ID2D1GradientStopCollection> stops,
                                                     Ref<ID2D1LinearGradientBrush>* out)
{
    if (!out || !stops)
        return E_INVALIDARG;
    *out = std::make_shared<ID2D1LinearGradientBrush>(start, end, std::move(stops));
    return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmap(D2D1_SIZE_U size, const void* pixels, std::uint32_t pitch,
                                        const D2D1_BITMAP_PROPERTIES& props, Ref<ID2D1Bitmap>* out)
{
    // The size limit keeps the casts to int and the row arithmetic below in range.
    if (!out || size.width == 0 || size.height == 0 || size.width > 16384 || size.height > 16384)
        return E_INVALIDARG;
    if (props.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM ||
        props.pixelFormat.alphaMode == D2D1_ALPHA_MODE_STRAIGHT)
        return E_INVALIDARG;
    // Each row must hold at least four bytes a pixel, so a width of 10 needs a pitch of 40 or
    // more. Null pixels are allowed, and then the bitmap stays as Cairo creates it, fully
    // transparent.
    if (pixels && pitch < size.width * 4)
        return E_INVALIDARG;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height));
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(s));
    if (FAILED(hr))
    {
        // Cairo reports failure through an error surface, not a null pointer, and that surface is
        // released like any other.
        cairo_surface_destroy(s);
        return hr;
    }
    if (pixels)
    {
        // Cairo requires a flush before its pixels are written directly, and
        // cairo_surface_mark_dirty afterwards so that it does not rely on stale copies.
        cairo_surface_flush(s);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int ds = cairo_image_surface_get_stride(s);
        const auto* src = static_cast<const unsigned char*>(pixels);
        // Copies row by row because Cairo's stride and the caller's pitch may differ; padding at
        // the row ends is not copied.
        for (std::uint32_t y = 0; y < size.height; ++y)
            std::memcpy(d + std::size_t(y) * ds, src + std::size_t(y) * pitch, std::size_t(size.width) * 4);
        // The fourth byte of each pixel is its alpha. Callers that ignore alpha may leave anything
        // there, so 255 makes the pixels opaque.
        if (props.pixelFormat.alphaMode == D2D1_ALPHA_MODE_IGNORE)
            for (std::uint32_t y = 0; y < size.height; ++y)
                for (std::uint32_t x = 0; x < size.width; ++x)
                    d[std::size_t(y) * ds + x * 4 + 3] = 255;
        cairo_surface_mark_dirty(s);
    }
    *out = std::make_shared<ID2D1Bitmap>(s, size);
    cairo_surface_destroy(s);
    return S_OK;
}

// The first size is not used; the pixel size decides, with a zero side raised to 1. The new target
// starts with the identity transform and 96 DPI, whatever this target has set.
HRESULT ID2D1RenderTarget::CreateCompatibleRenderTarget(D2D1_SIZE_F, D2D1_SIZE_U px, D2D1_PIXEL_FORMAT format,
                                                        Ref<ID2D1BitmapRenderTarget>* out)
{
    if (!out || format.format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return E_INVALIDARG;
    cairo_surface_t* base = drawingSurface();
    // A memory target has no surface before BindDC, so there is nothing to be compatible with.
    if (!base)
        return D2DERR_WRONG_STATE;
    const int w = int(std::max<std::uint32_t>(px.width, 1)), h = int(std::max<std::uint32_t>(px.height, 1));
    cairo_surface_t* s = cairo_surface_create_similar(base, CAIRO_CONTENT_COLOR_ALPHA, w, h);
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(s));
    if (FAILED(hr))
    {
        cairo_surface_destroy(s);
        return hr;
    }
    *out = std::make_shared<ID2D1BitmapRenderTarget>(s, D2D1_SIZE_U{std::uint32_t(w), std::uint32_t(h)});
    cairo_surface_destroy(s);
    return S_OK;
}

ID2D1BitmapRenderTarget::ID2D1BitmapRenderTarget(cairo_surface_t* s, D2D1_SIZE_U size)
{
    surface = cairo_surface_reference(s);
    pixelSize = size;
}

HRESULT ID2D1BitmapRenderTarget::GetBitmap(Ref<ID2D1Bitmap>* out)
{
    if (!out)
        return E_INVALIDARG;
    // Refused in mid-frame. Afterwards the bitmap shares the target's surface, so a later frame
    // changes what the bitmap shows, and the bitmap stays valid after the target is gone.
    if (cr)
        return D2DERR_WRONG_STATE;
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(surface));
    if (FAILED(hr))
        return hr;
    *out = std::make_shared<ID2D1Bitmap>(surface, pixelSize);
    return S_OK;
}

// ---- Window target ----------------------------------------------------------------------

ID2D1HwndRenderTarget::ID2D1HwndRenderTarget(xcb_connection_t* c, std::uint32_t w, cairo_surface_t* s,
                                             D2D1_SIZE_U size)
    : connection(c), win(w)
{
    surface = cairo_surface_reference(s);
    pixelSize = size;
}

HRESULT ID2D1HwndRenderTarget::Resize(D2D1_SIZE_U size)
{
    if (cr)
        return D2DERR_WRONG_STATE;
    if (size.width == 0 || size.height == 0)
        return E_INVALIDARG;
    // Tells Cairo the size the window has now; it does not resize the window itself. The recorded
    // size changes only if Cairo accepts the new one.
    cairo_xcb_surface_set_size(surface, int(size.width), int(size.height));
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(surface));
    if (SUCCEEDED(hr))
        pixelSize = size;
    return hr;
}

HRESULT ID2D1HwndRenderTarget::EndDraw()
{
    HRESULT hr = ID2D1RenderTarget::EndDraw();
    if (FAILED(hr))
        return hr;
    // A window destroyed under the target, or a connection that broke, is a lost device:
    // the drawing went nowhere and the target has to be made again.
    if (xcb_connection_has_error(connection))
        return D2DERR_RECREATE_TARGET;
    // Asking for the geometry makes the X server look the window up, and a window that no longer
    // exists comes back as an error. The call waits for the answer, so a frame that gets this far
    // costs a round trip to the server.
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, win), &error);
    std::free(reply);
    if (error)
    {
        std::free(error);
        return D2DERR_RECREATE_TARGET;
    }
    return reply ? S_OK : D2DERR_RECREATE_TARGET;
}

// ---- Memory target ----------------------------------------------------------------------

HRESULT ID2D1DCRenderTarget::BindDC(const D2D_MemoryDC& dc, const D2D1_RECT_U& r)
{
    if (cr)
        return D2DERR_WRONG_STATE;
    // The rectangle must be non-empty and lie wholly inside the memory, which keeps the pointer
    // computed below within the caller's pixels. A failure here leaves the earlier binding in
    // place.
    if (!dc.pixels || dc.width <= 0 || dc.height <= 0 || dc.rowBytes < dc.width * 4 || r.right <= r.left ||
        r.bottom <= r.top || r.right > std::uint32_t(dc.width) || r.bottom > std::uint32_t(dc.height))
        return E_INVALIDARG;
    if (surface)
        cairo_surface_destroy(surface);
    // From here on a failure leaves the target unbound, not on its old memory.
    surface = nullptr;
    const int w = int(r.right - r.left), h = int(r.bottom - r.top);
    // Starts at the rectangle's first pixel but keeps the full row length as stride: left 3 and
    // top 2 with 400 bytes a row begin at 2 * 400 + 3 * 4 = 812. Cairo does not copy the memory,
    // so it must stay valid while the target is bound to it.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        dc.pixels + std::size_t(r.top) * dc.rowBytes + std::size_t(r.left) * 4, CAIRO_FORMAT_ARGB32, w, h,
        dc.rowBytes);
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(s));
    if (FAILED(hr))
    {
        cairo_surface_destroy(s);
        return hr;
    }
    surface = s;
    pixelSize = {std::uint32_t(w), std::uint32_t(h)};
    return S_OK;
}

// ---- Connections -------------------------------------------------------------------------

void ForgetConnection(xcb_connection_t* c)
{
    // A broken connection has no setup data to read the screens from.
    if (!c || xcb_connection_has_error(c))
        return;
    // Cairo offers its record of a connection only through a surface on it.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_visualtype_t* visual = nullptr;
    // Cairo needs the full visual record, while the screen gives just its id. The break leaves the
    // inner loop, and the test on visual ends the outer one.
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual; xcb_depth_next(&depths))
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
            {
                visual = v.data;
                break;
            }
    if (!visual)
        return;
    cairo_surface_t* probe = cairo_xcb_surface_create(c, screen->root, visual, 1, 1);
    // Finishing the device makes Cairo drop its record of the connection. Surfaces still using
    // that device can no longer be drawn on, so this belongs after the last frame. The device is
    // borrowed from the probe and needs no release.
    if (cairo_device_t* device = cairo_surface_get_device(probe))
        cairo_device_finish(device);
    cairo_surface_destroy(probe);
}

// ---- Factory ----------------------------------------------------------------------------

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, Ref<ID2D1Factory>* out)
{
    if (!out || type != D2D1_FACTORY_TYPE_SINGLE_THREADED)
        return E_INVALIDARG;
    *out = std::make_shared<ID2D1Factory>();
    return S_OK;
}

HRESULT ID2D1Factory::CreatePathGeometry(Ref<ID2D1PathGeometry>* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = std::make_shared<ID2D1PathGeometry>();
    ++geometryCount;
    return S_OK;
}

HRESULT ID2D1Factory::CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& p, Ref<ID2D1DCRenderTarget>* out)
{
    // The new target has no surface yet; until BindDC succeeds, its frames draw nothing.
    if (!out || p.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return E_INVALIDARG;
    *out = std::make_shared<ID2D1DCRenderTarget>();
    return S_OK;
}

// Looks through all screens of the connection. The result points into the connection's own setup
// data, so it must not be freed and is valid only while the connection is open.
static xcb_visualtype_t* findVisual(xcb_connection_t* c, xcb_visualid_t id)
{
    for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data;
    return nullptr;
}

HRESULT ID2D1Factory::CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& p,
                                             const D2D1_HWND_RENDER_TARGET_PROPERTIES& w,
                                             Ref<ID2D1HwndRenderTarget>* out)
{
    if (!out || !w.connection || w.hwnd == 0 || p.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return E_INVALIDARG;
    if (xcb_connection_has_error(w.connection))
        return D2DERR_RECREATE_TARGET;
    xcb_generic_error_t* error = nullptr;
    // The surface has to use the visual the window was created with, so the server is asked for
    // it. An unknown window id fails here as an invalid argument.
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(w.connection, xcb_get_window_attributes(w.connection, w.hwnd), &error);
    if (error || !a)
    {
        std::free(error);
        std::free(a);
        return E_INVALIDARG;
    }
    xcb_visualtype_t* visual = findVisual(w.connection, a->visual);
    std::free(a);
    if (!visual)
        return E_FAIL;
    // Cairo does not accept the size from the window itself: a zero side becomes 1, and Resize has
    // to follow when the window changes.
    const int pw = int(std::max<std::uint32_t>(w.pixelSize.width, 1));
    const int ph = int(std::max<std::uint32_t>(w.pixelSize.height, 1));
    cairo_surface_t* s = cairo_xcb_surface_create(w.connection, w.hwnd, visual, pw, ph);
    const HRESULT hr = resultFromCairoStatus(cairo_surface_status(s));
    if (FAILED(hr))
    {
        cairo_surface_destroy(s);
        return hr;
    }
    *out = std::make_shared<ID2D1HwndRenderTarget>(w.connection, w.hwnd, s,
                                                   D2D1_SIZE_U{std::uint32_t(pw), std::uint32_t(ph)});
    // The target took its own reference to the surface, but it stores the connection as a plain
    // pointer, so the connection must stay open as long as the target is used.
    cairo_surface_destroy(s);
    return S_OK;
}

} // namespace d2d
