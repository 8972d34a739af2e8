#pragma once

#include "platform/AM_Cursor.h"

class AM_Graphic;

// A skin graphic as the picture of a mouse cursor. The cursor draws it once when made
// and again when the GUI scale changes, so the graphic must live as long as the cursor:
// the view manager's runtime keeps these, and the graphics go only with the editor.
class AM_GraphicCursorSource final : public AM_CursorGraphic
{
public:
    explicit AM_GraphicCursorSource(AM_Graphic& graphic) : graphic(graphic) {}
    float getWidth() const override;
    float getHeight() const override;
    // Paints the graphic offscreen over the canvas's whole size and copies the pixels in
    // (the same 32-bit layout, alpha on top).
    void draw(AM_CursorCanvas& canvas, float x, float y, float opacity) const override;
    const AM_Graphic& getGraphic() const { return graphic; }

private:
    AM_Graphic& graphic;
};
