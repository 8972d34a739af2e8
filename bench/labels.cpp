// Drawing 1,000 labels in Vera into a software context: plain texts, texts cut on the
// left to fit their box, and texts word-wrapped into it. Each pass draws every label once
// from its cached display text, as a full redraw of an editor does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

enum Kind
{
    kPlain,
    kTruncated,
    kWrapped,
};

void drawLabels(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    if (!std::filesystem::exists(std::string(kVeraFolder) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    AM_ViewMan vm;
    vm.setFontsFolderPath(kVeraFolder);
    vm.registerControlTypesAndColours();
    std::vector<std::unique_ptr<AM_ViewControl>> labels;
    for (int i = 0; i < 1000; ++i)
    {
        const AM_Rect bounds{static_cast<float>(i % 8) * 125.0f, static_cast<float>(i / 8 % 40) * 15.0f,
                             kind == kPlain ? 120.0f : 80.0f, kind == kWrapped ? 40.0f : 14.0f};
        auto* label = dynamic_cast<AM_View_Label*>(vm.createControl("Label", &bounds));
        if (!label)
        {
            state.SkipWithError("no label type");
            return;
        }
        label->setProperty("font", 0, "Vera");
        AM_ViewControl::setLabelText(label, kind == kPlain ? "Cutoff" : "Filter cutoff frequency of voice two");
        if (kind == kTruncated) label->setProperty("text truncation", 0, "left");
        if (kind == kWrapped) label->setProperty("fitTextToRect", 0, "yes");
        labels.emplace_back(label);
    }
    AM_AGG_Context context(1000, 600);
    context.beginDraw();
    for (auto _ : state)
        for (const auto& label : labels)
            label->draw(context);
    state.SetItemsProcessed(state.iterations() * 1000);
}
} // namespace

BENCHMARK(drawLabels)->ArgName("kind")->Arg(kPlain)->Arg(kTruncated)->Arg(kWrapped)->Unit(benchmark::kMillisecond);
