// A full 1200 x 800 editor redraw through the native device-drawn context and through
// the software context, side by side: a grid of panels with gradient backgrounds,
// framed knobs (arcs), value lines and labels. And text alone with warm caches, where a
// redraw must create no layouts or formats. And a pixel-art SVG (a display of 64 x 32
// unnamed square dots of one colour) painted natively, which fills its rectangle runs
// in one piece.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/graphics/AM_View_SVG.h"

#include <string>

#include "FixtureSkin.h"

namespace
{
using namespace bench_skin;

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
    auto labels = [&] { drawLabels(c, skin); };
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
    auto labels = [&] { drawLabels(c, skin); };
    labels();
    for (auto _ : state)
        labels();
    state.SetItemsProcessed(state.iterations() * 96);
}
BENCHMARK(BM_TextWarmCachesSoftware)->Unit(benchmark::kMicrosecond);

void BM_PixelArtSvgNative(benchmark::State& state)
{
    std::string body;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            body += "<rect x=\"" + std::to_string(x * 4) + "\" y=\"" + std::to_string(y * 4) +
                    "\" width=\"3\" height=\"3\" fill=\"#40c0ff\"/>";
    AM_View_SVG display("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"128\">" + body +
                        "</svg>");
    AM_DX2D_Context c(512, 256, true);
    for (auto _ : state)
    {
        c.beginFrame();
        display.paint(c, {0, 0, 512, 256}, 0, 0, 1, nullptr, nullptr);
        c.endFrame();
        benchmark::DoNotOptimize(c.getPixels());
    }
    state.counters["layers"] = double(display.getLayers().size());
}
BENCHMARK(BM_PixelArtSvgNative)->Unit(benchmark::kMillisecond);
} // namespace
