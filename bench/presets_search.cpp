// Latency of the search folders' two statements over a library of 30,000 presets: the count
// a folder shows and the list it opens, for plain terms, operators, a column key, tags and a
// whole tag group, and for an accented term typed composed and decomposed (both forms are
// searched either way). Every preset carries four tags; one in a hundred is junk.
#include <benchmark/benchmark.h>

#include <string>

#include "presets/search/AM_PresetsSearchItem.h"
#include "tests/presets/SearchTestSupport.h"

namespace
{
constexpr int kPresets = 30000;

// Derives every column and tag from the preset's number, so each run searches the same rows and
// the counters can be compared between runs.
struct SearchBenchLibrary : SearchLibrary
{
    SearchBenchLibrary()
    {
        open();
        // The last two words look alike but differ in bytes: the first ends in the single code
        // point U+00E9, the second in a plain e followed by the combining accent U+0301.
        const char* words[] = {"Pad", "Lead", "Bass", "Keys", "Bright", "Warm", "Caf\xC3\xA9", "Cafe\xCC\x81"};
        const auto& connection = db();
        AM_Sqlite::transaction frame(connection);
        AM_Sqlite::statement preset(connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 0, ?, ?, '', 'Factory');");
        AM_Sqlite::statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
        for (int i = 1; i <= kPresets; ++i)
        {
            preset.bind_int64(1, i);
            // Preset 10 becomes "Bass Lead 10": 10 % 8 = 2 and 10 / 8 = 1. Its comment uses 10 / 3
            // = 3, giving "a Keys sound", so a term can match in the name, the comment or both.
            preset.bind_text(2, std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i));
            preset.bind_text(3, "\\Local\\Folder " + std::to_string(i % 300));
            preset.bind_text(4, i % 5 == 0 ? "Ann" : "Bob");
            preset.bind_text(5, std::string("a ") + words[(i / 3) % 8] + " sound");
            preset.step();
            preset.rewind();
            // Preset 10 gets 10000, 20001, 40002 and 50002. The last two both follow i % 4, so
            // their endings always agree.
            for (const std::int64_t t : {10000 + i % 2, 20000 + i % 3, 40000 + i % 4, 50000 + i % 4})
            {
                tag.bind_int64(1, i);
                tag.bind_int64(2, t);
                tag.step();
                tag.rewind();
            }
            // Tag 0 is the junk mark, a fifth tag for 300 of the presets.
            if (i % 100 == 0)
            {
                tag.bind_int64(1, i);
                tag.bind_int64(2, 0);
                tag.step();
                tag.rewind();
            }
        }
        frame.commit();
        AM_Sqlite::exec(connection, "ANALYZE;");
    }
};

// Shared by all the searches and built by the first benchmark that runs, ahead of its timed loop.
SearchBenchLibrary& benchLibrary()
{
    static SearchBenchLibrary library;
    return library;
}

AM_Presets::SearchItem searchFor(const std::string& text, std::vector<std::int64_t> tags = {},
                                 std::vector<std::int64_t> groups = {})
{
    AM_Presets::SearchItem item;
    item.searchString = text;
    item.tagsIncluded = std::move(tags);
    item.allInGroup = std::move(groups);
    return item;
}

// The SQL is built anew in each iteration, so the time covers composing the statement as well as
// running it.
void countPresets(benchmark::State& state, const AM_Presets::SearchItem& item)
{
    auto& library = benchLibrary();
    std::int32_t found = 0;
    for (auto _ : state)
    {
        const auto statement = item.countSql(library.tags(), std::nullopt, u"\\", false);
        found = library.library.queryIntWithParams(statement.sql, statement.params);
        benchmark::DoNotOptimize(found);
    }
    state.counters["presets"] = found;
}

// Fetches the matching rows and counts them here, so unlike countPresets its time grows with the
// size of the result.
void listPresets(benchmark::State& state, const AM_Presets::SearchItem& item)
{
    auto& library = benchLibrary();
    std::size_t found = 0;
    for (auto _ : state)
    {
        const auto statement = item.listSql(library.tags(), std::nullopt, u"\\", false);
        found = library.impl().queryPresets(statement).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["presets"] = static_cast<double>(found);
}

// The commas inside searchFor's parentheses, braces included, do not split the macro argument. The
// item is made when the benchmark function is entered, before its loop.
#define SEARCH_BENCHMARKS(name, item)                                                                                  \
    BENCHMARK_CAPTURE(countPresets, name, item)->Unit(benchmark::kMillisecond);                                        \
    BENCHMARK_CAPTURE(listPresets, name, item)->Unit(benchmark::kMillisecond)

SEARCH_BENCHMARKS(oneTerm, searchFor("pad"));
SEARCH_BENCHMARKS(orAndNot, searchFor("pad OR lead NOT warm"));
SEARCH_BENCHMARKS(keyTerm, searchFor("name:bright"));
// Both tags sit on the presets with i % 4 = 1, which makes 7,500, none of them junk.
SEARCH_BENCHMARKS(twoTags, searchFor("", {40001, 50001}));
SEARCH_BENCHMARKS(wholeGroup, searchFor("", {}, {2}));
SEARCH_BENCHMARKS(composed, searchFor("caf\xC3\xA9"));
SEARCH_BENCHMARKS(decomposed, searchFor("cafe\xCC\x81"));

} // namespace
