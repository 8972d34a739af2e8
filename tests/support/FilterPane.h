#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/effects/AM_ViewFilters.h"

// A small pane that paints through an offscreen context: a band, a disc, a translucent
// square and a line on a transparent ground, the pixels the filters work on.
struct TestFilterPane
{
    AM_Context context;
    AM_ViewFilterPane pane;

    explicit TestFilterPane(std::int32_t w = 48, std::int32_t h = 32)
    {
        context.resize(w, h);
        context.setColourRGBA32(0x2050c0ffu);
        context.fillRect({0, 0, static_cast<float>(w), 12});
        context.setColourRGBA32(0xf0a030ffu);
        context.fillCircle({16, 18}, 10);
        context.setColourRGBA32(0x40e06090u);
        context.fillRect({24, 8, 20, 20});
        context.setColourRGBA32(0xffffffffu);
        context.drawLine({2, 30}, {46, 2}, 1.5f);
        pane.offscreen = &context;
        pane.bounds = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        pane.paintsOffscreen = true;
    }

    // Every pixel word, row by row.
    std::vector<std::uint32_t> pixels()
    {
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < context.getPixelHeight(); ++y)
            for (std::int32_t x = 0; x < context.getPixelWidth(); ++x)
                out.push_back(context.getPixel(x, y));
        return out;
    }
    // Runs the filter as the pane's paint would, over the whole pane.
    bool paint(AM_View_Filter& filter) { return filter.paintFilter(&pane, pane.bounds, true, 0); }
};
