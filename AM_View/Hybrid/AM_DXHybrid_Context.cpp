/*
 * Draws through Direct2D where it can and falls back to the software renderer where it can't. A
 * pass opens with the first drawing call, on the own window's target or on a target bound to the
 * software pixel map, and stays open for later calls. Software drawing and pixel access end the
 * pass first, since both routes may share one pixel map. Within a frame, presents are queued, and
 * the end of the frame either shows them or drops them if the window target was drawn. A
 * generation counter ties cached bitmaps to the target they were made for.
 */
#include "AM_View/Hybrid/AM_DXHybrid_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <xcb/xcb.h>

#include "AM_View/graphics/AM_Font.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "platform/x11/AM_XcbConnection.h"

using namespace d2d;

namespace
{
// The cyan that marks software drawing the device layer could not do with the colour it
// was given (flags or a gradient on a polygon).
constexpr float kMarkColour[4] = {0.0f, 1.0f, 1.0f, 1.0f};
} // namespace

AM_DXHybrid_Context::AM_DXHybrid_Context(AM_XcbConnection* display, std::uint32_t parent)
{
    // A null display leaves xcb null, and beginNativeDrawing then passes over the window target
    // and binds the pixel map.
    xcb = display ? display->raw() : nullptr;
    displayConnection = display;
    parentWindow = parent;
    AM_DXWatchConnections();
    construct();
}

AM_DXHybrid_Context::AM_DXHybrid_Context(std::int32_t width, std::int32_t height) : AM_AGG_Context(width, height)
{
    construct();
}

void AM_DXHybrid_Context::construct()
{
    // The context owns this object through a plain pointer and deletes it in the destructor.
    state = new AM_DXState();
    textSize = 9.0f;
    setName("DXHYBRID_Context");
}

AM_DXHybrid_Context::~AM_DXHybrid_Context()
{
    // The open pass ends while its target still exists, then the cached bitmaps go before the
    // targets they came from. The state goes last because closeDrawing reads it.
    closeDrawing();
    pixmapBitmaps.clear();
    graphicBitmaps.clear();
    win.reset();
    dcTarget.reset();
    delete state;
    state = nullptr;
}

void AM_DXHybrid_Context::setOwnXWindow(std::uint32_t window)
{
    // An open pass may still point at the previous window's target; the next drawing call picks
    // the target for the new window.
    closeDrawing();
    setOwnWindow(displayConnection, window);
    setOwnWindowId(window);
}

AM_DXMapping AM_DXHybrid_Context::dxMapping() const
{
    return AM_DXMapping::of(origin, bounds, scale, clip);
}

// ---- Device passes ------------------------------------------------------------------------

void AM_DXHybrid_Context::closeDrawing()
{
    // Ends a pass without looking at the result, whereas endNativeDrawing reports it. It also
    // clears windowMode and currentTarget, so callers that need either must read it before or set
    // it afterwards.
    if (!state)
        return;
    if (state->drawingOpen && state->currentTarget)
        state->currentTarget->EndDraw();
    state->drawingOpen = false;
    windowMode = false;
    state->currentTarget.reset();
}

bool AM_DXHybrid_Context::beginNativeDrawing()
{
    // Makes sure a pass is open and returns false if none can be had, which sends the caller to
    // software. An open window pass is reused as it is; a memory pass is reused only while it
    // covers the current clip.
    if (!state)
        return false;
    if (state->drawingOpen && state->currentTarget)
    {
        if (windowMode)
            return true;
        // A memory pass covers just the region it was bound to. If that spans x 0 to 100 and the
        // clip moves to 50 to 150, the pass ends and the next binding is asked to widen, which
        // spares a rebinding for each switch between the two clips.
        if (boundPixels == pixels &&
            AM_DXRegionInside(AM_DXClipRegion(clip, scale, pixelWidth, pixelHeight), boundRect))
            return true;
        endNativeDrawing();
        widen = true;
    }
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    if (!state->factory)
    {
        ID2D1Factory* shared = getDirect2DFactory();
        if (!shared)
            return false;
        state->factory = Ref<ID2D1Factory>(Ref<ID2D1Factory>(), shared); // the process keeps it
    }
    // Text support is required before any pass opens, even one that will only draw shapes.
    if (!state->ensureDWrite())
        return false;

    if (ownWindow && xcb)
    {
        const D2D1_SIZE_U size = AM_DXWindowTarget::windowSize(xcb, ownWindow);
        // A renewed target can't use bitmaps made for the previous one; raising the generation
        // makes the caches upload theirs again.
        if (win.update(*state->factory, xcb, ownWindow, size, D2D1_PRESENT_OPTIONS_NONE) ==
            AM_DXWindowTarget::Update::Renewed)
            ++state->targetGeneration;
        if (win.target)
        {
            // Must come before the assignments, because closeDrawing resets both currentTarget and
            // windowMode.
            closeDrawing();
            state->currentTarget = win.target;
            windowMode = true;
            // At 96 DPI one Direct2D unit is one pixel, so coordinates already multiplied by scale
            // need no further conversion.
            win.target->SetDpi(96, 96);
            win.target->SetTransform(D2D1_MATRIX_3X2_F::Identity());
            win.target->BeginDraw();
            state->drawingOpen = true;
            return true;
        }
    }
    return bindMemoryTarget();
}

bool AM_DXHybrid_Context::bindMemoryTarget()
{
    // The stride counts pixels, as the multiplication by 4 below shows; a row shorter than the
    // width can't hold the map. The caller has already set the factory, which is used unchecked
    // here.
    if (stride < pixelWidth)
        return false;
    closeDrawing();
    D2D1_RECT_U r = AM_DXClipRegion(clip, scale, pixelWidth, pixelHeight);
    // The previous region is joined in only if it belongs to the same pixel map. The request is
    // cleared either way, so it affects one binding.
    if (widen && boundPixels == pixels)
        AM_DXWidenRegion(r, boundRect, pixelWidth, pixelHeight);
    widen = false;
    if (!dcTarget)
    {
        D2D1_RENDER_TARGET_PROPERTIES props;
        if (FAILED(state->factory->CreateDCRenderTarget(props, &dcTarget)) || !dcTarget)
        {
            dcTarget.reset();
            return false;
        }
        // Counted like a renewed window target, so that no cached bitmap from an earlier target is
        // taken for a match.
        ++state->targetGeneration;
    }
    // The memory target draws into the software pixel map itself.
    const D2D_MemoryDC dc{reinterpret_cast<std::uint8_t*>(pixels), pixelWidth, pixelHeight, stride * 4};
    if (FAILED(dcTarget->BindDC(dc, r)))
    {
        // After a failed bind no region is on record, so a later call can't take an old one for
        // valid.
        boundRect = {};
        boundPixels = nullptr;
        return false;
    }
    ++count.bindings;
    boundRect = r;
    boundPixels = pixels;
    state->currentTarget = dcTarget;
    windowMode = false;
    // A bound target has its origin at the region's corner, while the drawing code works in pixels
    // of the whole map. With left = 40, x = 50 becomes 10 in the target and lands on map pixel 50
    // again.
    dcTarget->SetTransform(D2D1_MATRIX_3X2_F::Translation(-float(r.left), -float(r.top)));
    dcTarget->BeginDraw();
    state->drawingOpen = true;
    return true;
}

bool AM_DXHybrid_Context::endNativeDrawing()
{
    // Having nothing to end counts as success, and lastEndWasWindow then keeps its earlier value.
    if (!state || !state->drawingOpen)
        return true;
    // Recorded before closeDrawing clears windowMode; presentRect and endFrame rely on these two
    // flags.
    lastEndWasWindow = windowMode;
    if (windowMode)
        windowDrawnThisFrame = true;
    const HRESULT hr = state->currentTarget ? state->currentTarget->EndDraw() : E_FAIL;
    // Cleared first, so that closeDrawing below doesn't call EndDraw a second time for the same
    // pass.
    state->drawingOpen = false;
    if (FAILED(hr))
    {
        // Logs the first failure of a frame only; beginFrame clears the flag.
        if (!endDrawFailedThisFrame)
            AM_STD::logPrintf("DX2D backbuffer EndDraw failed hr=0x%x", static_cast<unsigned>(hr));
        endDrawFailedThisFrame = true;
        // The brush is tied to the target that failed. A failed window target is dropped as well,
        // while the memory target is kept, and the new generation makes cached bitmaps upload
        // again in both cases.
        state->solidBrush.reset();
        state->solidBrushTarget = nullptr;
        if (windowMode)
            win.reset();
        ++state->targetGeneration;
        closeDrawing();
        return false;
    }
    // Drawing through the memory target changed the software pixels.
    if (!windowMode)
        noteOperation("dxHybridDraw");
    closeDrawing();
    return true;
}

// ---- Frames ---------------------------------------------------------------------------------

void AM_DXHybrid_Context::beginFrame()
{
    logDirect2DSettings(AM_DXRenderer::Hybrid, ownWindow, scale);
    closeDrawing();
    lastEndWasWindow = false;
    windowDrawnThisFrame = false;
    endDrawFailedThisFrame = false;
    if (state)
        state->pendingPixmap = {};
    // endFrame leaves its queue untouched when the window was drawn, so leftovers from such a
    // frame are dropped here.
    queued.clear();
    frameOpen = true;
    AM_AGG_Context::beginDraw();
}

void AM_DXHybrid_Context::endFrame()
{
    // Comes first because ending the pass is what sets windowDrawnThisFrame; testing the flag
    // earlier would miss a frame drawn in a single window pass.
    endNativeDrawing();
    frameOpen = false;
    // Direct2D has already put this frame in the window, so the queued software rectangles are not
    // presented over it.
    if (windowDrawnThisFrame)
        return;
    for (const AM_Rect& r : queued)
    {
        ++count.softwarePresents;
        AM_AGG_Context::presentRect(r, false);
    }
    queued.clear();
}

void AM_DXHybrid_Context::presentRect(const AM_Rect& rect, bool immediate)
{
    // During a frame a rectangle waits for endFrame, by which time it is known which route drew
    // the frame. An immediate request skips the queue.
    if (frameOpen && !immediate)
    {
        queued.push_back(rect);
        return;
    }
    endNativeDrawing();
    if (lastEndWasWindow)
        return;
    ++count.softwarePresents;
    AM_AGG_Context::presentRect(rect, immediate);
}

void AM_DXHybrid_Context::resize(std::int32_t w, std::int32_t h)
{
    // The memory target draws straight into the pixel map, so its pass closes before the base
    // class resizes. Forgetting the bound region then forces a new binding.
    closeDrawing();
    boundRect = {};
    boundPixels = nullptr;
    AM_AGG_Context::resize(w, h);
}

void AM_DXHybrid_Context::setBounds(const AM_Rect& rect)
{
    // Uses the reporting end rather than closeDrawing, so a failed pass is logged and a memory
    // pass is noted as a change to the pixels.
    endNativeDrawing();
    AM_AGG_Context::setBounds(rect);
    boundRect = {};
    boundPixels = nullptr;
}

void AM_DXHybrid_Context::setScale(float s, std::int32_t w, std::int32_t h)
{
    closeDrawing();
    AM_AGG_Context::setScale(s, w, h);
    // The bound region was computed with the previous scale and can't be compared with regions at
    // the new one.
    boundRect = {};
    boundPixels = nullptr;
}

void AM_DXHybrid_Context::setParentWindow(std::uint32_t window)
{
    closeDrawing();
    boundRect = {};
    boundPixels = nullptr;
    parentWindow = window;
    if (!ownWindow || !xcb)
        return;
    // The checked request is followed by a wait for the server's answer, so a failure shows up
    // here. The error block belongs to the caller and is released with free.
    xcb_generic_error_t* error = xcb_request_check(xcb, xcb_reparent_window_checked(xcb, ownWindow, window, 0, 0));
    if (error)
    {
        AM_STD::logPrintf("Reparenting failed");
        std::free(error);
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

void AM_DXHybrid_Context::strokePoints(const vec2* points, std::int32_t count_, float width, bool closed)
{
    if (!points || count_ < 2)
        return;
    // strokePath takes a vector it may change, so the caller's constant points are copied.
    std::vector<vec2> copy(points, points + count_);
    strokePath(copy, width, closed);
}

void AM_DXHybrid_Context::strokePath(std::vector<vec2>& points, float width, bool closed)
{
    if (currentColour && points.size() >= 2)
    {
        // Simplifies a copy, so the software route below still gets the full point list.
        std::vector<vec2> simplified = points;
        std::int32_t write = 0;
        simplifyPolyline(simplified, tolerance, 0, static_cast<std::int32_t>(simplified.size()) - 1, write);
        // write ends as the index of the last point kept, hence the + 1: 3 means four points.
        simplified.resize(std::min(simplified.size(), static_cast<std::size_t>(write) + 1));
        if (simplified.size() < 2)
            return;
        if (drawPath(*this, simplified.data(), simplified.size(), width, closed, false, currentColour))
            return;
    }
    else if (currentColour)
        return; // fewer than two points: nothing to draw
    // Reached without a colour or when the device route fails. Direct2D may hold commands back
    // until EndDraw, so the pass must end before software touches the same pixels, or the drawing
    // order would change. The other drawing methods fall back in the same way.
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_Context::strokePath(points, width, closed);
}

void AM_DXHybrid_Context::fillPath(std::vector<vec2>& points)
{
    if (currentColour && drawPath(*this, points.data(), points.size(), 1.0f, true, true, currentColour))
        return;
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_Context::fillPath(points);
}

void AM_DXHybrid_Context::fillPoints(const vec2* points, std::int32_t n, PathShader* shader)
{
    if (!points || n < 3)
        return;
    // A shader or a gradient goes to software without trying the device.
    if (!shader && currentColour && !currentColour->isGradient() &&
        drawPath(*this, points, static_cast<std::size_t>(n), 1.0f, true, true, currentColour))
        return;
    ++count.softwareFallbacks;
    endNativeDrawing();
    // Saved because setting the marking colour replaces currentColour. Only a gradient without a
    // shader is redrawn in that colour; a shader call keeps the current one.
    const AM_Colour* kept = currentColour;
    const bool marked = shader || (kept && kept->isGradient());
    if (marked && !shader)
        setColourRGBAf(kMarkColour[0], kMarkColour[1], kMarkColour[2], kMarkColour[3]);
    AM_Context::fillPoints(points, n, shader);
    if (marked && !shader)
        setColour(kept);
}

void AM_DXHybrid_Context::drawLine(const vec2& a, const vec2& b, float width)
{
    if (currentColour)
    {
        // A gradient line goes through the path code as two points, a solid one as a paint record.
        if (currentColour->isGradient())
        {
            const vec2 two[2] = {a, b};
            if (drawPath(*this, two, 2, width, false, false, currentColour))
                return;
        }
        else
        {
            if (drawPaintRecord(*this, AM_DXPaintRecord::line(clip, currentColour, a, b, width)))
                return;
        }
    }
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_Context::drawLine(a, b, width);
}

void AM_DXHybrid_Context::fillRect(const AM_Rect& rect)
{
    if (currentColour)
    {
        if (drawPaintRecord(*this, AM_DXPaintRecord::rectangle(clip, currentColour, rect)))
            return;
    }
    ++count.softwareFallbacks;
    endNativeDrawing();
    const AM_Colour* kept = currentColour;
    const bool gradient = kept && kept->isGradient();
    // In the software route a gradient fill is painted plain white, and the caller's colour is put
    // back afterwards.
    if (gradient)
        setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    AM_Context::fillRect(rect);
    if (gradient)
        setColour(kept);
}

void AM_DXHybrid_Context::drawArc(const vec2& c, float inner, float outer, float startDegrees, float endDegrees,
                                  bool clockwise)
{
    // Written as a negation so that a NaN radius is rejected too.
    if (!(outer > 0.0f))
        return;
    // A sweep of at least 359.6 degrees with practically no hole is a full disc: 0 to 360 takes
    // this way, 0 to 350 becomes a polygon.
    if (inner < 0.01f && std::fabs(endDegrees - startDegrees) >= 359.6f)
    {
        fillCircle(c, outer);
        return;
    }
    if (currentColour)
    {
        const std::vector<vec2> polygon = arcPolygon(c, inner, outer, startDegrees, endDegrees, clockwise, scale);
        if (drawPath(*this, polygon.data(), polygon.size(), 1.0f, true, true, currentColour))
            return;
    }
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_Context::drawArc(c, inner, outer, startDegrees, endDegrees, clockwise);
}

void AM_DXHybrid_Context::frameRect(const AM_Rect& rect)
{
    if (currentColour)
    {
        // Corners run once around the rectangle and the path is closed, so the fourth side needs
        // no repeated point.
        const vec2 corners[4] = {
            {rect.x, rect.y}, {rect.x + rect.width, rect.y}, {rect.x + rect.width, rect.y + rect.height},
            {rect.x, rect.y + rect.height}};
        if (drawPath(*this, corners, 4, 1.0f, true, false, currentColour))
            return;
    }
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_AGG_Context::frameRect(rect);
}

// ---- Graphics and pixel maps -------------------------------------------------------------------

bool AM_DXHybrid_Context::drawGraphicNatively(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees,
                                              float opacity)
{
    // The graphic is loaded before a pass is opened, so one that fails to load doesn't open a pass
    // for nothing.
    if (!graphic || !graphic->ensureLoaded() || !beginNativeDrawing() || !state->currentTarget)
        return false;
    const AM_PixelView view = graphic->pixelView();
    if (!view.usable())
        return false;
    ID2D1RenderTarget* target = state->currentTarget.get();
    GraphicEntry& e = graphicBitmaps[graphic];
    // The entry is found by the graphic's address, but its bitmap serves only the same target,
    // generation, pixel address and size. The generation is needed because a new target can get
    // the address of a released one.
    if (!e.bitmap || e.target != target || e.generation != state->targetGeneration || e.pixels != view.pixels ||
        e.width != view.width || e.height != view.height)
    {
        // Decoded graphics are straight colour: premultiplied once on the way up.
        e.bitmap = createBitmapFromPixels(target, view.pixels, view.width, view.height, view.strideWords * 4);
        if (!e.bitmap)
        {
            // The lookup above has already created an entry; it is removed so that no entry
            // without a bitmap stays behind.
            graphicBitmaps.erase(graphic);
            return false;
        }
        e.target = target;
        e.generation = state->targetGeneration;
        e.pixels = view.pixels;
        e.width = view.width;
        e.height = view.height;
    }
    return drawGraphicBitmap(*this, e.bitmap.get(), rect, degrees, opacity);
}

// On the device the methods made here draw alike, unrotated and fully opaque; they differ only in
// the software method of the same name they fall back to.
#define HYBRID_IMAGE_OPERATION(name)                                                                            \
    void AM_DXHybrid_Context::name(AM_AGG_Graphic* graphic, const AM_Rect& rect)                               \
    {                                                                                                          \
        if (drawGraphicNatively(graphic, rect, 0.0f, 1.0f))                                                    \
            return;                                                                                            \
        ++count.softwareFallbacks;                                                                             \
        endNativeDrawing();                                                                                    \
        AM_AGG_Context::name(graphic, rect);                                                                   \
    }
HYBRID_IMAGE_OPERATION(drawImage)
HYBRID_IMAGE_OPERATION(drawImageAlpha100)
HYBRID_IMAGE_OPERATION(drawImageOpaque100)
HYBRID_IMAGE_OPERATION(drawImageOpaque200)
HYBRID_IMAGE_OPERATION(drawImageOpaque250)
#undef HYBRID_IMAGE_OPERATION

void AM_DXHybrid_Context::drawImageTransform(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees,
                                             float opacity)
{
    if (drawGraphicNatively(graphic, rect, degrees, opacity))
        return;
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_AGG_Context::drawImageTransform(graphic, rect, degrees, opacity);
}

void AM_DXHybrid_Context::setPixmapDrawInfo(const AM_Context* source, const char* name, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t version, const char* label)
{
    // Describes the next pixel map only: drawPixmapBitmap takes the record and clears it. Null
    // texts become empty strings, and version 0 means the bitmap is not cached.
    if (state)
        state->pendingPixmap = {source, name ? name : "", label ? label : "", width, height, version};
}

bool AM_DXHybrid_Context::drawPixmapBitmap(const AM_PixelView& map, const AM_Rect& rect)
{
    // Taken and cleared before any test, so a draw that fails can't pass its description on to the
    // next map.
    const AM_DXState::PendingPixmap pending = state->pendingPixmap;
    state->pendingPixmap = {};
    if (!map.usable() || !beginNativeDrawing() || !state->currentTarget)
        return false;
    ID2D1RenderTarget* target = state->currentTarget.get();
    const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    // A context's pixel map is premultiplied already: uploaded as it is.
    auto upload = [&](Ref<ID2D1Bitmap>& out)
    {
        ++count.pixmapUploads;
        return SUCCEEDED(target->CreateBitmap({std::uint32_t(map.width), std::uint32_t(map.height)}, map.pixels,
                                              std::uint32_t(map.strideWords) * 4, props, &out)) &&
               out;
    };
    Ref<ID2D1Bitmap> temporary;
    const ID2D1Bitmap* bitmap = nullptr;
    // The version tells whether the pixels changed. Drawing version 7 twice uploads once, and
    // version 8 uploads again; a caller that changes pixels under the same version gets the
    // earlier image.
    if (pending.version != 0)
    {
        PixmapEntry& e = pixmapBitmaps[map.pixels];
        if (!e.bitmap || e.target != target || e.pixels != map.pixels || e.width != map.width ||
            e.height != map.height || e.strideWords != map.strideWords || e.version != pending.version ||
            e.generation != state->targetGeneration)
        {
            e.bitmap.reset();
            if (!upload(e.bitmap))
            {
                pixmapBitmaps.erase(map.pixels);
                return false;
            }
            // The new entry takes its own reference to the bitmap before it replaces the old one,
            // so the bitmap survives the assignment to itself.
            e = {e.bitmap, target, map.pixels, map.width, map.height, map.strideWords, pending.version,
                 state->targetGeneration};
        }
        bitmap = e.bitmap.get();
    }
    else
    {
        // Held by a variable outside this branch, so the bitmap lives until DrawBitmap has been
        // called.
        if (!upload(temporary))
            return false;
        bitmap = temporary.get();
    }
    // Moves the rectangle from drawing coordinates to map pixels: origin 10, x 5, bounds 3 and
    // scale 2 give (10 + 5 - 3) x 2 = 24. The clip below is only scaled, without origin or bounds.
    const AM_Rect d{(origin.x + rect.x - bounds.x) * scale, (origin.y + rect.y - bounds.y) * scale,
                    rect.width * scale, rect.height * scale};
    const AM_Rect deviceClip{clip.x * scale, clip.y * scale, clip.width * scale, clip.height * scale};
    // Each push needs its pop before the pass ends; there is no return between the two.
    target->PushAxisAlignedClip({deviceClip.x, deviceClip.y, deviceClip.x + deviceClip.width,
                                 deviceClip.y + deviceClip.height},
                                D2D1_ANTIALIAS_MODE_ALIASED);
    const D2D1_RECT_F dest{d.x, d.y, d.x + d.width, d.y + d.height};
    target->DrawBitmap(bitmap, &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    target->PopAxisAlignedClip();
    return true;
}

void AM_DXHybrid_Context::drawPixmap(const AM_PixelView& map, const AM_Rect& rect)
{
    if (drawPixmapBitmap(map, rect))
        return;
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_AGG_Context::drawPixmap(map, rect);
}

// ---- Text -----------------------------------------------------------------------------------

void AM_DXHybrid_Context::setFontFolder(const std::string& folder)
{
    // Both routes get the folder, since a text that fails on the device is drawn by the software
    // renderer.
    AM_AGG_Context::setFontFolder(folder);
    fontFolderPath = folder;
    if (state)
        setDXFontFolder(*state, folder);
}

void AM_DXHybrid_Context::setFont(AM_Font* f)
{
    AM_AGG_Context::setFont(f);
    if (state)
        applyDXFont(AM_DXRenderer::Hybrid, *state, f, f ? f->getPath() : std::string());
}

void AM_DXHybrid_Context::setFontSize(float size)
{
    AM_AGG_Context::setFontSize(size);
    // Kept here as well because device layouts and text records take their size from this member.
    textSize = size;
}

AM_TextSize AM_DXHybrid_Context::measureText(const char* text)
{
    if (!state)
        return {-1.0f, 0.0f};
    // Only beginNativeDrawing sets the factory, so measuring before the first drawing call may
    // open a pass and leave it open. Its result is ignored, as the ensureDWrite call below
    // decides.
    if (!state->factory)
        beginNativeDrawing(); // the text factory comes with the first pass
    const AM_DXLayoutEntry* l = state->ensureDWrite() ? layoutText(*this, text, textSize) : nullptr;
    // A failed layout gives an empty size, while a missing state gives a width of -1.
    return l ? AM_TextSize{l->width, l->height} : AM_TextSize{};
}

void AM_DXHybrid_Context::drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                                   std::int32_t flags)
{
    const AM_DXPaintRecord r = AM_DXPaintRecord::textIn(clip, currentColour, text, rect, textSize,
                                                        getTextAntialiasing(), alignment, flags);
    if (drawPaintRecord(*this, r))
        return;
    ++count.softwareFallbacks;
    endNativeDrawing();
    AM_AGG_Context::drawText(text, rect, alignment, flags);
}

// ---- Pixels -----------------------------------------------------------------------------------

void AM_DXHybrid_Context::drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode)
{
    endNativeDrawing();
    AM_AGG_Context::drawOffscreen(target, rect, mode);
}

std::uint32_t* AM_DXHybrid_Context::getPixels()
{
    // Pending device drawing reaches the map only when the pass ends. Later drawing calls can open
    // a new pass on the same memory, so ask for the pixels after drawing, not before.
    endNativeDrawing();
    return AM_AGG_Context::getPixels();
}

void AM_DXHybrid_Context::bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label)
{
    endNativeDrawing();
    AM_AGG_Context::bitmapAccess(out, mode, label);
}
