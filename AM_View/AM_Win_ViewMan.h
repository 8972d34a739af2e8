#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_Win_Context.h"

class AM_Graphic;

// A menu item's icon: size x size premultiplied BGRA words, top row first.
struct AM_MenuIconBitmap
{
    std::int32_t size = 0;
    std::vector<std::uint32_t> pixels;
};

// The view manager of an editor window: an AM_ViewMan that owns the window's drawing
// context (one of the three renderers) and knows the host window the editor lives in and
// the display's DPI factor (the base's). The renderers' view managers derive from it and make the
// contexts of their own kind: the window's, offscreen ones and menu icons.
//
// GUI thread only.
class AM_Win_ViewMan : public AM_ViewMan
{
public:
    AM_Win_ViewMan(AM_View_Interface* viewInterface, void* owner, std::uint32_t parentWindow);
    ~AM_Win_ViewMan() override;

    AM_Context* getContext() override { return context.get(); }
    AM_Win_Context* getWinContext() const { return context.get(); }
    // Takes ownership; a context held before is deleted.
    void setContext(std::unique_ptr<AM_Win_Context> newContext);

    std::uint32_t getParentWindow() const { return parentWindow; }
    // The editor moved to another host window: the context follows and the size counts
    // as changed.
    void setParentWindow(std::uint32_t window);
    std::int64_t getSizeChangeCount() const { return sizeChangeCount; }

    // An offscreen context of the renderer's kind for a logical rectangle (only its size
    // counts, truncated to whole pixels), owned by the caller.
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override = 0;
    // The graphic drawn into a size x size icon; null for no graphic or a size below 1.
    virtual std::unique_ptr<AM_MenuIconBitmap> createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size) = 0;

protected:
    // Draws the graphic into an icon context of the renderer (made size x size, scale 1)
    // and reads its pixels; null when the context has none.
    static std::unique_ptr<AM_MenuIconBitmap> drawMenuIcon(AM_Win_Context& iconContext, AM_Graphic& graphic,
                                                           std::int32_t size);

private:
    std::unique_ptr<AM_Win_Context> context;
    std::uint32_t parentWindow = 0;
    std::int64_t sizeChangeCount = 0;
};
