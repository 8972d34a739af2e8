// Offscreen compositing and filters of the editor's drawing context: drawOffscreen in
// megapixels per second one to one and scaled (each resampling filter, shrinking and
// enlarging), blendPixel per mode, gauss with radius 10 on 512 x 512, and the paint of a
// five-layer 300 x 300 stack graphic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "tests/support/ViewGraphics.h"

namespace
{
// Writes premultiplied pixels: each colour channel is drawn from 0 up to that pixel's alpha, so no
// channel exceeds it. With an alpha of 128 the channels lie in 0 to 128. A fixed seed repeats the
// same picture from run to run of one build, which keeps timings comparable.
void fillRandom(AM_Context& c, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uint32_t* p = c.getPixels();
    // Counts whole rows, padding included. The product indexes 32-bit elements, so the stride has
    // to be in pixels and not in bytes.
    const std::size_t n =
        static_cast<std::size_t>(c.getStride()) * static_cast<std::size_t>(c.getPixelHeight());
    for (std::size_t i = 0; i < n; ++i)
    {
        // An alpha of 0 makes the modulus below 1, so the colour channels become 0 as well and the
        // division by zero is avoided.
        const std::uint32_t a = random() % 256u;
        p[i] = (a << 24) | ((random() % (a + 1)) << 16) | ((random() % (a + 1)) << 8) | (random() % (a + 1));
    }
}

void addMegapixels(benchmark::State& state, double pixelsPerIteration)
{
    // kIsRate divides the value by the measured time, so the total over all iterations goes in,
    // not the size of one. At 512 x 512, 1000 iterations are 262.144 megapixels; done in half a
    // second they show as about 524 MP/s.
    state.counters["MP/s"] = benchmark::Counter(
        pixelsPerIteration * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Arguments: blend mode.
void BM_DrawOffscreenOneToOne(benchmark::State& state)
{
    AM_Context source, target;
    source.resize(512, 512);
    target.resize(512, 512);
    fillRandom(source, 1);
    // A second seed gives the target a different picture. It is filled once only, so from the
    // second iteration on the source is blended over the previous result.
    fillRandom(target, 2);
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
    {
        source.drawOffscreen(target, {0, 0, 512, 512}, mode);
        benchmark::DoNotOptimize(target.getPixels());
    }
    addMegapixels(state, 512.0 * 512.0);
}
BENCHMARK(BM_DrawOffscreenOneToOne)->Arg(kBlend_Normal)->Arg(kBlend_Multiply)->Arg(kBlend_Overlay);

// Arguments: resampling filter index, target size (the source is 256 x 256: 128 shrinks
// 2:1, 512 enlarges 1:2).
void BM_DrawOffscreenScaled(benchmark::State& state)
{
    AM_Context source, target;
    source.resize(256, 256);
    const auto size = static_cast<float>(state.range(1));
    target.resize(512, 512);
    // The filter is set on the target, the context that is drawn into, and not on the source.
    target.setResampleFilter(static_cast<std::int32_t>(state.range(0)));
    fillRandom(source, 3);
    for (auto _ : state)
    {
        source.drawOffscreen(target, {0, 0, size, size}, kBlend_Normal);
        benchmark::DoNotOptimize(target.getPixels());
    }
    // Counts the pixels of the destination rectangle, not of the source: 16384 for size 128 and
    // 262144 for size 512.
    addMegapixels(state, static_cast<double>(size) * size);
}
// Runs all 16 pairs. The order of the lists matters: the first is read as range(0), the filter,
// and the second as range(1), the size.
BENCHMARK(BM_DrawOffscreenScaled)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {128, 512}})
    ->ArgNames({"filter", "size"});

// The bilinear path of drawOffscreenScaled, enlarging 256 to 400.
void BM_DrawOffscreenScaledBilinear(benchmark::State& state)
{
    AM_Context source, target;
    source.resize(256, 256);
    target.resize(512, 512);
    fillRandom(source, 4);
    for (auto _ : state)
    {
        source.drawOffscreenScaled(target, {0, 0, 400, 400}, kBlend_Normal);
        benchmark::DoNotOptimize(target.getPixels());
    }
    addMegapixels(state, 400.0 * 400.0);
}
BENCHMARK(BM_DrawOffscreenScaledBilinear);

// Arguments: blend mode. 4096 pixel pairs per iteration.
void BM_BlendPixel(benchmark::State& state)
{
    AM_Context pixels;
    pixels.resize(64, 128);
    fillRandom(pixels, 5);
    const std::uint32_t* p = pixels.getPixels();
    // The 64 x 128 context holds 8192 pixels; the first 4096 become the destination and the rest
    // the source. Both are copies, so blending leaves the context alone.
    std::vector<std::uint32_t> destination(p, p + 4096);
    const std::vector<std::uint32_t> source(p + 4096, p + 8192);
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < 4096; ++i)
            blendPixel(destination[i], source[i], mode);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
    state.SetLabel(blendModeNames[mode].c_str());
}
// DenseRange includes both ends, giving 15 runs. Each value also indexes blendModeNames for the
// label, so the range must stay within that table.
BENCHMARK(BM_BlendPixel)->DenseRange(0, 14);

void BM_Gauss(benchmark::State& state)
{
    AM_Context c;
    c.resize(512, 512);
    for (auto _ : state)
    {
        // The blur replaces the picture it reads, so without a refill later iterations would blur
        // an already smooth one. The refill happens with the clock stopped.
        state.PauseTiming();
        fillRandom(c, 6);
        state.ResumeTiming();
        c.gauss(10.0f);
    }
    addMegapixels(state, 512.0 * 512.0);
}
BENCHMARK(BM_Gauss)->Unit(benchmark::kMillisecond);

// Root folder; inside it a folder at 50 % opacity in multiply holding two images, and
// three images beside it, in five blend modes.
void BM_StackPaint(benchmark::State& state)
{
    AM_ViewMan vm;
    auto* stack = new AM_View_StackGraphic(&vm, vm.nextObjectId());
    vm.addGraphic(stack);
    const std::uint32_t colours[5] = {0xd04020ffu, 0x20a0d0c0u, 0x40d060ffu, 0xe0e040a0u, 0x8040c0ffu};
    const std::int32_t modes[5] = {kBlend_Normal, kBlend_Screen, kBlend_Darken, kBlend_Overlay,
                                   kBlend_Normal};
    auto* root = new AM_View_StackFolder;
    stack->addElement(root);
    auto* inner = new AM_View_StackFolder;
    inner->setOpacity(50.0f);
    inner->setBlendMode(kBlend_Multiply);
    for (int i = 0; i < 5; ++i)
    {
        auto* g = new ViewGraphics::SolidGraphic(&vm, "layer", colours[i]);
        vm.addGraphic(g);
        auto* image = new AM_View_StackImage;
        image->setGraphic(g, nullptr);
        // Each image is 160 square and shifted by 30 and 25 from the one before, so neighbours
        // overlap and the blend modes have covered pixels to work on. The last spans 140 to 300
        // across and 110 to 270 down, still inside the 300 x 300 target.
        image->setBounds({20.0f + i * 30.0f, 10.0f + i * 25.0f, 160, 160});
        image->setBlendMode(modes[i]);
        if (i < 2)
            inner->add(image);
        else
            root->add(image);
    }
    // The group joins after its three sibling images, so the order of root's elements differs from
    // the order of creation.
    root->add(inner);
    stack->setWorkbenchBounds({0, 0, 300, 300});
    AM_Context target;
    target.resize(300, 300);
    for (auto _ : state)
    {
        stack->paint(target, {0, 0, 300, 300}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(target.getPixels());
    }
    // One item is one paint of the whole stack, not one layer.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StackPaint)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
