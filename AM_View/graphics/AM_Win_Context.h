#pragma once

#include <cstdint>
#include <string>

#include "AM_View/graphics/AM_Context.h"

// The context of an editor window: what the three window renderers (software, hybrid and
// device-drawn) share above the base context, so the view manager and the window code
// drive any of them through one type. It adds the host's window the editor lives in, the
// editor's own child window, the area the context covers in that window and the frame
// cycle: beginFrame, drawing, presentRect per dirty rectangle, endFrame.
//
// Windows are X window ids (0 for none); the renderers keep their connections themselves.
// The defaults do nothing, so an offscreen context of any renderer answers every call.
class AM_Win_Context : public AM_Context
{
public:
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // The area in the window: x and y logical, width and height device pixels.
    virtual void setBounds(const AM_Rect& rect) { bounds = rect; }
    const AM_Rect& getBounds() const { return bounds; }
    // The folder the fallback font file is looked for in.
    virtual void setFontFolder(const std::string&) {}
    virtual void setTextAntialiasing(bool) {}
    // Shows one logical rectangle of the frame in the window. `immediate` comes from the
    // window's own paint: the rectangle must reach the screen now.
    virtual void presentRect(const AM_Rect& rect, bool immediate)
    {
        (void)rect;
        (void)immediate;
    }
    // Gives up what the context holds of its device (targets, caches) and CPU pixels it
    // can make again.
    virtual void releaseResources() {}
    // The editor moved to another host window.
    virtual void setParentWindow(std::uint32_t window) { parentWindow = window; }
    std::uint32_t getParentWindow() const { return parentWindow; }
    // Stored by the window code when the editor's child window exists.
    void setOwnWindowId(std::uint32_t window) { ownWindow = window; }
    std::uint32_t getOwnWindow() const { return ownWindow; }

    // The window's paint and the view manager's redraw both end here.
    void paintRegion(const AM_Rect& rect, bool immediate) { presentRect(rect, immediate); }

protected:
    std::uint32_t parentWindow = 0;
    std::uint32_t ownWindow = 0;
    AM_Rect bounds;
};

// The part of the two device-drawn contexts that other contexts composite through: the
// software context hands its pixels to it (setPixmapDrawInfo, then drawPixelsNative) and
// counts a software composite when they were refused. The state record belongs to the
// context; the software renderer never looks into it.
struct AM_DXState;
class AM_WindowsDXContext
{
public:
    virtual ~AM_WindowsDXContext() = default;
    // Premultiplied 32-bit pixels into a logical rectangle; true when drawn.
    virtual bool drawPixelsNative(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                                  std::int32_t rowBytes, const AM_Rect* rect) = 0;
    virtual bool drawContextNative(AM_Context* source, const AM_Rect* deviceRect, std::int32_t mode) = 0;
    virtual void setAccessLabel(const char* label) = 0;
    virtual void noteSoftwareComposite(std::int32_t mode) = 0;
    virtual void setPixmapDrawInfo(const AM_Context* source, const char* name, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t version, const char* label) = 0;

    AM_DXState* dxStateRecord() const { return state; }
    // The native context draws everything with the device; the hybrid one only shows
    // what the software renderer drew.
    virtual bool drawsNatively() const { return false; }

protected:
    AM_DXState* state = nullptr; // owned by the context
};

// What the panes' offscreen compositions cost on the native device-drawn renderer, kept
// per thread (each editor's GUI thread has its own record) and only while that thread
// collects: the sum and number of the times and the slowest pane with its name.
struct AM_DXPaintStatistics
{
    bool collecting = false;
    double seconds = 0.0;
    std::uint64_t count = 0;
    double slowestSeconds = 0.0;
    std::string slowestName;

    static AM_DXPaintStatistics& thisThread()
    {
        thread_local AM_DXPaintStatistics record;
        return record;
    }
    void add(double taken, const char* name)
    {
        seconds += taken;
        if (++count == 1 || taken > slowestSeconds)
        {
            slowestSeconds = taken;
            slowestName = name ? name : "";
        }
    }
};
