#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Cairo/AM_DX2D_Primitives.h"
#include "AM_View/Cairo/AM_DXTargets.h"
#include "AM_View/Cairo/AM_WindowsDXContext.h"

struct xcb_connection_t;
class AM_DX2D_Graphic;

// The native device-drawn context: draws whole frames with the 2-D device layer alone.
//
// A window context draws into a root cache (a bitmap target beside its window, an X
// pixmap) and shows it by drawing the cache into the window target; when the cache
// cannot be made it draws straight into the window. Without a window target, and always
// for offscreen contexts, it draws into a backbuffer: memory of its own bound through a
// memory target to the rectangle the current clip needs. The context's CPU pixel buffer
// (the base class's) and the backbuffer are kept in step by copies in and out, marked
// by two "newer" flags. Every overridden operation that cannot draw natively is counted,
// never drawn another way; the totals are logged when the context goes.
//
// GUI thread only. The frame cycle is beginFrame, drawing, presentRect per dirty
// rectangle, endFrame; the window's paint calls presentRect(rect, true).
class AM_DX2D_Context : public AM_Win_Context, public AM_WindowsDXContext, private AM_DXPrimitiveHost
{
public:
    // The window context of an editor: the parent is the host's window; the own window is
    // stored by the window code when it exists (setOwnWindow).
    AM_DX2D_Context(xcb_connection_t* connection, std::uint32_t parentWindow);
    // An offscreen context of a pixel size; keepPixels keeps a CPU pixel buffer.
    AM_DX2D_Context(std::int32_t width, std::int32_t height, bool keepPixels);
    ~AM_DX2D_Context() override;

    void setOwnWindow(std::uint32_t window) { setOwnWindowId(window); }
    // A failed reparent is logged; the context keeps drawing into its window.
    void setParentWindow(std::uint32_t window) override;
    void setBounds(const AM_Rect& rect) override;

    void beginFrame() override;
    void endFrame() override;
    // Inside a frame (not from paint, with a rectangle) nothing is drawn now: the window
    // is updated by the paint after endFrame. Otherwise the open pass ends and a paint
    // shows the root cache.
    void presentRect(const AM_Rect* rect, bool fromPaint);
    void presentRect(const AM_Rect& rect, bool fromPaint) override { presentRect(&rect, fromPaint); }
    // The view manager's redraw outside a frame: what was drawn into the root cache
    // reaches the window at once, as a paint would bring it.
    void present(const AM_Rect& rect) override { presentRect(&rect, true); }
    bool hasRootCacheBitmap() const { return rootCacheBitmap != nullptr; }
    // The window code's paint: a missing root cache makes the view manager redraw all
    // first (through redrawAll), then the painted rectangle is shown.
    void paint(const AM_Rect* rect, void (*redrawAll)(void* user), void* user);

    // Overridden drawing of the base context.
    void resize(std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    void setScale(float scale, std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    void noteOperation(const char* label) override;
    void strokePoints(const vec2* points, std::int32_t count, float width, bool closed) override;
    void strokePath(std::vector<vec2>& points, float width, bool closed) override;
    void fillPath(std::vector<vec2>& points) override;
    void fillPoints(const vec2* points, std::int32_t count, PathShader* shader) override;
    void drawLine(const vec2& a, const vec2& b, float width) override;
    void fillRect(const AM_Rect& rect) override;
    void drawArc(const vec2& centre, float innerRadius, float outerRadius, float startDegrees, float endDegrees,
                 bool clockwise) override;
    void setFontSize(float size) override;
    AM_TextSize measureText(const char* text) override;
    void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment, std::int32_t verticalCentre) override;
    void drawOffscreen(AM_Context& destination, const AM_Rect& rect, std::int32_t mode) override;
    std::uint32_t* getPixels() override;
    void releasePixels() override;
    void bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label) override;

    // The font record's file, or (for none, or a file that does not load) the fallback
    // file in the font folder.
    void setFont(AM_Font* font) override;
    void setFontFolder(const std::string& folder) override;
    void setTextAntialiasing(bool on) override { textAntialias = on; }
    // Drops the device resources of a context whose content was last composited natively.
    void releaseResources() override;

    // The device-drawn interface.
    bool drawPixelsNative(const std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                          const AM_Rect* rect) override;
    bool drawContextNative(AM_Context* source, const AM_Rect* deviceRect, std::int32_t mode) override;
    void setAccessLabel(const char* label) override;
    void noteSoftwareComposite(std::int32_t mode) override;
    bool drawsNatively() const override { return true; }
    void setPixmapDrawInfo(const AM_Context* source, const char* name, std::uint32_t width, std::uint32_t height,
                           std::uint32_t version, const char* label) override;
    // Draws a native source's backbuffer into a device rectangle, reusing the bitmap made
    // for the source while its surface version stays.
    bool drawNativeContext(AM_DX2D_Context* source, const AM_Rect* deviceRect, std::int32_t mode);
    // A bitmap of a graphic into a logical rectangle (the native graphics supply it).
    bool drawGraphicNative(const d2d::ID2D1Bitmap* bitmap, const AM_Rect& rect, float degrees, float opacity);
    // A native graphic, uploaded to the current target when its bitmap was made elsewhere;
    // a graphic that cannot be had counts one software fallback.
    bool drawGraphic(AM_DX2D_Graphic* graphic, const AM_Rect& rect);
    bool drawGraphicTransformed(AM_DX2D_Graphic* graphic, const AM_Rect& rect, float degrees, float opacity);

    struct Counters
    {
        std::uint64_t softwareFallbacks = 0, pixmapFallbacks = 0, contextBitmapFallbacks = 0, softwareComposites = 0,
                      nativeOffscreenFallbacks = 0, bitmapReadbacks = 0, paintOffscreenSyncs = 0, endDrawFailures = 0;
    };
    struct Totals
    {
        std::uint64_t framesWithFallbacks = 0, aggFallbacks = 0, pixmapFallbacks = 0, ctxBitmapFallbacks = 0,
                      offscreenBlendFallbacks = 0, nativeOffscreenFallbacks = 0, bitmapReadbacks = 0,
                      paintOffscreenSyncs = 0, backbufferFailures = 0;
        std::uint32_t lastHr = 0;
    };
    const Counters& frameCounters() const { return frame; }
    const Totals& totals() const { return total; }
    std::uint64_t surfaceVersion() const { return surfaceVer; }
    std::uint32_t targetGeneration() const { return state->targetGeneration; }
    bool isOffscreen() const { return offscreen; }
    bool pixelsNewer() const { return pixelsAreNewer; }
    bool backbufferNewer() const { return backbufferIsNewer; }
    bool drawingStraightToWindow() const { return passToWindow; }
    bool drawingIntoRootCache() const { return passToRoot; }
    // The targets, for tests that look at what was drawn or inject a lost device.
    d2d::ID2D1HwndRenderTarget* windowTarget() const { return win.target.get(); }
    d2d::ID2D1BitmapRenderTarget* rootCacheTarget() const { return rootTarget.get(); }
    // The bitmap this context keeps of a native source it composited (null when none).
    const d2d::ID2D1Bitmap* cachedBitmapOf(const AM_DX2D_Context* source) const
    {
        auto it = contextBitmaps.find(source);
        return it == contextBitmaps.end() ? nullptr : it->second.bitmap.get();
    }
    const std::uint32_t* backbufferPixels() const { return backbuffer.empty() ? nullptr : backbuffer.data(); }
    std::int32_t backbufferWidth() const { return bbWidth; }
    std::int32_t backbufferHeight() const { return bbHeight; }

    // The process-wide native factory exists while a native context lives.
    static bool nativeFactoryExists();
    static std::size_t liveContexts();
    // Makes the root cache impossible to create (tests of the straight-to-window path).
    static void refuseRootCacheForTesting(bool refuse);

private:
    // The primitive host.
    AM_DXState& dxState() override { return *state; }
    bool beginNativeDrawing() override;
    AM_DXMapping dxMapping() const override;
    void addDirtyRect(const AM_Rect& device) override;

    void construct();
    bool endNativeDrawing(bool copyOut);
    void releaseCurrentTarget();
    void releaseDeviceResources();
    bool copyBackbufferIn();
    bool copyBackbufferOut(bool full);
    bool presentRootCache(const AM_Rect* rect);
    void newTargetGeneration();
    void endDrawFailed(d2d::HRESULT hr);
    bool bindBackbuffer();
    bool drawBitmapIntoRect(const d2d::ID2D1Bitmap* bitmap, const AM_Rect& rect, bool deviceRect);
    bool createAndDrawBitmap(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                             std::int32_t rowBytes, const AM_Rect& rect, bool deviceRect);
    void makeSurePixels();
    void addFrameToTotals();
    void forgetSource(const AM_DX2D_Context* source);

    xcb_connection_t* connection = nullptr;
    bool offscreen = false;
    bool keepPixels = false;
    bool textAntialias = true;

    d2d::Ref<d2d::ID2D1DCRenderTarget> dcTarget;
    AM_DXWindowTarget win;
    d2d::Ref<d2d::ID2D1BitmapRenderTarget> rootTarget;
    d2d::Ref<d2d::ID2D1Bitmap> rootCacheBitmap;

    struct CachedSource
    {
        d2d::Ref<d2d::ID2D1Bitmap> bitmap;
        std::uint64_t version = 0;
        std::int32_t width = 0, height = 0, rowBytes = 0;
    };
    std::unordered_map<const AM_DX2D_Context*, CachedSource> contextBitmaps;

    std::vector<std::uint32_t> backbuffer; // the memory the DC target draws into
    std::int32_t bbWidth = 0, bbHeight = 0, bbPixelRowBytes = 0;
    bool pixelsAreNewer = false;
    bool backbufferIsNewer = false;
    std::uint64_t surfaceVer = 1;
    d2d::D2D1_RECT_U boundRect{};
    bool widen = false;
    bool resourcesDropped = false;
    bool compositedNatively = false;

    bool passToWindow = false;
    bool passToRoot = false;
    bool lastPassRoot = false;
    bool inFrame = false;

    bool dirtySet = false;
    AM_Rect dirtyBox;
    Counters frame;
    Totals total;
    std::uint32_t frameLastHr = 0;
    bool noticeLogged = false;
    const char* accessLabel = nullptr;
};
