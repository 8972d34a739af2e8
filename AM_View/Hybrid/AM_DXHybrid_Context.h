#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AM_View/Cairo/AM_DX2D_Primitives.h"
#include "AM_View/Cairo/AM_DXTargets.h"
#include "AM_View/Cairo/AM_WindowsDXContext.h"
#include "AM_View/Software/AM_AGG_Context.h"

struct xcb_connection_t;

// The hybrid renderer's context: a software context that draws what it can through the
// 2-D device layer and hands the rest, and every device attempt that fails, to the
// software renderer.
//
// With an own window it draws straight into a window target on that window; without one
// (offscreen contexts) or when no window target can be made, a memory target is bound
// over the software pixel map itself, to the part of it the clip needs, so device drawing
// and software drawing meet in the same premultiplied pixels without copies. A pass of
// device drawing ends before any software drawing or pixel access.
//
// GUI thread only. Frames: beginFrame, drawing, presentRect per rectangle (queued inside
// the frame), endFrame.
class AM_DXHybrid_Context : public AM_AGG_Context, public AM_WindowsDXContext, private AM_DXPrimitiveHost
{
public:
    // The editor window's context; `display` presents the software pixels, its raw
    // connection carries the window target.
    AM_DXHybrid_Context(AM_XcbConnection* display, std::uint32_t parentWindow);
    // An offscreen context of a pixel size.
    AM_DXHybrid_Context(std::int32_t width, std::int32_t height);
    ~AM_DXHybrid_Context() override;

    // The editor's own child window, where the window target is made.
    void setOwnXWindow(std::uint32_t window);

    void beginFrame() override;
    void endFrame() override;
    // Inside a frame a rectangle is queued for endFrame; outside it is shown at once.
    void presentRect(const AM_Rect& rect, bool immediate) override;
    void resize(std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    void setBounds(const AM_Rect& rect) override;
    void setScale(float scale, std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    // A failed reparent is logged; the context keeps drawing.
    void setParentWindow(std::uint32_t window) override;

    void strokePoints(const vec2* points, std::int32_t count, float width, bool closed) override;
    void strokePath(std::vector<vec2>& points, float width, bool closed) override;
    void fillPath(std::vector<vec2>& points) override;
    void fillPoints(const vec2* points, std::int32_t count, PathShader* shader) override;
    void drawLine(const vec2& a, const vec2& b, float width) override;
    void fillRect(const AM_Rect& rect) override;
    void drawArc(const vec2& centre, float innerRadius, float outerRadius, float startDegrees, float endDegrees,
                 bool clockwise) override;
    void frameRect(const AM_Rect& rect) override;
    void drawImage(AM_AGG_Graphic* graphic, const AM_Rect& rect) override;
    void drawImageAlpha100(AM_AGG_Graphic* graphic, const AM_Rect& rect) override;
    void drawImageOpaque100(AM_AGG_Graphic* graphic, const AM_Rect& rect) override;
    void drawImageOpaque200(AM_AGG_Graphic* graphic, const AM_Rect& rect) override;
    void drawImageOpaque250(AM_AGG_Graphic* graphic, const AM_Rect& rect) override;
    void drawImageTransform(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees, float opacity) override;
    void drawPixmap(const AM_PixelView& map, const AM_Rect& rect) override;

    void setFontFolder(const std::string& folder) override;
    void setFont(AM_Font* font) override;
    void setFontSize(float size) override;
    // Width in device pixels through the device layer; -1 without a state record.
    AM_TextSize measureText(const char* text) override;
    void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment, std::int32_t flags) override;

    void drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode) override;
    std::uint32_t* getPixels() override;
    void bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label) override;

    // The device-drawn interface: the hybrid composites through its software part.
    bool drawPixelsNative(const std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, const AM_Rect*) override
    {
        return false;
    }
    bool drawContextNative(AM_Context*, const AM_Rect*, std::int32_t) override { return false; }
    void setAccessLabel(const char*) override {}
    void noteSoftwareComposite(std::int32_t) override {}
    void setPixmapDrawInfo(const AM_Context* source, const char* name, std::uint32_t width, std::uint32_t height,
                           std::uint32_t version, const char* label) override;

    // What the tests look at.
    struct Counters
    {
        std::uint64_t softwareFallbacks = 0, pixmapUploads = 0, bindings = 0, softwarePresents = 0;
    };
    const Counters& counters() const { return count; }
    bool drawingToWindow() const { return windowMode; }
    bool nativeDrawingOpen() const { return state && state->drawingOpen; }
    d2d::D2D1_RECT_U boundRectangle() const { return boundRect; }
    d2d::ID2D1HwndRenderTarget* windowTarget() const { return win.target.get(); }
    const std::vector<AM_Rect>& queuedPresents() const { return queued; }

private:
    AM_DXState& dxState() override { return *state; }
    bool beginNativeDrawing() override;
    AM_DXMapping dxMapping() const override;
    void addDirtyRect(const AM_Rect&) override {}
    bool layoutKeysInUtf8() const override { return false; }

    void construct();
    bool endNativeDrawing();
    void closeDrawing();
    bool bindMemoryTarget();
    bool drawGraphicNatively(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees, float opacity);
    bool drawPixmapBitmap(const AM_PixelView& map, const AM_Rect& rect);

    xcb_connection_t* xcb = nullptr;
    AM_XcbConnection* displayConnection = nullptr;
    std::string fontFolderPath;
    float textSize = 9.0f;

    AM_DXWindowTarget win;
    d2d::Ref<d2d::ID2D1DCRenderTarget> dcTarget;
    d2d::D2D1_RECT_U boundRect{};
    const std::uint32_t* boundPixels = nullptr;
    bool widen = false;
    bool windowMode = false;
    bool lastEndWasWindow = false;
    bool windowDrawnThisFrame = false;
    bool frameOpen = false;
    bool endDrawFailedThisFrame = false;
    std::vector<AM_Rect> queued;

    struct PixmapEntry
    {
        d2d::Ref<d2d::ID2D1Bitmap> bitmap;
        const d2d::ID2D1RenderTarget* target = nullptr;
        const std::uint32_t* pixels = nullptr;
        std::int32_t width = 0, height = 0, strideWords = 0;
        std::uint32_t version = 0, generation = 0;
    };
    std::unordered_map<const std::uint32_t*, PixmapEntry> pixmapBitmaps;

    struct GraphicEntry
    {
        d2d::Ref<d2d::ID2D1Bitmap> bitmap;
        const d2d::ID2D1RenderTarget* target = nullptr;
        const std::uint32_t* pixels = nullptr;
        std::int32_t width = 0, height = 0;
        std::uint32_t generation = 0;
    };
    std::unordered_map<const AM_AGG_Graphic*, GraphicEntry> graphicBitmaps;
    Counters count;
};
