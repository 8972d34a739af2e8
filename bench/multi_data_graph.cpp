// The multi data graph's update in "glow": ten curves of 1024 points each drawn over the
// faded and smeared trails of the frame before, at the default 128 x 128 and at GUI scale
// 1 and 2. Each frame carries a new serial, so the curves are drawn again every time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/displays/AM_View_MultiDataGraph.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// Builds one block of curve data in memory, offers it as parameter 0 of a small interface, and
// times a graph control connected to it. The constructor writes the curves once; the timed loop
// then only raises the serial and calls updateRender. The graph is connected through the
// interface's info member, so the interface is declared first and destroyed last. The initialiser
// here provides the control classes during static initialisation, before main runs.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
constexpr std::uint32_t kCurves = 10;
constexpr std::uint32_t kPoints = 1024;
constexpr std::size_t kFirstRecord = 72;
constexpr std::size_t kStride = 40;
constexpr std::size_t kFirstPoints = kFirstRecord + kCurves * kStride;
// Header, records and points lie one after another: the points start at 72 + 10 * 40 = 472, and at
// 8 bytes a point the block ends at 472 + 10 * 1024 * 8 = 82392.
constexpr std::size_t kBlockSize = kFirstPoints + kCurves * kPoints * 8;

// One complex parameter: the block of the curves.
class CurvesInterface : public AM_View_Interface
{
public:
    CurvesInterface() : block(kBlockSize, 0)
    {
        info.kind = kParamKind_Complex;
        info.maxValue = static_cast<float>(kBlockSize);
        put<std::uint32_t>(8, kCurves);
        put<std::uint64_t>(16, kFirstRecord);
        put<std::uint64_t>(24, kStride);
        block[60] = 1;
        for (std::uint32_t c = 0; c < kCurves; ++c)
        {
            const std::size_t at = kFirstRecord + c * kStride;
            const std::size_t points = kFirstPoints + c * kPoints * 8;
            // The offset counts from the record itself, not from the block's start: curve 0 stores
            // 472 - 72 = 400, curve 1 stores 8664 - 112 = 8552.
            put<std::uint64_t>(at + 8, points - at);
            put<std::uint32_t>(at + 20, kPoints);
            block[at + 24] = 1;
            put<std::uint32_t>(at + 28, c);
            put<std::uint32_t>(at + 32, 0);
            for (std::uint32_t i = 0; i < kPoints; ++i)
            {
                const float x = static_cast<float>(i) / (kPoints - 1);
                // With x running from 0 to 1, y stays between 0.1 and 0.9; c shifts the phase, so
                // the curves differ.
                const float y = 0.5f + 0.4f * std::sin(x * 12.0f + static_cast<float>(c));
                put<float>(points + i * 8, x);
                put<float>(points + i * 8 + 4, y);
            }
        }
    }
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override { return p == 0 ? &info : nullptr; }
    std::int32_t getNumParams(bool) override { return 1; }
    void* getParameterValueComplex(std::int32_t, bool) override { return block.data(); }
    bool connect(AM_ParameterPort*, std::int32_t, bool) override { return true; }
    void nextSerial() { put<std::int32_t>(64, ++serial); }

    AM_ParamInfo info{};

private:
    // Copying bytes lets an offset be unaligned for T. Callers name T because its size decides how
    // many bytes are written, and offset + sizeof v must stay within kBlockSize.
    template <typename T>
    void put(std::size_t offset, T v)
    {
        std::memcpy(block.data() + offset, &v, sizeof v);
    }
    std::vector<std::uint8_t> block;
    std::int32_t serial = 0;
};

void BM_GlowUpdate(benchmark::State& state)
{
    (void)controlClassesProvided;
    const auto scale = static_cast<float>(state.range(0));
    CurvesInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    vm.setGuiScale(scale);
    AM_View_MultiDataGraph::setGraphMode(2);
    AM_View_MultiDataGraph graph(&vm, AM_Rect{0, 0, 128, 128});
    std::vector<AM_Colour*> colours;
    for (std::uint32_t c = 0; c < kCurves; ++c)
    {
        // Adding c << 24 changes only the top byte, 0x30 up to 0x39, so each curve has its own
        // colour value.
        colours.push_back(new AM_Colour(&vm, "Bench Curve", 0x3060c0ffu + (c << 24)));
        vm.addColour(colours.back());
        graph.setColour(colours.back(), static_cast<std::int32_t>(c));
    }
    auto* blur = new AM_Colour(&vm, "Bench Blur", 0x707070e0u);
    vm.addColour(blur);
    graph.setColour(blur, AM_View_MultiDataGraph::kColourBlur);
    if (!graph.connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, &vi.info))
    {
        state.SkipWithError("the curves' block did not connect");
        return;
    }
    for (auto _ : state)
    {
        vi.nextSerial();
        graph.updateRender();
        benchmark::DoNotOptimize(graph.getEffectsBuffer());
    }
}
BENCHMARK(BM_GlowUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
