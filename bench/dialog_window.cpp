// A JSON dialog as the editor shows it: laid out with the software renderer's text measures
// and built into its template, then opened as a window and drawn for the first time; and
// the file picker reading a large sample folder. The
// window half runs on $DISPLAY (start an Xvfb first: Xvfb :7 -screen 0 1920x1080x24 &
// DISPLAY=:7 bench_dialog_window).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_FilePicker.h"
#include "AM_View/Window/AM_JsonDialog.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"

namespace
{

const char* const kPrompt = R"({"Type":"Dialog","Text":"Rename","Controls":[{"Type":"VStack",
  "Controls":[{"Type":"Label","Text":"New name:"},
  {"Type":"TextInput","Tag":"Name","MaxTextSize":32,"Width":240},
  {"Type":"CheckBox","Tag":"Keep","Text":"Keep the old one"},
  {"Type":"HStack","Controls":[{"Type":"Spacer"},
    {"Type":"Button","Text":"Cancel","Action":"Cancel"},
    {"Type":"Button","Text":"OK","Action":"OK","Default":true}]}]}]})";

// The data folder's font, as the editor installs it.
void useEditorFont()
{
    AM_AGG_Context::setSharedFontFolder("/usr/share/fonts/truetype/ttf-bitstream-vera");
}

AM_DialogTemplate::Builder built(AM_X11DialogRunner& runner, const nlohmann::json& document)
{
    AM_Dialog::Description d =
        AM_Dialog::createElement(document, "Rename", {{"NameText", "Lead Saw"}}, {});
    AM_Dialog::layoutDescription(d, runner);
    AM_DialogTemplate::Builder b;
    b.begin(d.frame, d.title);
    std::map<std::int32_t, bool> checks;
    AM_JsonDialog::addControls(d.root, b, checks);
    return b;
}

void BM_DialogLayoutWithTextMeasures(benchmark::State& state)
{
    useEditorFont();
    const nlohmann::json document = nlohmann::json::parse(kPrompt);
    AM_X11DialogRunner runner({});
    for (auto _ : state)
    {
        AM_DialogTemplate::Builder b = built(runner, document);
        benchmark::DoNotOptimize(b.words().data());
    }
}
BENCHMARK(BM_DialogLayoutWithTextMeasures);

void BM_DialogOpenToFirstDraw(benchmark::State& state)
{
    useEditorFont();
    const nlohmann::json document = nlohmann::json::parse(kPrompt);
    AM_X11DialogRunner runner({});
    const AM_DialogTemplate::Builder b = built(runner, document);
    for (auto _ : state)
    {
        std::string error;
        auto window = AM_DialogWindow::open(b, {}, error);
        if (!window)
        {
            state.SkipWithError(("no dialog window: " + error).c_str());
            break;
        }
        window->connection().sync();
    }
}
BENCHMARK(BM_DialogOpenToFirstDraw)->Unit(benchmark::kMillisecond);

// A folder of state.range(0) samples and as many text files, listed and sorted for a
// picker that shows the samples.
void BM_PickerListsAFolder(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sarvo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        std::ofstream(folder / ("Take " + std::to_string(i) + ".wav")) << "x";
        std::ofstream(folder / ("Notes " + std::to_string(i) + ".txt")) << "x";
    }
    AM_FileDialogRequest request;
    request.fileType = std::make_pair(std::string("Sample"), std::string("*.wav"));
    request.startFolder = folder;
    AM_FilePicker picker(request);
    for (auto _ : state)
    {
        picker.refresh();
        benchmark::DoNotOptimize(picker.entries().data());
    }
    state.counters["entries"] = static_cast<double>(picker.entries().size());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_PickerListsAFolder)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
