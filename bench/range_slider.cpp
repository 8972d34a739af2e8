// A range-slider drag: a press on the upper handle and moves up and down the track, each
// moving the handle, telling the client and sending zoom and scroll.
#include <benchmark/benchmark.h>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_RangeSlider.h"

namespace
{
const bool rangeClassesProvided = (AM_View_Controls::provideControlClasses(), true);

struct RangeBenchClient : iRangeSliderClient
{
    float getRangeMaximum() override { return 1000.0f; }
    float getMinimumSpan() override { return 1.0f; }
    void setRange(float lo, float hi) override { shown += hi - lo; }
    float shown = 0.0f;
};

void rangeSliderDrag(benchmark::State& state)
{
    AM_ViewMan vm;
    auto* slider = new AM_View_RangeSlider(&vm, AM_Rect{0.0f, 0.0f, 24.0f, 512.0f});
    slider->setEditMode(false);
    vm.addControl(slider, 0);
    RangeBenchClient client;
    slider->disconnectClient(&client, true);
    slider->setMinMax(200.0f, 600.0f, nullptr);
    const AM_Rect up = slider->upperHandleRect();
    const vec2 press{12.0f, up.y + up.height / 2};
    slider->mouseDown(press, 0);
    int i = 0;
    for (auto _ : state)
    {
        slider->mouseDrag(vec2{12.0f, press.y + static_cast<float>(i % 200 - 100)});
        ++i;
    }
    slider->mouseUp(press);
    benchmark::DoNotOptimize(client.shown);
    slider->disconnectClient(&client, false);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(rangeSliderDrag)->Unit(benchmark::kNanosecond);
