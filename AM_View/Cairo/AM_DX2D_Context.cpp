/*
 * Draws through Direct2D render targets in passes that open on demand and are closed by whoever
 * needs the result. A context with a window of its own draws into a root cache, which a later
 * paint copies to the window, or straight into the window if there is no cache; other drawing goes
 * into a backbuffer in memory that is copied out to the CPU pixels. Two flags tell which of
 * backbuffer and CPU pixels is newer, and must be kept right whenever either is written. A surface
 * version and a target generation tell holders of cached bitmaps when to make them again.
 */
#include "AM_View/Cairo/AM_DX2D_Context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <xcb/xcb.h>

#include "AM_View/Cairo/AM_DX2D_Graphic.h"
#include "AM_View/graphics/AM_Font.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

using namespace d2d;

namespace
{

// The native renderer's own factory: made by the first pass that needs it, shared by
// every native context, released with the last one.
Ref<ID2D1Factory>& nativeFactory()
{
    static Ref<ID2D1Factory> factory;
    return factory;
}

// Bitmaps cached for a target remember the generation they were made under.
std::atomic<std::uint32_t> generationCounter{1};

// Pointers to the live contexts, not owned. The destructor uses the list to tell the others that a
// context is going and to see whether it was the last. There is no lock, so contexts must be made
// and destroyed on one thread.
std::vector<AM_DX2D_Context*>& registry()
{
    static std::vector<AM_DX2D_Context*> live;
    return live;
}

// While set, beginNativeDrawing treats the making of the root cache as failed, which sends passes
// straight to the window.
bool refuseRootCache = false;

} // namespace

AM_DX2D_Context::AM_DX2D_Context(xcb_connection_t* c, std::uint32_t parent) : connection(c)
{
    parentWindow = parent;
    AM_DXWatchConnections();
    offscreen = false;
    keepPixels = true;
    construct();
}

// With keep false no CPU buffer is wanted at first; makeSurePixels allocates it later if something
// asks for the pixels.
AM_DX2D_Context::AM_DX2D_Context(std::int32_t width, std::int32_t height, bool keep)
{
    offscreen = true;
    keepPixels = keep;
    mayAllocate = keep;
    AM_Context::resize(width, height);
    path.reserve(4000);
    bounds = {};
    construct();
}

void AM_DX2D_Context::construct()
{
    // Both constructors end here, so a context enters the registry whichever way it was made, and
    // the destructor can count on finding it there.
    state = new AM_DXState();
    registry().push_back(this);
}

AM_DX2D_Context::~AM_DX2D_Context()
{
    auto& live = registry();
    // The others must drop the bitmaps they cached for this context. The caches are keyed by
    // address, so a later context at the same address with an equal surface version would
    // otherwise be drawn with this one's old picture.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (AM_DX2D_Context* other : live)
        other->forgetSource(this);
    // Ends an open pass through state, so it has to run before state is deleted.
    releaseDeviceResources();
    if (total.framesWithFallbacks > 0 || total.backbufferFailures > 0 || total.bitmapReadbacks > 0 ||
        total.paintOffscreenSyncs > 0)
        AM_STD::logFormatted("DX2D context summary framesWithFallbacks={} aggFallbacks={} pixmapFallbacks={} "
                             "ctxBitmapFallbacks={} offscreenBlendFallbacks={} nativeOffscreenFallbacks={} "
                             "bitmapReadbacks={} paintOffscreenSyncs={} backbufferFailures={} lastHr=0x{:x}",
                             total.framesWithFallbacks, total.aggFallbacks, total.pixmapFallbacks,
                             total.ctxBitmapFallbacks, total.offscreenBlendFallbacks, total.nativeOffscreenFallbacks,
                             total.bitmapReadbacks, total.paintOffscreenSyncs, total.backbufferFailures, total.lastHr);
    delete state;
    state = nullptr;
    rootCacheBitmap.reset();
    rootTarget.reset();
    win.reset();
    dcTarget.reset();
    // The shared factory goes last, after state and the targets have given up their references.
    if (live.empty())
        nativeFactory().reset();
}

bool AM_DX2D_Context::nativeFactoryExists()
{
    return nativeFactory() != nullptr;
}

std::size_t AM_DX2D_Context::liveContexts()
{
    return registry().size();
}

void AM_DX2D_Context::refuseRootCacheForTesting(bool refuse)
{
    refuseRootCache = refuse;
}

void AM_DX2D_Context::forgetSource(const AM_DX2D_Context* source)
{
    contextBitmaps.erase(source);
}

// The counter is shared by all contexts, so short of a wraparound no two targets get the same
// number and a bitmap made for one is not taken for another's.
void AM_DX2D_Context::newTargetGeneration()
{
    state->targetGeneration = generationCounter.fetch_add(1);
}

AM_DXMapping AM_DX2D_Context::dxMapping() const
{
    return AM_DXMapping::of(origin, bounds, scale, clip);
}

// Takes device pixels and keeps a single box around everything drawn, rounded outwards and cut to
// the backbuffer. x 1.2 with width 2.5 covers pixels 1 to 4; boxes {0,0,2,2} and {5,5,1,1} join to
// {0,0,6,6}. Without a backbuffer there is nothing to copy out later, so nothing is recorded.
void AM_DX2D_Context::addDirtyRect(const AM_Rect& r)
{
    if (backbuffer.empty() || bbWidth <= 0 || bbHeight <= 0)
        return;
    const float l = std::max(0.0f, std::floor(r.x)), t = std::max(0.0f, std::floor(r.y));
    const float rr = std::min(float(bbWidth), std::ceil(r.x + r.width));
    const float b = std::min(float(bbHeight), std::ceil(r.y + r.height));
    if (rr <= l || b <= t)
        return;
    if (!dirtySet)
    {
        dirtyBox = {l, t, rr - l, b - t};
        dirtySet = true;
        return;
    }
    const float nl = std::min(dirtyBox.x, l), nt = std::min(dirtyBox.y, t);
    const float nr = std::max(dirtyBox.x + dirtyBox.width, rr), nb = std::max(dirtyBox.y + dirtyBox.height, b);
    dirtyBox = {nl, nt, nr - nl, nb - nt};
}

// ---- Passes -----------------------------------------------------------------------------

void AM_DX2D_Context::releaseCurrentTarget()
{
    // Drops the pass and ignores the result of EndDraw. endNativeDrawing clears drawingOpen before
    // it comes here, so EndDraw is not called twice for one pass.
    if (state->drawingOpen && state->currentTarget)
        state->currentTarget->EndDraw();
    state->drawingOpen = false;
    passToWindow = false;
    passToRoot = false;
    state->currentTarget.reset();
}

// Throws away the backbuffer with whatever was drawn only there, so a caller that still needs that
// drawing has to end the pass with a copy-out first, as setBounds does. The window and memory
// targets themselves survive.
void AM_DX2D_Context::releaseDeviceResources()
{
    releaseCurrentTarget();
    contextBitmaps.clear();
    rootCacheBitmap.reset();
    rootTarget.reset();
    backbuffer.clear();
    backbuffer.shrink_to_fit();
    // Zero sizes make the next bindBackbuffer see a mismatch and build a new buffer.
    bbWidth = bbHeight = bbPixelRowBytes = 0;
    boundRect = {};
}

// Makes sure a pass is open and answers whether drawing can start. Callers may use it before each
// operation: an open pass that covers the current clip is kept. On true, state->currentTarget is
// set.
bool AM_DX2D_Context::beginNativeDrawing()
{
    if (!state)
        return false;
    if (state->drawingOpen && state->currentTarget)
    {
        // Window and root cache passes cover the whole window: they stay open.
        if (passToWindow || passToRoot)
            return true;
        // A backbuffer pass covers only the region it was bound to. When the clip has moved
        // outside it, the pass is closed with its drawing copied out and a new one opened; widen
        // makes bindBackbuffer take in the old region as well.
        if (AM_DXRegionInside(AM_DXClipRegion(clip, scale, bbWidth, bbHeight), boundRect))
            return true;
        endNativeDrawing(true);
        widen = true;
    }
    if (!state->factory)
    {
        // A failed creation leaves the shared reference empty, so the next pass tries again.
        if (!nativeFactory() && FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &nativeFactory())))
            nativeFactory().reset();
        state->factory = nativeFactory();
        if (!state->factory)
            return false;
    }
    if (!state->ensureDWrite())
        return false;

    if (ownWindow && connection)
    {
        const D2D1_SIZE_U size = AM_DXWindowTarget::windowSize(connection, ownWindow);
        const std::uint32_t w = size.width, h = size.height;
        const AM_DXWindowTarget::Update update =
            win.update(*state->factory, connection, ownWindow, size,
                       D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS | D2D1_PRESENT_OPTIONS_IMMEDIATELY);
        // The root cache is made for the window target's size.
        if (update != AM_DXWindowTarget::Update::Kept)
        {
            rootCacheBitmap.reset();
            rootTarget.reset();
        }
        // Bitmaps cached under the old target's number no longer match and are made again.
        if (update == AM_DXWindowTarget::Update::Renewed)
            newTargetGeneration();
        if (win.target)
        {
            releaseCurrentTarget();
            // The root target outlives the pass, so later passes add to what is already drawn in
            // it.
            if (!rootTarget)
            {
                Ref<ID2D1BitmapRenderTarget> root;
                const HRESULT hr =
                    refuseRootCache ? E_FAIL
                                    : win.target->CreateCompatibleRenderTarget(
                                          {float(w), float(h)}, {w, h},
                                          {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, &root);
                if (SUCCEEDED(hr) && root)
                {
                    rootTarget = root;
                    rootCacheBitmap.reset();
                    newTargetGeneration();
                }
                else
                    AM_STD::logPrintf("DX2D CreateCompatibleRenderTarget(root) failed hr=0x%x", static_cast<unsigned>(hr));
            }
            // The root cache is preferred because it can be presented again on an expose without
            // redrawing. A pass straight to the window has no such copy, and getPixels cannot read
            // it.
            if (rootTarget)
            {
                state->currentTarget = rootTarget;
                passToRoot = true;
            }
            else
            {
                state->currentTarget = win.target;
                passToWindow = true;
            }
            // At 96 DPI with no transform one unit is one device pixel; the drawing code applies
            // origin, bounds and scale itself.
            state->currentTarget->SetDpi(96, 96);
            state->currentTarget->SetTransform(D2D1_MATRIX_3X2_F::Identity());
            state->currentTarget->BeginDraw();
            state->drawingOpen = true;
            return true;
        }
    }
    // Reached by contexts without a window of their own, and also when no window target could be
    // made.
    return bindBackbuffer();
}

// Opens a pass on the memory backbuffer, limited to the clip's region. It builds the buffer if
// size or row length changed and brings in newer CPU pixels before drawing starts.
bool AM_DX2D_Context::bindBackbuffer()
{
    std::int32_t w = pixelWidth, h = pixelHeight, rowLength = pixelWidth;
    if (pixels)
    {
        rowLength = stride;
        if (w < 1 || h < 1 || rowLength < w)
            return false;
    }
    if (w < 1 || h < 1)
        return false;
    releaseCurrentTarget();
    // The row length of the CPU buffer is compared too, so a changed stride alone also rebuilds
    // the backbuffer.
    if (bbWidth != w || bbHeight != h || bbPixelRowBytes != rowLength * 4 || backbuffer.empty())
        releaseDeviceResources();
    bool fresh = false;
    if (backbuffer.empty())
    {
        // Zero words are transparent black. The backbuffer's rows are packed at w words, while the
        // CPU pixels have their own stride, so the two are copied row by row.
        backbuffer.assign(std::size_t(w) * std::size_t(h), 0u);
        bbWidth = w;
        bbHeight = h;
        bbPixelRowBytes = rowLength * 4;
        fresh = true;
    }
    D2D1_RECT_U r = AM_DXClipRegion(clip, scale, w, h);
    if (widen)
        AM_DXWidenRegion(r, boundRect, w, h);
    widen = false;
    // The CPU pixels are copied in only where they may be newer: over a backbuffer that
    // holds native drawing the CPU buffer never saw, a copy-in would undo that drawing.
    if (fresh || (pixelsAreNewer && !backbufferIsNewer))
    {
        const std::size_t bytes = std::size_t(r.right - r.left) * 4;
        for (std::uint32_t y = r.top; y < r.bottom; ++y)
        {
            std::uint32_t* dst = backbuffer.data() + std::size_t(y) * std::size_t(w) + r.left;
            if (pixels)
                std::memcpy(dst, pixels + std::size_t(y) * std::size_t(stride) + r.left, bytes);
            else
                std::memset(dst, 0, bytes);
        }
        pixelsAreNewer = false;
    }
    if (!dcTarget)
    {
        D2D1_RENDER_TARGET_PROPERTIES props;
        if (FAILED(state->factory->CreateDCRenderTarget(props, &dcTarget)) || !dcTarget)
        {
            dcTarget.reset();
            releaseDeviceResources();
            return false;
        }
        newTargetGeneration();
    }
    state->currentTarget = dcTarget;
    passToWindow = false;
    boundRect = r;
    // The target draws straight into the vector's memory, so the vector must not be resized or
    // freed during a pass. releaseDeviceResources ends the pass before it clears the buffer for
    // this reason.
    const D2D_MemoryDC dc{reinterpret_cast<std::uint8_t*>(backbuffer.data()), w, h, w * 4};
    if (FAILED(dcTarget->BindDC(dc, r)))
    {
        releaseDeviceResources();
        return false;
    }
    // The bound target has its zero point at the region's top left corner. The shift lets drawing
    // keep using whole-buffer coordinates: with a region starting at (40, 20), device point (50,
    // 30) lands on (10, 10) of the target.
    dcTarget->SetTransform(D2D1_MATRIX_3X2_F::Translation(-float(r.left), -float(r.top)));
    dcTarget->BeginDraw();
    // After releaseResources the content has started over, so the version moves on and contexts
    // that cached the old picture fetch it again.
    if (resourcesDropped)
    {
        resourcesDropped = false;
        ++surfaceVer;
    }
    state->drawingOpen = true;
    return true;
}

// Cleans up after a pass whose drawing was lost. The brush and the cached bitmaps were made for
// the failed target and go with it; the log gets one line a frame while the counter takes each
// failure.
void AM_DX2D_Context::endDrawFailed(HRESULT hr)
{
    ++frame.endDrawFailures;
    frameLastHr = static_cast<std::uint32_t>(hr);
    if (frame.endDrawFailures == 1)
        AM_STD::logPrintf("DX2D backbuffer EndDraw failed hr=0x%x", static_cast<unsigned>(hr));
    state->solidBrush.reset();
    state->solidBrushTarget = nullptr;
    state->currentTarget.reset();
    contextBitmaps.clear();
    // Has to be tested before releaseCurrentTarget below, which clears the flag.
    if (passToWindow)
        win.reset();
    newTargetGeneration();
    releaseCurrentTarget();
}

// Closes the open pass; with none open it succeeds and does nothing. copyOut moves backbuffer
// drawing on to the CPU pixels. Without it an offscreen context only notes that the backbuffer is
// ahead, which spares a copy when the reader takes the backbuffer directly, as drawNativeContext
// does.
bool AM_DX2D_Context::endNativeDrawing(bool copyOut)
{
    if (!state || !state->drawingOpen)
        return true;
    // Kept for endFrame and presentRect, because releaseCurrentTarget clears passToRoot before
    // they can look.
    lastPassRoot = passToRoot;
    const HRESULT hr = state->currentTarget ? state->currentTarget->EndDraw() : E_FAIL;
    state->drawingOpen = false;
    if (FAILED(hr))
    {
        endDrawFailed(hr);
        return false;
    }
    if (passToRoot)
    {
        // Holding the bitmap is what tells paint that there is a finished picture to present.
        Ref<ID2D1Bitmap> bitmap;
        const HRESULT got = rootTarget ? rootTarget->GetBitmap(&bitmap) : E_FAIL;
        if (SUCCEEDED(got) && bitmap)
            rootCacheBitmap = bitmap;
        else
        {
            AM_STD::logPrintf("DX2D GetBitmap(root cache) failed hr=0x%x", static_cast<unsigned>(got));
            rootCacheBitmap.reset();
            rootTarget.reset();
            lastPassRoot = false;
        }
    }
    else if (copyOut)
    {
        if (!passToWindow && !backbuffer.empty())
            copyBackbufferOut(false);
    }
    else if (offscreen)
    {
        ++surfaceVer;
        backbufferIsNewer = true;
    }
    releaseCurrentTarget();
    return true;
}

// Copies from the backbuffer to the CPU pixels: everything if full is set, otherwise the overlap
// of the dirty box and the bound region. A dirty box from x 10 to 40 and a region from 0 to 25
// copy columns 10 to 24.
bool AM_DX2D_Context::copyBackbufferOut(bool full)
{
    if (!pixels)
    {
        // Without a CPU buffer the drawing lives only in the backbuffer: it is the newer
        // copy, and the content changed for whoever caches this context's pixels.
        if (!backbuffer.empty())
        {
            backbufferIsNewer = true;
            ++surfaceVer;
        }
        return true;
    }
    noteOperation("dx2dBackbufferCopyOut");
    if (pixelWidth <= 0 || pixelHeight <= 0 || stride < pixelWidth || backbuffer.empty())
        return false;
    // The smaller of both sizes is used, so neither buffer is overrun if they differ.
    const std::int32_t w = std::min(bbWidth, pixelWidth), h = std::min(bbHeight, pixelHeight);
    std::int32_t l = 0, t = 0, r = w, b = h;
    if (!full)
    {
        if (dirtySet)
        {
            l = std::max(0, std::int32_t(std::floor(dirtyBox.x)));
            t = std::max(0, std::int32_t(std::floor(dirtyBox.y)));
            r = std::min(w, std::int32_t(std::ceil(dirtyBox.x + dirtyBox.width)));
            b = std::min(h, std::int32_t(std::ceil(dirtyBox.y + dirtyBox.height)));
        }
        if (!AM_DXRegionEmpty(boundRect))
        {
            l = std::max(l, std::int32_t(boundRect.left));
            t = std::max(t, std::int32_t(boundRect.top));
            r = std::min(r, std::int32_t(boundRect.right));
            b = std::min(b, std::int32_t(boundRect.bottom));
        }
    }
    if (r > l && b > t)
    {
        for (std::int32_t y = t; y < b; ++y)
            std::memcpy(pixels + std::size_t(y) * std::size_t(stride) + std::size_t(l),
                        backbuffer.data() + std::size_t(y) * std::size_t(bbWidth) + std::size_t(l),
                        std::size_t(r - l) * 4);
        // noteOperation marks the CPU pixels as newer, so it must come before the two flags are
        // cleared. After this copy both buffers agree on the copied part.
        noteOperation("dx2dFlush");
        pixelsAreNewer = false;
        backbufferIsNewer = false;
    }
    return true;
}

void AM_DX2D_Context::makeSurePixels()
{
    if (!pixels && pixelWidth > 0 && pixelHeight > 0)
    {
        // The base allocation, not this class's resize (which skips an unchanged size);
        // a fresh zeroed buffer holds nothing newer than the backbuffer.
        keepPixels = true;
        mayAllocate = true;
        // The clip and the flag are put back in case the base call changes them. A fresh zeroed
        // buffer marked as newer would be copied over the drawing in the backbuffer.
        const AM_Rect keepClip = clip;
        const bool newer = pixelsAreNewer;
        AM_Context::resize(pixelWidth, pixelHeight);
        clip = keepClip;
        pixelsAreNewer = newer;
    }
}

// The counterpart of copyBackbufferOut: brings software drawing into the backbuffer, and returns
// at once when the CPU pixels hold nothing newer.
bool AM_DX2D_Context::copyBackbufferIn()
{
    if (!pixelsAreNewer)
        return true;
    makeSurePixels();
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0 || stride < pixelWidth)
        return false;
    if (backbuffer.empty() || bbWidth != pixelWidth || bbHeight != pixelHeight || bbPixelRowBytes < pixelWidth * 4)
    {
        // An empty pass, opened and closed only so that the backbuffer exists in the right size.
        if (!beginNativeDrawing() || !endNativeDrawing(false))
            return false;
    }
    if (backbuffer.empty())
        return false;
    for (std::int32_t y = 0; y < bbHeight; ++y)
        std::memcpy(backbuffer.data() + std::size_t(y) * std::size_t(bbWidth),
                    pixels + std::size_t(y) * std::size_t(stride), std::size_t(bbWidth) * 4);
    pixelsAreNewer = false;
    return true;
}

// ---- Frames -----------------------------------------------------------------------------

void AM_DX2D_Context::beginFrame()
{
    // Starts a frame with fresh counters and an empty dirty box. A pass still open is dropped
    // without a copy-out.
    logDirect2DSettings(AM_DXRenderer::Native, ownWindow, scale);
    releaseCurrentTarget();
    // Until a root pass of this frame has ended there is no picture to present, so a paint in
    // between asks for a redraw. The root target itself is kept.
    if (!offscreen)
        rootCacheBitmap.reset();
    frame = {};
    frameLastHr = 0;
    dirtySet = false;
    dirtyBox = {};
    inFrame = true;
    lastPassRoot = false;
    // The clip is in logical units: 800 pixels at scale 2 give a width of 400.
    clip = {-bounds.x, -bounds.y, float(pixelWidth) / scale, float(pixelHeight) / scale};
}

// The notice is logged once in a context's life; later frames only add to the totals that the
// destructor reports.
void AM_DX2D_Context::addFrameToTotals()
{
    if (frame.softwareFallbacks || frame.pixmapFallbacks || frame.contextBitmapFallbacks || frame.softwareComposites)
    {
        ++total.framesWithFallbacks;
        total.aggFallbacks += frame.softwareFallbacks;
        total.pixmapFallbacks += frame.pixmapFallbacks;
        total.ctxBitmapFallbacks += frame.contextBitmapFallbacks;
        total.offscreenBlendFallbacks += frame.softwareComposites;
        total.nativeOffscreenFallbacks += frame.nativeOffscreenFallbacks;
        if (!noticeLogged)
        {
            noticeLogged = true;
            AM_STD::logPrintf("DX2D fallback detected: frame has unsupported or non-native rendering paths; details "
                              "will be summarized when the context is destroyed. Enable AM_DX2D_RENDERER_DEBUG for "
                              "per-frame details.");
        }
    }
    total.bitmapReadbacks += frame.bitmapReadbacks;
    total.paintOffscreenSyncs += frame.paintOffscreenSyncs;
    if (frame.endDrawFailures)
    {
        total.backbufferFailures += frame.endDrawFailures;
        total.lastHr = frameLastHr;
    }
}

namespace
{
// Asks for a paint of the whole window without clearing it, as an invalidation does.
void invalidateWindow(xcb_connection_t* c, std::uint32_t window)
{
    if (!c || !window)
        return;
    xcb_expose_event_t e{};
    e.response_type = XCB_EXPOSE;
    e.window = window;
    // The largest 16-bit value, so the area covers the window whatever its size and the size need
    // not be queried.
    e.width = 0xFFFF;
    e.height = 0xFFFF;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&e));
    // Without the flush the event could sit in the connection's output buffer.
    xcb_flush(c);
}
} // namespace

// A root pass has not touched the window yet. The expose event sent here leads to a paint, and
// that copies the cache; a pass straight to the window needs no such step.
void AM_DX2D_Context::endFrame()
{
    endNativeDrawing(true);
    inFrame = false;
    if (lastPassRoot && ownWindow)
        invalidateWindow(connection, ownWindow);
    addFrameToTotals();
}

// Within a frame a request for part of the window is dropped unless it comes from a paint, since
// endFrame asks for the whole window anyway. Outside a paint this only asks for one; the copy
// itself is made in the paint.
void AM_DX2D_Context::presentRect(const AM_Rect* rect, bool fromPaint)
{
    if (inFrame && !fromPaint && rect)
        return;
    endNativeDrawing(true);
    if (!lastPassRoot)
        return;
    if (fromPaint)
        presentRootCache(rect);
    else if (ownWindow)
        invalidateWindow(connection, ownWindow);
}

// Redraws only when no finished picture is held. If redrawAll draws a whole frame, its endFrame
// causes one more paint, which finds the cache filled and just copies it, so the two do not chase
// each other.
void AM_DX2D_Context::paint(const AM_Rect* rect, void (*redrawAll)(void*), void* user)
{
    if (!rootCacheBitmap && redrawAll)
        redrawAll(user);
    presentRect(rect, true);
}

// Copies the part of the root cache under a logical rectangle to the window, or all of it for
// null. False means nothing was presented.
bool AM_DX2D_Context::presentRootCache(const AM_Rect* rect)
{
    if (!win.target || !rootCacheBitmap)
        return false;
    float x = 0, y = 0, w = float(win.width), h = float(win.height);
    if (rect)
    {
        // Logical to device pixels: origin 10, rect.x 5, bounds.x 0 and scale 2 give x = 30.
        x = (origin.x + rect->x - bounds.x) * scale;
        y = (origin.y + rect->y - bounds.y) * scale;
        w = rect->width * scale;
        h = rect->height * scale;
    }
    const float l = std::max(0.0f, x), t = std::max(0.0f, y);
    const float r = std::min(float(win.width), x + w), b = std::min(float(win.height), y + h);
    // Nothing of the rectangle lies in the window, which counts as success.
    if (r <= l || b <= t)
        return true;
    const D2D1_RECT_F device{l, t, r, b};
    win.target->SetDpi(96, 96);
    win.target->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    win.target->BeginDraw();
    win.target->PushAxisAlignedClip(device, D2D1_ANTIALIAS_MODE_ALIASED);
    // Source and destination are the same rectangle, so the pixels are copied one to one without
    // scaling.
    win.target->DrawBitmap(rootCacheBitmap.get(), &device, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                          &device);
    win.target->PopAxisAlignedClip();
    const HRESULT hr = win.target->EndDraw();
    if (FAILED(hr))
    {
        AM_STD::logPrintf("DX2D root cache present failed hr=0x%x", static_cast<unsigned>(hr));
        // Window target, root target and cached bitmap depend on each other and go together. With
        // the bitmap gone, the next paint redraws everything.
        rootCacheBitmap.reset();
        rootTarget.reset();
        win.reset();
        newTargetGeneration();
        return false;
    }
    return true;
}

// ---- Size, scale, parent ----------------------------------------------------------------

void AM_DX2D_Context::resize(std::int32_t w, std::int32_t h)
{
    if (w == pixelWidth && h == pixelHeight)
    {
        // The base's late allocation of the CPU buffer (software operations ask for it):
        // the size stays, and so do the device resources.
        if (!pixels && mayAllocate)
        {
            const bool newer = pixelsAreNewer;
            AM_Context::resize(w, h);
            pixelsAreNewer = newer;
        }
        return;
    }
    // Only a real change of size gets here. The old buffers go first, while the pixel size they
    // were made for still stands.
    releaseDeviceResources();
    mayAllocate = keepPixels;
    AM_Context::resize(w, h);
    bounds = {bounds.x, bounds.y, float(pixelWidth), float(pixelHeight)};
    clip = {bounds.x, bounds.y, float(pixelWidth) / scale, float(pixelHeight) / scale};
}

// Differences up to 0.0001 count as no change, so rounding noise in the layout does not throw the
// device resources away.
void AM_DX2D_Context::setBounds(const AM_Rect& r)
{
    const bool differs = std::fabs(r.x - bounds.x) > 0.0001f || std::fabs(r.y - bounds.y) > 0.0001f ||
                         std::fabs(r.width - bounds.width) > 0.0001f || std::fabs(r.height - bounds.height) > 0.0001f;
    if (!differs)
        return;
    // The open pass was drawn with the old bounds and size, so it is finished and copied out
    // before either changes.
    endNativeDrawing(true);
    bounds = r;
    const std::int32_t w = std::int32_t(std::trunc(r.width)), h = std::int32_t(std::trunc(r.height));
    if (w != pixelWidth || h != pixelHeight)
    {
        mayAllocate = keepPixels;
        // The base method is called on purpose: this class's resize would replace the bounds by
        // whole pixel sizes, turning a width of 100.9 into 100, and the next call with 100.9 would
        // look like a change again.
        AM_Context::resize(w, h);
    }
    clip = {r.x, r.y, r.width / scale, r.height / scale};
    releaseDeviceResources();
}

void AM_DX2D_Context::setScale(float s, std::int32_t w, std::int32_t h)
{
    const float old = scale;
    const bool sizeChanged = w != pixelWidth || h != pixelHeight;
    AM_Context::setScale(s, w, h);
    // The base may turn a scale down; comparing afterwards is how that is noticed, and the size is
    // then left alone too.
    if (scale != s)
        return; // refused
    // A zero in either size means that this class's resize is not called.
    if (w != 0 && h != 0)
        resize(w, h);
    if (std::fabs(s - old) > 0.0001f || sizeChanged)
        releaseDeviceResources();
}

void AM_DX2D_Context::setParentWindow(std::uint32_t window)
{
    // Targets and buffers are released before the window moves, and the next pass makes what it
    // needs.
    releaseDeviceResources();
    parentWindow = window;
    if (ownWindow && connection)
    {
        // The checked request waits for the server's answer. The error belongs to the caller and
        // is freed here; a failure is logged, and parentWindow holds the new window either way.
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_reparent_window_checked(connection, ownWindow, window, 0, 0));
        if (error)
        {
            AM_STD::logPrintf("Reparenting failed");
            std::free(error);
        }
    }
}

// Software operations report here, and that is how the native side learns that the CPU pixels have
// changed: the next copy-in takes them over and cached copies of this context become outdated.
// Native drawing must not use it, or the CPU pixels would wrongly count as newer.
void AM_DX2D_Context::noteOperation(const char* label)
{
    AM_Context::noteOperation(label);
    if (state)
    {
        pixelsAreNewer = true;
        ++surfaceVer;
    }
}

// ---- Drawing operations -----------------------------------------------------------------

void AM_DX2D_Context::strokePoints(const vec2* points, std::int32_t count, float width, bool closed)
{
    if (!points || count < 2)
        return;
    // strokePath thins out the points in place, so the caller's array is copied first.
    std::vector<vec2> copy(points, points + count);
    strokePath(copy, width, closed);
}

void AM_DX2D_Context::strokePath(std::vector<vec2>& points, float width, bool closed)
{
    if (!currentColour)
    {
        // Nothing is drawn without a colour; the frame only counts the operation as a fallback, as
        // the other drawing methods do.
        ++frame.softwareFallbacks;
        return;
    }
    if (points.size() >= 2)
    {
        std::int32_t write = 0;
        simplifyPolyline(points, tolerance, 0, static_cast<std::int32_t>(points.size()) - 1, write);
        // write is the index of the last point kept, hence the one added: with 100 points and
        // write at 9, 10 stay and 90 count as dropped. The minimum keeps resize from ever growing
        // the list.
        const std::size_t kept = static_cast<std::size_t>(write) + 1;
        pointsDropped += static_cast<std::uint32_t>(points.size() - std::min(points.size(), kept));
        points.resize(std::min(points.size(), kept));
    }
    if (points.size() < 2)
        return;
    if (!drawPath(*this, points.data(), points.size(), width, closed, false, currentColour))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::fillPath(std::vector<vec2>& points)
{
    if (!currentColour || !drawPath(*this, points.data(), points.size(), 1.0f, true, true, currentColour))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::fillPoints(const vec2* points, std::int32_t count, PathShader* shader)
{
    if (!points || count < 3)
        return;
    // A shader has no native drawing here, so such a fill is counted as a fallback and not drawn.
    if (shader || !currentColour ||
        !drawPath(*this, points, static_cast<std::size_t>(count), 1.0f, true, true, currentColour))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::drawLine(const vec2& a, const vec2& b, float width)
{
    if (!currentColour)
    {
        ++frame.softwareFallbacks;
        return;
    }
    // Gradient lines go through the path drawing, solid ones through the shorter paint record.
    if (currentColour->isGradient())
    {
        const vec2 two[2] = {a, b};
        if (!drawPath(*this, two, 2, width, false, false, currentColour))
            ++frame.softwareFallbacks;
        return;
    }
    if (!drawPaintRecord(*this, AM_DXPaintRecord::line(clip, currentColour, a, b, width)))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::fillRect(const AM_Rect& rect)
{
    if (!currentColour)
    {
        ++frame.softwareFallbacks;
        return;
    }
    if (!drawPaintRecord(*this, AM_DXPaintRecord::rectangle(clip, currentColour, rect)))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::drawArc(const vec2& c, float inner, float outer, float startDegrees, float endDegrees,
                              bool clockwise)
{
    // Written as a negation so that a radius that is not a number is refused as well.
    if (!(outer > 0.0f))
        return;
    // A sweep of 359.6 degrees or more with practically no hole is drawn as a full disc, so 0 to
    // 359.7 leaves no thin seam; 0 to 359 still becomes a polygon.
    if (inner < 0.01f && std::fabs(endDegrees - startDegrees) >= 359.6f)
    {
        AM_Context::fillCircle(c, outer); // the base disc, filled through fillPoints
        return;
    }
    if (!currentColour)
    {
        ++frame.softwareFallbacks;
        return;
    }
    const std::vector<vec2> polygon = arcPolygon(c, inner, outer, startDegrees, endDegrees, clockwise, scale);
    if (!drawPath(*this, polygon.data(), polygon.size(), 1.0f, true, true, currentColour))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::setFontSize(float size)
{
    AM_Context::setFontSize(size);
}

AM_TextSize AM_DX2D_Context::measureText(const char* text)
{
    if (!state)
        return {-1.0f, 0.0f};
    // The size comes from a text layout at the current font size. The negative width above is
    // answered only while there is no state to lay text out with.
    const AM_DXLayoutEntry* l = layoutText(*this, text, fontSize);
    return l ? AM_TextSize{l->width, l->height} : AM_TextSize{};
}

void AM_DX2D_Context::drawText(const char* text, const AM_Rect& rect, std::int32_t alignment, std::int32_t vcentre)
{
    const AM_DXPaintRecord r =
        AM_DXPaintRecord::textIn(clip, currentColour, text, rect, fontSize, textAntialias, alignment, vcentre);
    if (!drawPaintRecord(*this, r))
        ++frame.softwareFallbacks;
}

void AM_DX2D_Context::setFont(AM_Font* f)
{
    AM_Context::setFont(f);
    if (state)
        applyDXFont(AM_DXRenderer::Native, *state, f, f ? f->getPath() : std::string());
}

void AM_DX2D_Context::setFontFolder(const std::string& folder)
{
    if (state)
        setDXFontFolder(*state, folder);
}

// ---- Pixels -----------------------------------------------------------------------------

std::uint32_t* AM_DX2D_Context::getPixels()
{
    // Reading the pixels in the middle of a pass ends it, so it is counted as a readback and a
    // fallback. The next native operation opens a new pass.
    if (state && state->drawingOpen)
    {
        accessLabel = nullptr;
        ++frame.bitmapReadbacks;
        ++frame.softwareFallbacks;
        // Drawing that went straight to the window has no copy in memory, so callers must be ready
        // for null. The pass stays open.
        if (passToWindow)
            return nullptr;
        // The buffer has to exist before the pass ends; otherwise the copy-out would find no
        // destination and only mark the backbuffer as newer.
        makeSurePixels();
        endNativeDrawing(true);
    }
    // Earlier passes may have ended without a copy-out, so the whole backbuffer is copied and not
    // just the last dirty box.
    if (backbufferIsNewer && !backbuffer.empty())
    {
        makeSurePixels();
        copyBackbufferOut(true);
    }
    makeSurePixels();
    return pixels;
}

void AM_DX2D_Context::releasePixels()
{
    // Ending an access keeps the buffer; releaseResources frees it.
}

void AM_DX2D_Context::bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label)
{
    if (label)
        setAccessLabel(label);
    // Taken before the write is noted: getPixels may copy the backbuffer out, which clears the
    // mark that noteOperation sets.
    std::uint32_t* buffer = getPixels();
    if (mode != 0 && buffer)
        noteOperation(label ? label : "bitmapAccess");
    // The sizes are filled in even when the buffer is null, so a caller has to test the pixels as
    // well.
    out = {buffer, pixelWidth, pixelHeight, stride, label, mode};
}

// Gives back the memory of a context whose last drawOffscreen was done natively; in other cases,
// and during a pass, it keeps everything. The picture is lost, so the context must be drawn again
// before its next use.
void AM_DX2D_Context::releaseResources()
{
    if (!state || state->drawingOpen || !compositedNatively)
        return;
    if (pixels)
    {
        AM_MemoryRecord::free(pixels, __FILE__, __LINE__);
        pixels = nullptr;
    }
    // With both flags off the CPU buffer stays away until makeSurePixels is asked for it.
    keepPixels = false;
    mayAllocate = false;
    resourcesDropped = true;
    state->textFormats.clear();
    state->textLayouts.clear();
    state->geometries.clear();
    state->solidBrush.reset();
    state->solidBrushTarget = nullptr;
    dcTarget.reset();
    releaseDeviceResources();
}

// ---- Compositing ------------------------------------------------------------------------

void AM_DX2D_Context::setAccessLabel(const char* label)
{
    // A label counts only within an open pass; getPixels clears it when it interrupts the pass.
    if (state && state->drawingOpen)
        accessLabel = label;
}

void AM_DX2D_Context::noteSoftwareComposite(std::int32_t)
{
    ++frame.softwareComposites;
}

void AM_DX2D_Context::setPixmapDrawInfo(const AM_Context* source, const char* name, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t version, const char* label)
{
    if (!state)
        return;
    state->pendingPixmap = {source, name ? name : "", label ? label : "", width, height, version};
}

// Draws into the open pass and does not open one itself. With deviceRect the rectangle is already
// in device pixels; otherwise it is logical and is mapped by origin, bounds and scale.
bool AM_DX2D_Context::drawBitmapIntoRect(const ID2D1Bitmap* bitmap, const AM_Rect& rect, bool deviceRect)
{
    ID2D1RenderTarget* target = state ? state->currentTarget.get() : nullptr;
    if (!bitmap || !target)
        return false;
    AM_Rect d = rect;
    if (!deviceRect)
        d = {(origin.x + rect.x - bounds.x) * scale, (origin.y + rect.y - bounds.y) * scale, rect.width * scale,
             rect.height * scale};
    // Position and size are rounded to whole pixels, halves upwards, so 10.5 becomes 11 and -0.5
    // becomes 0. That keeps the bitmap's edges on pixel borders.
    d = {std::floor(d.x + 0.5f), std::floor(d.y + 0.5f), std::floor(d.width + 0.5f), std::floor(d.height + 0.5f)};
    const AM_Rect deviceClip{clip.x * scale, clip.y * scale, clip.width * scale, clip.height * scale};
    target->PushAxisAlignedClip({deviceClip.x, deviceClip.y, deviceClip.x + deviceClip.width,
                                 deviceClip.y + deviceClip.height},
                                D2D1_ANTIALIAS_MODE_ALIASED);
    AM_Rect touched = d;
    intersectRects(touched, deviceClip);
    // Only the part inside the clip is recorded, since nothing outside it changes.
    if (touched.width > 0 && touched.height > 0)
        addDirtyRect(touched);
    const D2D1_RECT_F dest{d.x, d.y, d.x + d.width, d.y + d.height};
    target->DrawBitmap(bitmap, &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    target->PopAxisAlignedClip();
    return true;
}

bool AM_DX2D_Context::createAndDrawBitmap(const std::uint32_t* px, std::int32_t width, std::int32_t height,
                                          std::int32_t rowBytes, const AM_Rect& rect, bool deviceRect)
{
    // The pass is opened last, after the arguments have been checked, so a bad call does not start
    // one.
    if (!px || width <= 0 || height <= 0 || rowBytes < width * 4 || !beginNativeDrawing() || !state->currentTarget)
        return false;
    Ref<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    if (FAILED(state->currentTarget->CreateBitmap({std::uint32_t(width), std::uint32_t(height)}, px,
                                                  std::uint32_t(rowBytes), props, &bitmap)) ||
        !bitmap)
        return false;
    // The bitmap serves this one draw and is not cached; drawNativeContext is the path that reuses
    // bitmaps.
    return drawBitmapIntoRect(bitmap.get(), rect, deviceRect);
}

bool AM_DX2D_Context::drawPixelsNative(const std::uint32_t* px, std::int32_t width, std::int32_t height,
                                       std::int32_t rowBytes, const AM_Rect* rect)
{
    // Context pixels arrive premultiplied; premultiplying them again would darken every
    // translucent pixel.
    if (!px || width <= 0 || height <= 0 || rowBytes < width * 4 || !rect)
        return false;
    return createAndDrawBitmap(px, width, height, rowBytes, *rect, false);
}

// Draws another context's CPU pixels into this one, with the rectangle in device pixels. Mode 0
// takes this context's own blend mode. Only mode 1 is drawn natively; other modes, a null argument
// or the context itself as source are counted and refused.
bool AM_DX2D_Context::drawContextNative(AM_Context* source, const AM_Rect* r, std::int32_t mode)
{
    if (!state)
        return false;
    if (mode == 0)
        mode = blendMode;
    if (mode == 1 && source && source != this && r)
    {
        if (source->getPixelWidth() > 0 && source->getPixelHeight() > 0 &&
            source->getStride() >= source->getPixelWidth())
        {
            AM_BitmapAccess a;
            source->bitmapAccess(a, 0, "contextBitmap");
            // The access may answer null pixels or a size of its own, so its result is checked
            // again before use.
            if (a.pixels && a.width > 0 && a.height > 0 && a.stride >= a.width &&
                createAndDrawBitmap(a.pixels, a.width, a.height, a.stride * 4, *r, true))
                return true;
        }
        ++frame.contextBitmapFallbacks;
        return false;
    }
    ++frame.contextBitmapFallbacks;
    ++frame.softwareComposites;
    return false;
}

// The fast path between two contexts of this class: the source's backbuffer becomes a bitmap of
// this target and is kept until the source changes. Each refusal is counted, and the caller then
// tries the slower way.
bool AM_DX2D_Context::drawNativeContext(AM_DX2D_Context* source, const AM_Rect* r, std::int32_t mode)
{
    if (mode == 0)
        mode = blendMode;
    auto fail = [this]
    {
        ++frame.nativeOffscreenFallbacks;
        return false;
    };
    if (!source || source == this || !r || mode != 1 || !source->state || !state)
        return fail();
    // The source's backbuffer is read directly below, so the copy-out to its CPU pixels is spared.
    if (source->state->drawingOpen && !source->endNativeDrawing(false))
        return fail();
    // Software drawing on either side goes into the backbuffers first, so the newest source lands
    // on the newest destination.
    if (!source->copyBackbufferIn() || !copyBackbufferIn())
        return fail();
    if (!beginNativeDrawing() || !state->currentTarget)
        return fail();
    // Looked up only after beginNativeDrawing, which can clear the map and would leave an earlier
    // reference dangling. A new entry has no bitmap and so always takes the upload below.
    CachedSource& entry = contextBitmaps[source];
    if (!entry.bitmap || entry.version != source->surfaceVer)
    {
        if (source->backbuffer.empty() || source->bbWidth <= 0 || source->bbHeight <= 0)
            return fail();
        entry.bitmap.reset();
        const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
        if (FAILED(state->currentTarget->CreateBitmap({std::uint32_t(source->bbWidth), std::uint32_t(source->bbHeight)},
                                                      source->backbuffer.data(), std::uint32_t(source->bbWidth) * 4,
                                                      props, &entry.bitmap)) ||
            !entry.bitmap)
        {
            // A failed upload leaves no entry behind, so the next draw starts afresh.
            contextBitmaps.erase(source);
            return fail();
        }
        entry.version = source->surfaceVer;
        entry.width = source->bbWidth;
        entry.height = source->bbHeight;
        entry.rowBytes = source->bbWidth * 4;
    }
    if (!drawBitmapIntoRect(entry.bitmap.get(), *r, true))
        return fail();
    return true;
}

// Composites this context onto the destination, trying backbuffer to backbuffer first, then by way
// of the CPU pixels. If neither works or the destination is of another kind, it draws nothing and
// only counts the miss.
void AM_DX2D_Context::drawOffscreen(AM_Context& destination, const AM_Rect& rect, std::int32_t mode)
{
    // Cleared first so that releaseResources keeps the buffers unless this very composite succeeds
    // natively.
    compositedNatively = false;
    if (mode == 0)
        mode = destination.getBlendMode();
    auto* dx = dynamic_cast<AM_WindowsDXContext*>(&destination);
    if (dx)
    {
        AM_Rect r;
        if (auto* native = dynamic_cast<AM_DX2D_Context*>(&destination))
        {
            const float s = native->scale;
            // The destination's mapping is applied here, so the rectangle is passed on as device
            // pixels. With origin and bounds at 0, x 10.3 at scale 1.5 is 15.45 and becomes 15.
            r = {std::floor((native->origin.x + rect.x - native->bounds.x) * s + 0.5f),
                 std::floor((native->origin.y + rect.y - native->bounds.y) * s + 0.5f),
                 std::floor(rect.width * s + 0.5f), std::floor(rect.height * s + 0.5f)};
            if (mode == 1 && native->drawNativeContext(this, &r, mode))
            {
                compositedNatively = true;
                return;
            }
        }
        else
        {
            const vec2 o = destination.getOrigin();
            r = {rect.x + o.x, rect.y + o.y, rect.width, rect.height};
        }
        // drawContextNative reads the CPU pixels, so the open pass is ended and copied out to them
        // first.
        if (state && state->drawingOpen && !passToWindow)
            endNativeDrawing(true);
        if (mode == 1 && dx->drawContextNative(this, &r, 1))
            return;
        dx->noteSoftwareComposite(mode);
    }
    ++frame.paintOffscreenSyncs;
    ++frame.softwareFallbacks;
}

// The one place where a graphic that could not be drawn is counted, for callers with a bitmap of
// their own and for drawGraphicTransformed.
bool AM_DX2D_Context::drawGraphicNative(const ID2D1Bitmap* bitmap, const AM_Rect& rect, float degrees, float opacity)
{
    if (!drawGraphicBitmap(*this, bitmap, rect, degrees, opacity))
    {
        ++frame.softwareFallbacks;
        return false;
    }
    return true;
}

bool AM_DX2D_Context::drawGraphic(AM_DX2D_Graphic* graphic, const AM_Rect& rect)
{
    return drawGraphicTransformed(graphic, rect, 0.0f, 1.0f);
}

bool AM_DX2D_Context::drawGraphicTransformed(AM_DX2D_Graphic* graphic, const AM_Rect& rect, float degrees,
                                             float opacity)
{
    const ID2D1Bitmap* bitmap = nullptr;
    // The pass comes first because the bitmap is made for the current target. The generation goes
    // along so that the graphic can tell a bitmap of an earlier target from a usable one.
    if (graphic && beginNativeDrawing() && state->currentTarget)
        bitmap = graphic->bitmapFor(state->currentTarget.get(), state->targetGeneration);
    return drawGraphicNative(bitmap, rect, degrees, opacity);
}
