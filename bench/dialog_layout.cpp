// Reading and laying out a JSON dialog the size of the editor's text prompt, then building
// its template: the work between the request and the window, paid on the GUI thread.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_View/objects/AM_Dialog.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "tests/support/FixedSizeDialogDelegate.h"

namespace
{

const char* const kPrompt = R"({"Type":"Dialog","Text":"Rename","Controls":[{"Type":"VStack",
  "Controls":[{"Type":"Label","Text":"Name","TranslateText":true},
  {"Type":"TextInput","Tag":"Name","MaxTextSize":32},
  {"Type":"HStack","HAlign":"Trailing","Controls":[{"Type":"Spacer"},
    {"Type":"Button","Text":"Cancel"},{"Type":"Button","Text":"OK","Default":true}]}]}]})";

using Measuring = FixedSizeDialogDelegate;

// Times building the description and laying it out. The JSON text is parsed once before the loop,
// so parsing is not part of the figure.
void BM_DialogReadAndLayout(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(kPrompt);
    const AM_Dialog::Overrides overrides{{"NameText", "Lead Saw"}};
    Measuring delegate;
    for (auto _ : state)
    {
        // The description is built anew in each pass because the layout writes its results, such
        // as the frame, into it; reusing one would time a layout of an already laid out dialog.
        AM_Dialog::Description d = AM_Dialog::createElement(document, "AM_View.TextInput",
                                                             overrides, {});
        AM_Dialog::layoutDescription(d, delegate);
        benchmark::DoNotOptimize(d.frame);
    }
}
BENCHMARK(BM_DialogReadAndLayout);

// Times the template builder alone. All four controls share one fixed box, so no layout or text
// measuring enters the figure.
void BM_DialogTemplate(benchmark::State& state)
{
    const AM_Dialog::Rect box{16, 24, 80, 24};
    for (auto _ : state)
    {
        // A new builder per pass keeps the words of earlier passes from piling up. begin comes
        // before the controls are added.
        AM_DialogTemplate::Builder b;
        b.begin({0, 0, 300, 100}, "Rename");
        b.addLabel(box, "Name");
        b.addTextInput(box, "Lead Saw", "Name", 32, std::string("Name"), 0);
        b.addButton(box, "Cancel", "Cancel", false, 2);
        b.addButton(box, "OK", "OK", true, 1);
        benchmark::DoNotOptimize(b.words().data());
    }
}
BENCHMARK(BM_DialogTemplate);

} // namespace

BENCHMARK_MAIN();
