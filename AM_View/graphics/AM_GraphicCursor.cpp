/*
 * Gives a mouse cursor its picture by painting a graphic into a temporary context and copying the
 * pixels row by row into the cursor's canvas, whose size and row length the caller sets
 * beforehand. A canvas without area, or with rows shorter than its width, stays as it is.
 */
#include "AM_View/graphics/AM_GraphicCursor.h"

#include <algorithm>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"

float AM_GraphicCursorSource::getWidth() const { return graphic.getWidth(); }

float AM_GraphicCursorSource::getHeight() const { return graphic.getHeight(); }

void AM_GraphicCursorSource::draw(AM_CursorCanvas& canvas, float x, float y, float opacity) const
{
    if (canvas.width <= 0 || canvas.height <= 0 || canvas.rowLength < canvas.width) return;
    AM_Context offscreen;
    offscreen.resize(canvas.width, canvas.height);
    offscreen.clear();
    const AM_Rect whole{x, y, static_cast<float>(canvas.width), static_cast<float>(canvas.height)};
    graphic.paint(offscreen, whole, 0.0f, 0.0f, opacity, nullptr, nullptr);
    const std::uint32_t* pixels = offscreen.getPixels();
    const std::int32_t stride = offscreen.getStride();
    if (!pixels || stride < canvas.width) return;
    const auto rowLength = static_cast<std::size_t>(canvas.rowLength);
    // Grows the buffer but never shrinks it; pixels past the width in a longer row keep their
    // values.
    canvas.pixels.resize(std::max(canvas.pixels.size(), rowLength * static_cast<std::size_t>(canvas.height)));
    for (std::int32_t row = 0; row < canvas.height; ++row)
        std::copy_n(pixels + static_cast<std::ptrdiff_t>(row) * stride, canvas.width,
                    canvas.pixels.begin() + static_cast<std::ptrdiff_t>(row) * canvas.rowLength);
}
