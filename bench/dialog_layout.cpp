// Reading and laying out a JSON dialog the size of the editor's text prompt, then building
// its template: the work between the request and the window, paid on the GUI thread.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_View/AM_Dialog.h"
#include "AM_View/AM_DialogTemplate.h"

namespace
{

const char* const kPrompt = R"({"Type":"Dialog","Text":"Rename","Controls":[{"Type":"VStack",
  "Controls":[{"Type":"Label","Text":"Name","TranslateText":true},
  {"Type":"TextInput","Tag":"Name","MaxTextSize":32},
  {"Type":"HStack","HAlign":"Trailing","Controls":[{"Type":"Spacer"},
    {"Type":"Button","Text":"Cancel"},{"Type":"Button","Text":"OK","Default":true}]}]}]})";

class Measuring final : public AM_Dialog::Delegate
{
public:
    AM_Dialog::Rect sizeOfLabel(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfButton(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfCheckBox(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfTextInput(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfMultilineTextInput(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfScrollableText(const std::string&) override { return {}; }
    AM_Dialog::LayoutDefaults layoutDefaults() override
    {
        AM_Dialog::LayoutDefaults d;
        d.padding = {2, 2, 2, 2};
        d.rootPadding = {8, 8, 0, 8};
        return d;
    }
    AM_Dialog::Rect area() override { return {0, 0, 1000, 600}; }

private:
    static AM_Dialog::Rect sized(const std::string& t)
    {
        return {0, 0, 7.0f * static_cast<float>(t.size()), 16};
    }
};

void BM_DialogReadAndLayout(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(kPrompt);
    const AM_Dialog::Overrides overrides{{"NameText", "Lead Saw"}};
    Measuring delegate;
    for (auto _ : state)
    {
        AM_Dialog::Description d = AM_Dialog::createElement(document, "AM_View.TextInput",
                                                             overrides, {});
        AM_Dialog::layoutDescription(d, delegate);
        benchmark::DoNotOptimize(d.frame);
    }
}
BENCHMARK(BM_DialogReadAndLayout);

void BM_DialogTemplate(benchmark::State& state)
{
    const AM_Dialog::Rect box{16, 24, 80, 24};
    for (auto _ : state)
    {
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
