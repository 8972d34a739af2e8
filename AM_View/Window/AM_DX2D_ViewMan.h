#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/viewman/AM_Win_ViewMan.h"

class AM_XcbConnection;

// The view manager of an editor drawn through the 2-D device layer: the native renderer
// (kind 1) or the hybrid one (every other kind). It differs from the software editor's
// only in the contexts it makes: the window's ("DX2D_MAIN_Context" or
// "DXHYBRID_MAIN_Context"), offscreen ones and menu icons.
class AM_DX2D_ViewMan : public AM_Win_ViewMan
{
public:
    static constexpr std::int32_t kNative = 1;

    // `display` is the editor's X connection (null for an editor without a window).
    AM_DX2D_ViewMan(AM_View_Interface* viewInterface, void* owner, AM_XcbConnection* display,
                    std::uint32_t parentWindow, std::int32_t rendererKind);
    ~AM_DX2D_ViewMan() override;

    bool isNative() const { return kind == kNative; }
    std::int32_t getRendererKind() const { return kind; }

    // Only the rectangle's size counts, truncated to whole pixels.
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override;
    std::unique_ptr<AM_MenuIconBitmap> createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size) override;
    // Frames drawn before the window existed went to the context's own buffer, which the
    // window's paint does not show: a window gets a whole frame of its own.
    void attachWindow(std::uint32_t window) override;

private:
    std::int32_t kind;
};
