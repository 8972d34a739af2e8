// The generic EQ view's band work per draw: six band curves built from prepared frames and
// summed, and six fallback shapes, at the design width and at four times it; and the whole
// view's draw of six bands (fills, outlines, sum, meter, stereo curves and handles) from SVG
// frames and from the fallback shapes at 221 x 117 and 884 x 468.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/eq/AM_View_GenericEQ_View.h"
#include "TableBenchInterface.h"

#include "AM_View/Controls/eq/AM_GenericEQ_BandCurve.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Shapes.h"

namespace
{
// Seven points symmetric about x = 0.5 make a bell that is 0 at both ends and 1 in the middle. The
// shoulder sets the height at 0.35 and 0.65, and half of it the height at 0.2 and 0.8, so frames
// differ in width while their peak stays at 1.
UnoSpline::Array frame(float shoulder)
{
    UnoSpline::Array a;
    const float xy[][2] = {{0, 0},    {0.2f, shoulder * 0.5f}, {0.35f, shoulder},
                           {0.5f, 1}, {0.65f, shoulder},       {0.8f, shoulder * 0.5f},
                           {1, 0}};
    for (const auto& p : xy)
    {
        UnoSpline::Point pt;
        pt.x = p[0];
        pt.y = p[1];
        a.insertPoint(pt, -1);
    }
    return a;
}

// One kind per band, indexed by band number and shared by the frame and fallback benchmarks, so
// both work on the same mix of two shelves around four peaks.
const std::int32_t kKinds[6] = {LowShelf, Peak, Peak, Peak, Peak, HighShelf};

// Preparing the frames, the geometry and the sum layout happens ahead of the loop, so the timing
// covers only resetting the sum, building the six curves and adding them up.
void SixBandsFromFrames(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    std::vector<UnoSpline::Array> raw;
    // Eleven shoulders from 0.1 in steps of 0.08, so the last frame has 0.9 and stays below the
    // peak of 1.
    for (int i = 0; i < 11; ++i)
        raw.push_back(frame(0.1f + 0.08f * static_cast<float>(i)));
    const auto peaking = GenericEQBandCurve::prepareFrames(GenericEQBandCurve::Family::Peaking, raw);
    // Both families are prepared from the same bells, so the shelving bands here are built from
    // bell frames too.
    const auto shelving = GenericEQBandCurve::prepareFrames(GenericEQBandCurve::Family::Shelving, raw);
    const auto g = GenericEQBandCurve::Geometry::fromBounds(0, 0, 221 * scale, 117 * scale, scale, scale);
    const auto layout = GenericEQBandCurve::SumLayout::of(0, 0, 221 * scale, 117 * scale, scale, 0);
    // The buffer holds exactly layout.count points, the same count that addToSum receives below.
    std::vector<GenericEQBandCurve::SumPoint> sum(static_cast<std::size_t>(layout.count));
    UnoSpline::Array band;
    auto scratch = std::make_unique<UnoSpline::UNO_MorphLogic::morphData>();
    for (auto _ : state)
    {
        // Without this reset the bands of earlier iterations would stay in the sum and it would
        // keep growing.
        GenericEQBandCurve::resetSum(sum.data(), layout);
        for (int b = 0; b < 6; ++b)
        {
            GenericEQBandCurve::KindRow row{};
            GenericEQBandCurve::kindRow(kKinds[b], row);
            const auto& list = row.family == GenericEQBandCurve::Family::Peaking ? peaking : shelving;
            // The first value runs from 15 to 90 over the bands, the second from 6 down to -4,
            // passing 0 at b = 3, and the third stays at 55.
            GenericEQBandCurve::buildBandCurve(
                list, row, {15.0f * static_cast<float>(b + 1), 6.0f - 2.0f * b, 55}, g, band, scratch.get());
            // The one band array is reused, so each curve has to be added before the next band is
            // built into it.
            GenericEQBandCurve::addToSum(band, sum.data(), layout.count, g);
        }
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(SixBandsFromFrames)->ArgName("scale")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void SixFallbackShapes(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    const std::int32_t n = static_cast<std::int32_t>(301.0f * scale);
    // Two more elements than the n points: the shapes start at the second element, which leaves
    // one spare on each side.
    std::vector<GenericEQShapes::Point> points(static_cast<std::size_t>(n) + 2);
    for (auto _ : state)
    {
        for (auto& p : points)
            p.y = 0;
        // The position and the point count grow together with the scale: band 0 sits at 15 of 301
        // points at scale 1 and at 60 of 1204 at scale 4. The gains step from 12 down to -8.
        for (int b = 0; b < 6; ++b)
            GenericEQShapes::applyShape(points.data() + 1, n, 15.0f * static_cast<float>(b + 1) * scale,
                                        12.0f - 4.0f * b, 55, kKinds[b], scale, scale);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(SixFallbackShapes)->ArgName("scale")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The comma expression makes the call during static initialisation and then yields true.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// The path goes into the attribute unescaped, so it must hold no quotes or markup. In this 100 x
// 100 box y grows downwards: 100 is the bottom edge and 0 the top.
std::string svgFrame(const std::string& path)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<path d=\"" +
           path + "\" fill=\"none\" stroke=\"#000\"/></svg>";
}

// A bell of half width w at the middle (the peaking and bandpass frames) and a step of
// width w (the shelving ones), as the tests' fixture frames.
std::string bellPath(float w)
{
    // For w = 30 the control points lie at x = 20 and 35 on the left and 65 and 80 on the right. A
    // w up to 50 keeps them inside the box.
    char d[160];
    std::snprintf(d, sizeof d, "M0,100 C%g,100 %g,0 50,0 C%g,0 %g,100 100,100", 50 - w, 50 - w / 2,
                  50 + w / 2, 50 + w);
    return d;
}
std::string stepPath(float w)
{
    // Two mirrored halves meet at 50,50 with the same slope, which gets steeper as w shrinks. For
    // w = 40 the outer control points lie at x = 10 and 90.
    char d[160];
    std::snprintf(d, sizeof d, "M0,100 C%g,100 %g,100 50,50 C%g,0 %g,0 100,0", 50 - w, 50 - w / 3, 50 + w / 3,
                  50 + w);
    return d;
}

// The member order matters: vm takes the address of vi and eq that of vm, and members are
// destroyed in reverse, so the view goes before its manager and the manager before the interface.
struct ViewBench
{
    TableBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::unique_ptr<AM_View_GenericEQ_View> eq;
    AM_Context context;

    ViewBench(float scale, bool frames)
    {
        (void)controlClassesProvided;
        eq = std::make_unique<AM_View_GenericEQ_View>(&vm, AM_Rect{0, 0, 221 * scale, 117 * scale});
        eq->setEditMode(false);
        const std::uint32_t colours[][2] = {{AM_View_GenericEQ_View::kColBackground, 0x141a22ffu},
                                            {AM_View_GenericEQ_View::kColValue, 0xf0f0f0ffu},
                                            {AM_View_GenericEQ_View::kColMeter, 0x40e080ffu},
                                            {AM_View_GenericEQ_View::kColHandleOutline, 0xffffffffu},
                                            {AM_View_GenericEQ_View::kColNeutralLine, 0x808080ffu}};
        for (const auto& [slot, rgba] : colours)
            colour(static_cast<std::int32_t>(slot), rgba);
        for (std::int32_t b = 0; b < 6; ++b)
        {
            colour(AM_View_GenericEQ_View::kColHandle1 + b, 0xe0a040ffu);
            colour(AM_View_GenericEQ_View::kColFill1 + b, 0xe0a04050u);
            colour(AM_View_GenericEQ_View::kColOutline1 + b, 0xe0a040ffu);
            const auto i = static_cast<std::size_t>(b);
            // The meter fields get the same values as the bands. Frequencies run from 10 to 90,
            // gains alternate between 6 and -4, and Q runs from 20 to 80.
            eq->frequency[i] = eq->meterFrequency[i] = 10.0f + 16.0f * static_cast<float>(b);
            eq->gain[i] = eq->meterGain[i] = b % 2 ? -4.0f : 6.0f;
            eq->Q[i] = eq->meterQ[i] = 20.0f + 12.0f * static_cast<float>(b);
            eq->stereoShift[i] = 4.0f;
        }
        eq->bandDrawStereo = true;
        if (frames)
        {
            const auto family = [&](std::int32_t slot, const std::vector<std::string>& paths)
            {
                auto* multi = new AM_MultiFrameGraphic(&vm, vm.nextObjectId());
                multi->setName(("Bench EQ " + std::to_string(slot)).c_str());
                // Frames are added from the last to the first but named by their index, so five
                // paths go in as f04 down to f00. Decrementing inside the test lets the unsigned
                // index stop after 0.
                for (std::size_t j = paths.size(); j-- > 0;)
                {
                    auto* svg = new AM_View_SVG(svgFrame(paths[j]));
                    char name[16];
                    std::snprintf(name, sizeof name, "f%02d", static_cast<int>(j));
                    svg->setName(name);
                    multi->add(svg);
                }
                vm.addGraphic(multi);
                eq->setGraphic(multi, slot);
            };
            family(1, {bellPath(46), bellPath(38), bellPath(30), bellPath(22), bellPath(14)});
            family(2, {stepPath(40), stepPath(25), stepPath(10)});
            family(3, {bellPath(40), bellPath(25), bellPath(12)});
            // Slot 4 below gets two rising curves that end at y = 20: the first stays flat from x
            // = 60, the second overshoots to the top there and falls back.
            family(4, {"M0,100 C35,100 45,20 60,20 C70,20 80,20 100,20",
                       "M0,100 C35,100 45,0 60,0 C70,0 80,20 100,20"});
        }
        const auto w = static_cast<std::int32_t>(221 * scale), h = static_cast<std::int32_t>(117 * scale);
        context.resize(w, h);
        context.clear();
        // This first draw runs during construction, so it stays outside the timed loop.
        eq->draw(context);
        // No engine here: the six-band layout is ready once drawn, so the handles show.
        eq->layout.markReady();
    }
    // Needs eq to exist already. The slot number in the name keeps the colours of different slots
    // apart.
    void colour(std::int32_t slot, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, ("Bench EQ colour " + std::to_string(slot)).c_str(), rgba);
        vm.addColour(c);
        eq->setColour(c, slot);
    }
};

void ViewDraw(benchmark::State& state)
{
    ViewBench bench(static_cast<float>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
    {
        // The context is not cleared between iterations, so each draw paints over the one before.
        bench.eq->draw(bench.context);
        benchmark::DoNotOptimize(bench.context.getPixels());
    }
}
BENCHMARK(ViewDraw)
    ->ArgNames({"scale", "frames"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kMicrosecond);
} // namespace
