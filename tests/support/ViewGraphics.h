#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"

// Small graphics for drawing tests and benchmarks of the graphics model.
namespace ViewGraphics
{

// Fills its rectangle with one colour (0xRRGGBBAA) at the paint's alpha.
class SolidGraphic : public AM_Graphic
{
public:
    SolidGraphic(AM_ViewMan* vm, const char* graphicName, std::uint32_t rgba)
        : AM_Graphic(vm, vm->nextObjectId()), rgba(rgba)
    {
        setName(graphicName);
        setWidth(40);
        setHeight(20);
    }
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBAf(((rgba >> 24) & 0xFFu) / 255.0f, ((rgba >> 16) & 0xFFu) / 255.0f,
                               ((rgba >> 8) & 0xFFu) / 255.0f, (rgba & 0xFFu) / 255.0f * alpha);
        context.fillRect(rect);
    }

private:
    std::uint32_t rgba;
};

// Draws nothing and remembers the frame position of its last paint (NaN before any).
class PositionGraphic : public AM_Graphic
{
public:
    PositionGraphic(AM_ViewMan* vm, const char* graphicName) : AM_Graphic(vm, vm->nextObjectId())
    {
        setName(graphicName);
        setWidth(10);
        setHeight(10);
    }
    void paint(AM_Context&, const AM_Rect&, float position, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        lastPosition = position;
    }
    float lastPosition = std::numeric_limits<float>::quiet_NaN();
};

// What a graphic writes on a skin message (40 its own lines, 41 its elements).
inline std::string skinLines(AM_Graphic& g, std::uint32_t message)
{
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    g.receiveMessage(nullptr, message, 0, f);
    std::rewind(f);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f))
        text += buffer;
    std::fclose(f);
    return text;
}

} // namespace ViewGraphics
