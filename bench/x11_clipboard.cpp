// The CLIPBOARD selection between two editors: one publishes text, the other reads it
// (a paste), at 1 KB and at 1 MB, where the data go by INCR in pieces. Runs on $DISPLAY
// (start an Xvfb first: Xvfb :7 -screen 0 1920x1080x24 & DISPLAY=:7 bench_x11_clipboard).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/x11/AM_X11Clipboard.h"

namespace
{
void BM_ClipboardRoundTrip(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<AM_X11Clipboard> owner = AM_X11Clipboard::open(nullptr, error);
    std::unique_ptr<AM_X11Clipboard> reader = owner ? AM_X11Clipboard::open(nullptr, error) : nullptr;
    if (!owner || !reader)
    {
        state.SkipWithError(("no X display: " + error).c_str());
        return;
    }
    AM_X11Clipboard& serving = *owner;
    reader->setWaitHook([&serving] { serving.pump(); });
    AM_Clipboard::Item item;
    item.setString(std::string(static_cast<std::size_t>(state.range(0)), 'x'), 24);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    for (auto _ : state)
    {
        owner->publish(items);
        std::optional<AM_Clipboard::Items> pasted = reader->read();
        if (!pasted)
        {
            state.SkipWithError("the paste got nothing");
            break;
        }
        benchmark::DoNotOptimize(pasted);
    }
    reader->setWaitHook(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ClipboardRoundTrip)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
} // namespace
