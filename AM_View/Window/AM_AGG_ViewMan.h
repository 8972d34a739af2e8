#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/viewman/AM_Win_ViewMan.h"

class AM_XcbConnection;

// The view manager of an editor drawn by the software renderer alone: its window
// context, offscreen contexts and menu icons are software contexts.
class AM_AGG_ViewMan : public AM_Win_ViewMan
{
public:
    // `display` is the editor's X connection (null for an editor without a window).
    AM_AGG_ViewMan(AM_View_Interface* viewInterface, void* owner, AM_XcbConnection* display,
                   std::uint32_t parentWindow);
    ~AM_AGG_ViewMan() override;

    // Only the rectangle's size counts, truncated to whole pixels.
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override;
    std::unique_ptr<AM_MenuIconBitmap> createMenuIconBitmap(AM_Graphic* graphic, std::int32_t size) override;
    // The software context shows its pixel map in the window through the editor's connection.
    void attachWindow(std::uint32_t window) override;

private:
    AM_XcbConnection* editorDisplay = nullptr;
};
