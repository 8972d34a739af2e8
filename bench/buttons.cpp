// 200 buttons with fills, borders and texts drawn into a software context at scale 1 and
// 2, as a full redraw of an editor draws them; and the hit test that finds the button
// under the pointer among them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
const char* const kButtonsVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";
constexpr int kButtons = 200;

// A root of 800 x 500 holding 20 rows of 10 buttons of 70 x 20, every other one on.
struct ButtonSheet
{
    AM_ViewMan vm;
    AM_ViewControl* root = nullptr;

    bool build()
    {
        AM_AGG_Context::setSharedFontFolder(kButtonsVeraFolder);
        vm.setFontsFolderPath(kButtonsVeraFolder);
        vm.registerControlTypesAndColours();
        root = new AM_ViewControl(&vm, {0, 0, 800, 500});
        root->setFlags(0);
        vm.addControl(root, 0);
        AM_Colour* back = vm.findColour("black");
        AM_Colour* lit = vm.findColour("red");
        AM_Colour* text = vm.findColour("white");
        for (int i = 0; i < kButtons; ++i)
        {
            const AM_Rect bounds{10.0f + static_cast<float>(i % 10) * 78.0f,
                                 10.0f + static_cast<float>(i / 10) * 24.0f, 70.0f, 20.0f};
            auto* button = dynamic_cast<AM_View_Button*>(vm.createControl("Button On-Off", &bounds));
            if (!button) return false;
            button->setFlags(0);
            button->configure(0, "Button", false);
            button->setColour(back, 0);
            button->setColour(text, 1);
            button->setColour(text, 2);
            button->setColour(lit, 3);
            if (i % 2)
            {
                const float on = 1.0f;
                button->setParameterValue(0, &on);
            }
            root->addChildControl(button, 0xFFFFFFFFu, false);
        }
        root->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        return true;
    }
};

void drawButtons(benchmark::State& state)
{
    if (!std::filesystem::exists(std::string(kButtonsVeraFolder) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    ButtonSheet sheet;
    if (!sheet.build())
    {
        state.SkipWithError("no button type");
        return;
    }
    const auto scale = static_cast<std::int32_t>(state.range(0));
    AM_AGG_Context context(800 * scale, 500 * scale);
    context.setScale(static_cast<float>(scale), 800 * scale, 500 * scale);
    context.beginDraw();
    for (auto _ : state)
        for (AM_ViewControl* c = sheet.root->firstChildControl(); c; c = c->nextControl())
            c->draw(context);
    state.SetItemsProcessed(state.iterations() * kButtons);
}

void hitTestButtons(benchmark::State& state)
{
    ButtonSheet sheet;
    if (!sheet.build())
    {
        state.SkipWithError("no button type");
        return;
    }
    std::int64_t found = 0;
    int i = 0;
    for (auto _ : state)
    {
        // Points over every button in turn, and the gaps between them.
        const vec2 p{12.0f + static_cast<float>(i % 10) * 78.0f + static_cast<float>(i % 3) * 30.0f,
                     12.0f + static_cast<float>(i / 10 % 20) * 24.0f};
        found += sheet.root->getControlInPoint(p, false, nullptr) != sheet.root;
        ++i;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(drawButtons)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(hitTestButtons)->Unit(benchmark::kNanosecond);
