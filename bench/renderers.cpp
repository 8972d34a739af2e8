// The three renderers side by side on the fixture skin: a full 1200 x 800 redraw, the
// redraw of one 100 x 100 pane, and an editor opening (view manager, window context
// sized to the skin, first full frame). Offscreen, so the numbers are the drawing's own,
// not an X server's.
#include <benchmark/benchmark.h>

#include <memory>

#include "AM_View/Window/AM_RendererChoice.h"
#include "AM_View/Software/AM_AGG_Context.h"

#include "FixtureSkin.h"

using namespace bench_skin;

namespace
{
// 0 software, 1 hybrid, 2 native: the renderer choice's modes.
std::unique_ptr<AM_Win_ViewMan> openEditor(std::int32_t mode)
{
    return AM_RendererChoice::build(AM_RendererChoice::decide(mode, true), nullptr, nullptr, nullptr, 0);
}

std::unique_ptr<AM_Context> offscreenOf(std::int32_t mode)
{
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    return openEditor(mode)->createOffscreenContext({0, 0, float(kWidth), float(kHeight)});
}

void frame(AM_Context& c, Skin& skin, const AM_Rect& clip, bool onePane)
{
    auto* win = dynamic_cast<AM_Win_Context*>(&c);
    if (win)
        win->beginFrame();
    c.setClipRect(clip);
    if (onePane)
        drawCell(c, skin, 5, 3);
    else
        drawSkin(c, skin);
    if (win)
        win->endFrame();
    c.clearOperationMark();
    benchmark::DoNotOptimize(c.getPixels());
}

void BM_FullRedraw(benchmark::State& state)
{
    Skin skin;
    auto c = offscreenOf(std::int32_t(state.range(0)));
    c->setFontSize(11.0f);
    for (auto _ : state)
        frame(*c, skin, {0, 0, float(kWidth), float(kHeight)}, false);
}
BENCHMARK(BM_FullRedraw)->ArgName("renderer")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SinglePaneRedraw(benchmark::State& state)
{
    Skin skin;
    auto c = offscreenOf(std::int32_t(state.range(0)));
    c->setFontSize(11.0f);
    frame(*c, skin, {0, 0, float(kWidth), float(kHeight)}, false);
    for (auto _ : state)
        frame(*c, skin, {500, 300, 100, 100}, true);
}
BENCHMARK(BM_SinglePaneRedraw)->ArgName("renderer")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_EditorOpen(benchmark::State& state)
{
    Skin skin;
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    for (auto _ : state)
    {
        auto vm = openEditor(std::int32_t(state.range(0)));
        AM_Win_Context* c = vm->getWinContext();
        c->setBounds({0, 0, float(kWidth), float(kHeight)});
        c->resize(kWidth, kHeight);
        frame(*c, skin, {0, 0, float(kWidth), float(kHeight)}, false);
    }
}
BENCHMARK(BM_EditorOpen)->ArgName("renderer")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
