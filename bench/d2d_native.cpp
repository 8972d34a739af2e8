// A full 1200 x 800 editor redraw through the native device-drawn context and through
// the software context, side by side: a grid of panels with gradient backgrounds,
// framed knobs (arcs), value lines and labels. And text alone with warm caches, where a
// redraw must create no layouts or formats.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "AM_View/AM_Context.h"
#include "AM_View/AM_DX2D_ViewGraphic/AM_DX2D_Context.h"
#include "platform/agg/AM_AGG_Context.h"

namespace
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

// 12 x 8 cells of 100 x 100: panel, frame, knob ring and value arc, pointer, label.
void drawSkin(AM_Context& c, Skin& skin)
{
    c.setFontSize(11.0f);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col)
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
}

void BM_FullRedrawNative(benchmark::State& state)
{
    Skin skin;
    AM_DX2D_Context c(kWidth, kHeight, true);
    for (auto _ : state)
    {
        c.beginFrame();
        drawSkin(c, skin);
        c.endFrame();
        benchmark::DoNotOptimize(c.getPixels());
    }
    state.counters["fallbacks"] = double(c.totals().aggFallbacks);
}
BENCHMARK(BM_FullRedrawNative)->Unit(benchmark::kMillisecond);

// The software renderer's context draws the same scene, labels included.
void BM_FullRedrawSoftware(benchmark::State& state)
{
    Skin skin;
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    AM_AGG_Context c(kWidth, kHeight);
    for (auto _ : state)
    {
        c.clearOperationMark();
        c.beginFrame();
        drawSkin(c, skin);
        c.endFrame();
        benchmark::DoNotOptimize(c.getPixels());
    }
}
BENCHMARK(BM_FullRedrawSoftware)->Unit(benchmark::kMillisecond);

void BM_TextWarmCaches(benchmark::State& state)
{
    Skin skin;
    AM_DX2D_Context c(kWidth, kHeight, true);
    c.setFontSize(11.0f);
    c.setColourRGBA32(0xFFFFFFFFu);
    auto labels = [&]
    {
        for (int i = 0; i < 96; ++i)
            c.drawText(skin.labels[std::size_t(i)].c_str(),
                       {float(i % 12) * 100.0f, float(i / 12) * 100.0f, 92, 16}, 0, 1);
    };
    c.beginFrame();
    labels(); // warms the format and layout caches
    c.endFrame();
    for (auto _ : state)
    {
        c.beginFrame();
        labels();
        c.endFrame();
    }
    state.SetItemsProcessed(state.iterations() * 96);
    state.counters["layouts"] = double(c.dxStateRecord()->textLayouts.size());
}
BENCHMARK(BM_TextWarmCaches)->Unit(benchmark::kMicrosecond);

// The same labels through the software renderer, its glyph cache warm.
void BM_TextWarmCachesSoftware(benchmark::State& state)
{
    Skin skin;
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    AM_AGG_Context c(kWidth, kHeight);
    c.setFontSize(11.0f);
    c.setColourRGBA32(0xFFFFFFFFu);
    auto labels = [&]
    {
        for (int i = 0; i < 96; ++i)
            c.drawText(skin.labels[std::size_t(i)].c_str(),
                       {float(i % 12) * 100.0f, float(i / 12) * 100.0f, 92, 16}, 0, 1);
    };
    labels();
    for (auto _ : state)
        labels();
    state.SetItemsProcessed(state.iterations() * 96);
}
BENCHMARK(BM_TextWarmCachesSoftware)->Unit(benchmark::kMicrosecond);
} // namespace
