// The key-value table's text form: escaping, the parser's tolerance of malformed entries,
// the entry limit and the removal of chains.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AM_View/Controls/tables/AM_KeyValueTable.h"
#include "support/LogCapture.h"

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entriesOf(const AM_KeyValueTable& table)
{
    Entries out;
    for (const std::string& k : table.keys())
        out.emplace_back(k, table.get(k));
    return out;
}
} // namespace

TEST(KeyValueTable, ParsesTextsIntoEntriesAndLogsWhatItSkips)
{
    const struct
    {
        const char* text;
        Entries entries;
        int parserErrors;
        int emptyErrors;
    } cases[] = {
        {"", {}, 0, 0},
        {"a>1", {{"a", "1"}}, 0, 0},
        // The empty rest after the last separator is not parsed.
        {"a>1:", {{"a", "1"}}, 0, 0},
        {"a>", {}, 0, 1},
        {">1", {}, 1, 0},
        {"x:y", {}, 2, 0},
        // A separator at position 0 does not split.
        {":a>1", {{":a", "1"}}, 0, 0},
        {"a>1::b>2", {{":b", "2"}, {"a", "1"}}, 0, 0},
        {"a>1:b\\:c>2\\>3", {{"a", "1"}, {"b:c", "2>3"}}, 0, 0},
        // A malformed entry between good ones costs only itself.
        {"a>1:junk:c>3", {{"a", "1"}, {"c", "3"}}, 1, 0},
        // Keys come back in byte order whatever order the text had.
        {"b>2:B>1:a>3", {{"B", "1"}, {"a", "3"}, {"b", "2"}}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        TestLogCapture log;
        AM_KeyValueTable table(128);
        table.set("stale", "entry");
        table.parse(c.text);
        EXPECT_EQ(entriesOf(table), c.entries);
        EXPECT_EQ(log.countContaining("parser error: can't find '>' in string"), c.parserErrors);
        EXPECT_EQ(log.countContaining("error: key or value is empty!"), c.emptyErrors);
    }
}

TEST(KeyValueTable, WritesEscapedTextsThatParseBack)
{
    AM_KeyValueTable table(128);
    EXPECT_EQ(table.toText(), "");
    table.set("b:c", "2>3");
    table.set("a", "1");
    EXPECT_EQ(table.toText(), "a>1:b\\:c>2\\>3");
    AM_KeyValueTable copy(128);
    copy.parse(table.toText());
    EXPECT_EQ(entriesOf(copy), entriesOf(table));

    // A trailing backslash escapes the separator written after it.
    AM_KeyValueTable odd(128);
    odd.set("k\\", "v");
    AM_KeyValueTable back(128);
    back.parse(odd.toText());
    EXPECT_NE(entriesOf(back), entriesOf(odd));
}

TEST(KeyValueTable, AFullTableRefusesNewKeysButUpdatesOldOnes)
{
    TestLogCapture log;
    AM_KeyValueTable table(2);
    table.set("a", "1");
    table.set("b", "2");
    table.set("c", "3");
    EXPECT_EQ(log.countContaining("can't add new entry. max size of 2 entries reached."), 1);
    table.set("a", "9");
    EXPECT_EQ(entriesOf(table), (Entries{{"a", "9"}, {"b", "2"}}));
    EXPECT_TRUE(table.containsValue("9"));
    EXPECT_FALSE(table.containsValue("3"));
    EXPECT_EQ(table.erase("a"), 1u);
    EXPECT_EQ(table.erase("a"), 0u);
    table.eraseIfPresent("nothing");
    EXPECT_EQ(table.size(), 1u);
}

TEST(KeyValueTable, RemovesEveryChainLeadingToAValue)
{
    const struct
    {
        Entries entries;
        const char* value;
        Entries left;
    } cases[] = {
        {{{"a", "r"}, {"b", "a"}, {"c", "b"}, {"d", "x"}}, "r", {{"d", "x"}}},
        // Two branches into one key, and a loop that does not reach the value.
        {{{"a", "r"}, {"b", "a"}, {"c", "a"}, {"p", "q"}, {"q", "p"}}, "r", {{"p", "q"}, {"q", "p"}}},
        {{{"a", "b"}}, "z", {{"a", "b"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        AM_KeyValueTable table(500);
        for (const auto& [k, v] : c.entries)
            table.set(k, v);
        table.removeChainTo(c.value);
        EXPECT_EQ(entriesOf(table), c.left);
    }
}
