// The effect display's pictures: one full rendering of each of the five pictures at the
// control's default 167 x 167, at scales 1 and 2, into a software context (the noise
// texture scrolling, Bayer4 dithering as the control starts with).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"

namespace
{
// The comma expression calls provideControlClasses() during static initialisation, before main,
// and keeps true whatever the call does.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// A noise strip of grey stripes, as wide as the product's.
class StripeNoise : public AM_Graphic
{
public:
    explicit StripeNoise(AM_ViewMan* vm) : AM_Graphic(vm, vm->nextObjectId())
    {
        setWidth(256);
        setHeight(32);
    }
    // Stripes are placed relative to rect.x, so the pattern moves with the rectangle; the float
    // and colour arguments are ignored.
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        for (int x = 0; x < static_cast<int>(rect.width); x += 4)
        {
            // Stripe x = 4 gives 148 / 255, about 0.58, and x = 8 gives 296 % 256 = 40, about
            // 0.16. The sequence repeats after 256 pixels, the strip's width, so copies join
            // without a seam.
            const float grey = static_cast<float>((x * 37) % 256) / 255.0f;
            context.setColourRGBAf(grey, grey, grey, 1.0f);
            context.fillRect(AM_Rect{rect.x + static_cast<float>(x), rect.y, 4.0f, rect.height});
        }
    }
};

// The first benchmark argument indexes this table, so its length has to match the 0 to 4 range
// registered below.
const char* const kModes[] = {"Reverb", "Delay", "Chorus", "Chorus2", "TesselDelay"};

void BM_EffectPicture(benchmark::State& state)
{
    (void)controlClassesProvided;
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const auto scale = static_cast<std::int32_t>(state.range(1));
    AM_ViewMan vm(nullptr, nullptr);
    // The colour and the noise graphic are registered with vm and not deleted here.
    auto* value = new AM_Colour(&vm, "Bench Value", 0x40c0ffffu);
    vm.addColour(value);
    auto* noise = new StripeNoise(&vm);
    vm.addGraphic(noise);
    const AM_Rect bounds{0, 0, 167, 167};
    // Declared after vm, so it is destroyed while the view manager it points to still exists.
    AM_View_EffectDisplay display(&vm, bounds);
    display.setColour(value, AM_View_EffectDisplay::kColourValue);
    display.setGraphic(noise, AM_View_EffectDisplay::kGraphicNoise);
    display.setProperty("mode", 0, kModes[mode]);
    // Listed by parameter index, 0 to 8; the loop passes each value by address.
    const float inputs[9] = {40.0f, 60.0f, 0.7f, 0.8f, 6.0f, 9.0f, 0.0f, 0.4f, 0.3f};
    for (std::int32_t p = 0; p < 9; ++p) display.setParameterValue(p, &inputs[p]);
    AM_Context context;
    // The pixel buffer grows with the scale, 334 x 334 at scale 2, while the control's bounds stay
    // 167 x 167.
    context.resize(167 * scale, 167 * scale);
    context.setScale(static_cast<float>(scale), 167 * scale, 167 * scale);
    auto now = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Time is simulated: each pass moves exactly one animation step on, however long the
        // drawing took.
        now += AM_View_EffectDisplay::kAnimationStep;
        display.animate(now);
        display.draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetLabel(kModes[mode]);
}
BENCHMARK(BM_EffectPicture)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
