#pragma once

// The fixture skin of the renderer benchmarks: 12 x 8 cells of 100 x 100 (1200 x 800),
// each a gradient panel, a frame, a knob ring and value arc, a pointer and a label.

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"

namespace bench_skin
{
constexpr int kWidth = 1200, kHeight = 800;
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

struct Skin
{
    Skin()
    {
        panel.setRGBA32(0x2A2D34FFu);
        auto* end = new AM_Colour();
        end->setRGBA32(0x15161AFFu);
        end->setLocation(1.0f);
        panel.add(end);
        for (int i = 0; i < 96; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof text, "Param %d", i);
            labels.emplace_back(text);
        }
    }
    AM_Colour panel;
    std::vector<std::string> labels;
};

// One cell (column, row) of the skin.
inline void drawCell(AM_Context& c, Skin& skin, int col, int row)
{
    const float x = float(col) * 100.0f, y = float(row) * 100.0f;
    c.setColour(&skin.panel);
    c.fillRect({x + 2, y + 2, 96, 96});
    c.setColourRGBA32(0x44485080u);
    std::vector<vec2> frame = {{x + 4, y + 4}, {x + 96, y + 4}, {x + 96, y + 96}, {x + 4, y + 96}, {x + 4, y + 4}};
    c.strokePath(frame, 1.0f, true);
    c.setColourRGBA32(0x30343CFFu);
    c.drawArc({x + 50, y + 45}, 22, 30, -135, 135, true);
    c.setColourRGBA32(0x4FA3FFFFu);
    c.drawArc({x + 50, y + 45}, 22, 30, -135, float(-135 + (row * 12 + col) * 2.8), true);
    c.setColourRGBA32(0xE0E0E0FFu);
    c.drawLine({x + 50, y + 45}, {x + 50, y + 22}, 2.0f);
    c.drawText(skin.labels[std::size_t(row * 12 + col)].c_str(), {x + 4, y + 78, 92, 16}, 1, 1);
}

// The 96 labels alone, in white, left-aligned in their cells.
inline void drawLabels(AM_Context& c, Skin& skin)
{
    for (int i = 0; i < 96; ++i)
        c.drawText(skin.labels[std::size_t(i)].c_str(), {float(i % 12) * 100.0f, float(i / 12) * 100.0f, 92, 16},
                   0, 1);
}

// The whole skin.
inline void drawSkin(AM_Context& c, Skin& skin)
{
    c.setFontSize(11.0f);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col)
            drawCell(c, skin, col, row);
}

} // namespace bench_skin
