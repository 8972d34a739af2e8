// The layout pass at sizes a skin and a browser view meet: 50 stacks nested in one
// another, each sharing its length among a flexible child and a fixed one, laid out from
// the outermost; and a line flow of 500 tag buttons flowed into lines.
#include <benchmark/benchmark.h>

#include <memory>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
class Member : public AM_ViewControl, public AM_Layout::ResizeSetable
{
public:
    Member(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
};

void BM_NestedStacks(benchmark::State& state)
{
    AM_ViewMan vm;
    auto outer = std::make_unique<AM_Layout::Stack>(&vm, AM_Rect{0, 0, 1000, 1000});
    outer->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    AM_Layout::Stack* parent = outer.get();
    for (int depth = 0; depth < 50; ++depth)
    {
        parent->orientation = depth % 2;
        parent->spacing = 2;
        parent->marginH = parent->marginV = 1;
        parent->addChildControl(new Member(&vm, {0, 0, 8, 8}), 0xFFFFFFFFu, false);
        auto* inner = new AM_Layout::Stack(&vm, {0, 0, 900, 900});
        inner->setResizeTypeH(AM_Layout::Stack::kFlexible);
        inner->setResizeTypeV(AM_Layout::Stack::kFlexible);
        parent->addChildControl(inner, 0xFFFFFFFFu, false);
        parent = inner;
    }
    AM_Context context;
    for (auto _ : state)
    {
        AM_Layout::Base::invalidateAll(outer.get());
        outer->layout(context, outer->getBounds());
        benchmark::DoNotOptimize(parent->getBounds().width);
    }
}
BENCHMARK(BM_NestedStacks)->Unit(benchmark::kMicrosecond);

void BM_LineFlowOf500(benchmark::State& state)
{
    AM_ViewMan vm;
    auto flow = std::make_unique<AM_Layout::LineFlow>(&vm, AM_Rect{0, 0, 400, 16});
    flow->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    flow->itemSpacing = 4;
    for (int i = 0; i < 500; ++i)
        flow->addChildControl(new AM_ViewControl(&vm, {0, 0, 20.0f + static_cast<float>(i % 7) * 9.0f, 14}),
                              0xFFFFFFFFu, false);
    AM_Context context;
    for (auto _ : state)
    {
        flow->layout(context, flow->getBounds());
        benchmark::DoNotOptimize(flow->getBounds().height);
    }
}
BENCHMARK(BM_LineFlowOf500)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
