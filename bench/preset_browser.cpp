// The preset browser over a library of 30,000 presets in one folder: the selector's first
// paint of the listed folder, a scroll step, and a tag click and a typed search through the
// browser frame, each up to the selector's repainted list; the selector's context menu over
// 1,000 selected entries, and 500 presets packed into the archive a drag promises.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/presets/AM_View_PresetBrowser.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "tests/presets/LibraryFixture.h"
#include "tests/presets/PresetListsTestSupport.h"
#include "tests/presets/TagVocabulary.h"

namespace
{
// Measures the preset browser from a user action to the painted list, plus the menu and archive
// work of the selector. All benchmarks share one PresetBrowserBench, which browserBench builds on
// first use: rows go straight into the database, a matching folder tree is hung into the list, and
// the controls are placed under one skin root and bound. Listing, search and selection therefore
// carry over from one benchmark to the next, and those that need the full folder call showAll
// first.
constexpr int kBrowserPresets = 30000;
const bool browserClassesProvided = (AM_View_Controls::provideControlClasses(), true);

class BrowserBenchInterface : public AM_View_Interface
{
public:
    // The null test comes first because building a std::string from a null pointer is undefined.
    ModulePresetList* findModulePresetList(const char* name) override
    {
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    // Not owned; it stays null until the bench points it at its list.
    ModulePresetList* presets = nullptr;
};

// The member order matters. The list is constructed from viewMan and prefs and the view manager
// from the address of vi, so those stand before their users. Destruction runs backwards, which
// takes the list down before the library it refers to.
struct PresetBrowserBench
{
    PresetBrowserBench() : list(viewMan, prefs)
    {
        TagVocabulary::install(lib.impl().tagsDescription());
        TagVocabulary::store(lib.impl().tagsDescription(), lib.db());
        // The library is a member of lib, so the shared pointer gets a deleter that does nothing;
        // the default one would delete an object that was not allocated on its own.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        const auto& connection = lib.db();
        // One transaction spans all 60,000 inserts. Without it SQLite would commit each row
        // separately, which would make the set-up far slower.
        AM_Sqlite::transaction frame(connection);
        // The bind numbers count question marks, not columns: the literal 1 fills the third
        // column, so bind 3 lands in the fourth, the folder path.
        AM_Sqlite::statement preset(connection,
                                    "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, '', '', '', '');");
        AM_Sqlite::statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (int i = 1; i <= kBrowserPresets; ++i)
        {
            preset.bind_int64(1, i);
            preset.bind_text(2, "Preset " + std::to_string(i));
            preset.bind_text(3, "\\Local\\All");
            preset.step();
            // A statement that has been stepped must be reset before SQLite accepts new bindings,
            // so both are rewound after each row.
            preset.rewind();
            tag.bind_int64(1, i);
            // Every third preset gets the Arp tag, which makes 10,000 Arp and 20,000 Mono presets
            // for the tag click to separate.
            tag.bind_int64(2, i % 3 == 0 ? TagVocabulary::kArp : TagVocabulary::kMono);
            tag.step();
            tag.rewind();
        }
        frame.commit();
        // Collects table statistics for SQLite's query planner, after the rows are in so that they
        // describe the full tables.
        AM_Sqlite::exec(connection, "ANALYZE;");
        auto& impl = lib.impl();
        impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(lib.library, 10);
        impl.searchHistory->createTable();
        list.getRoot().addChildAt(
            std::make_unique<PresetSearchFolder>("Search History", impl.searchHistory, 1), true);
        const std::u16string local = lib.folder.wide("Local");
        std::filesystem::create_directories(lib.folder.path / "Local" / "All");
        auto* domain = static_cast<PresetDBFolder*>(
            list.getRoot().addChild(std::make_unique<PresetDBFolder>("Local", local)));
        // The tree node takes the path on disk while the rows hold "\Local\All", so the two
        // spellings must go on naming the same folder. The tree owns the node, and all merely
        // points to it.
        all = domain->addChild(std::make_unique<PresetDBFolder>("All", local + u"/All"));

        // Set before the first control is created, so that a lookup of "Presets" through the
        // interface already finds the list.
        vi.presets = &list;
        vm.clearSetup();
        selector = new AM_View_PresetSelector(&vm, {0, 0, 400, 400});
        selector->setName("_PresetSelectorView");
        vm.getSkinRoot()->addChildControl(selector, 0xFFFFFFFFu, false);
        browser = new AM_View_PresetBrowser(&vm, {0, 0, 800, 400});
        vm.getSkinRoot()->addChildControl(browser, 0xFFFFFFFFu, false);
        filter = new AM_View_TagFilter(&vm, {0, 0, 200, 400});
        filter->setName("_TagFilterView");
        vm.getSkinRoot()->addChildControl(filter, 0xFFFFFFFFu, false);
        input = new AM_View_TextInput(&vm, {0, 0, 200, 16});
        input->setName("_SearchTextInput");
        vm.getSkinRoot()->addChildControl(input, 0xFFFFFFFFu, false);
        // Binding comes last, when the selector, the filter and the input have their names and
        // hang under the skin root.
        browser->bindChildren();
    }
    void showAll()
    {
        list.showFolder(all, true);
        selector->draw(context);
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    PresetFolder* all = nullptr;
    BrowserBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_Context context;
    AM_View_PresetSelector* selector = nullptr;
    AM_View_PresetBrowser* browser = nullptr;
    AM_View_TagFilter* filter = nullptr;
    AM_View_TextInput* input = nullptr;
};

// The static is built during the first call. Each benchmark makes that call ahead of its timed
// loop, so the cost of 30,000 rows stays out of the results.
PresetBrowserBench& browserBench()
{
    static PresetBrowserBench b;
    return b;
}

// The folder listed afresh and its first page painted.
void BM_SelectorFirstDraw(benchmark::State& state)
{
    auto& b = browserBench();
    for (auto _ : state)
        b.showAll();
    state.counters["presets"] = b.list.getItemCount();
}
BENCHMARK(BM_SelectorFirstDraw)->Unit(benchmark::kMillisecond);

// One wheel step down the listed folder and the repaint.
void BM_SelectorScroll(benchmark::State& state)
{
    auto& b = browserBench();
    b.showAll();
    std::int32_t step = -3;
    for (auto _ : state)
    {
        // Turns the direction round near either end so that the wheel keeps moving the list. From
        // offset 0 the step is -3 until the offset exceeds 20000, then 3 until it drops below 30,
        // then -3 again.
        if (b.selector->getScrollOffset() > 20000) step = 3;
        if (b.selector->getScrollOffset() < 30) step = -3;
        b.selector->mouseWheel(0, step, 0, {10, 10}, false);
        b.selector->draw(b.context);
    }
}
BENCHMARK(BM_SelectorScroll)->Unit(benchmark::kMillisecond);

// A Features tag clicked on and off in the tag filter: the search updated, the list's
// folder listed again and painted.
void BM_TagClickToRedrawnList(benchmark::State& state)
{
    auto& b = browserBench();
    for (auto _ : state)
    {
        // Each iteration is one toggle, so the reported time averages switching the filter on and
        // switching it off.
        b.filter->toggleTag(TagVocabulary::kArp);
        b.selector->draw(b.context);
    }
    state.counters["listed"] = b.list.getItemCount();
}
BENCHMARK(BM_TagClickToRedrawnList)->Unit(benchmark::kMillisecond);

// A typed search committed in the search input, up to the repainted list.
void BM_TypedSearchToRedrawnList(benchmark::State& state)
{
    auto& b = browserBench();
    bool odd = false;
    for (auto _ : state)
    {
        // Two alternating texts make every commit in the loop a change of search. The first
        // iteration uses "Preset 12", so an odd number of iterations ends on it, and the listed
        // counter belongs to the last text.
        b.browser->textEditEnded(*b.input, (odd = !odd) ? "Preset 12" : "Preset 2", false);
        b.selector->draw(b.context);
    }
    state.counters["listed"] = b.list.getItemCount();
}
BENCHMARK(BM_TypedSearchToRedrawnList)->Unit(benchmark::kMillisecond);

// The context menu over one of 1,000 selected entries: targets, marks, enabling, texts.
void BM_ContextMenuFor1000Selected(benchmark::State& state)
{
    auto& b = browserBench();
    // An earlier benchmark may have left a filtered list behind, so the whole folder is listed
    // again and the selection emptied before entries are picked.
    b.showAll();
    b.list.clearSelection();
    const std::vector<PresetListItem*> items = b.list.getItemList();
    for (std::size_t i = 0; i < 1000 && i < items.size(); ++i)
        b.list.addToSelection(items[i], false);
    for (auto _ : state)
    {
        // Entry 500 lies within the selected entries 0 to 999, so the menu is built for a click
        // inside the selection.
        AM_Menu::Menu menu = b.selector->buildContextMenu(items[500]);
        benchmark::DoNotOptimize(menu.size());
    }
    state.counters["selected"] = static_cast<double>(b.list.getSelection().size());
    // The bench is shared, so the selection is dropped for whichever benchmark runs next.
    b.list.clearSelection();
}
BENCHMARK(BM_ContextMenuFor1000Selected)->Unit(benchmark::kMillisecond);

// 500 preset files of 4 KB packed into one archive, as the zip drag's promise does.
void BM_Zip500Presets(benchmark::State& state)
{
    auto& b = browserBench();
    const std::filesystem::path folder = b.lib.folder.path / "ZipSource";
    std::filesystem::create_directories(folder);
    std::vector<std::u16string> files;
    const std::string body(4096, 'x');
    for (int i = 0; i < 500; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "P%03d.kpz", i);
        // The temporary stream closes at the end of the statement, so each file is complete on
        // disk before the archive is written.
        std::ofstream(folder / name, std::ios::binary) << body;
        files.push_back(AM_STD::utf8ToWideLenient((folder / name).string()));
    }
    const std::filesystem::path archive = b.lib.folder.path / "Presets.zip";
    for (auto _ : state)
    {
        // Each round starts without an archive. Removing a file that does not exist is no error,
        // which covers the first round; the removal is part of the measured time.
        std::filesystem::remove(archive);
        benchmark::DoNotOptimize(AM_View_PresetSelector::writeZipArchive(archive, files));
    }
    // Compare with the 2,048,000 bytes of the 500 source files.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(archive));
}
BENCHMARK(BM_Zip500Presets)->Unit(benchmark::kMillisecond);
} // namespace
