/*
 * Checks an ordering of names in which runs of digits compare by value and letter case is ignored.
 * A table sends its pairs through compareLogical in both directions, a sort uses the same result
 * as a comparator, and the last test covers malformed UTF-8 and the wide entry point.
 */
#include "platform/AM_LogicalCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utf8cpp/utf8.h>
#include <vector>

namespace
{

TEST(LogicalCompare, Table)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Preset 2", "Preset 10", -1},
        {"Preset 10", "Preset 2", 1},
        {"pad 2", "Pad 9", -1},
        {"PAD", "pad", 0},
        {"a", "ab", -1},
        {"", "", 0},
        {"", "a", -1},
        {"x007", "x7", 0}, // leading zeros do not count
        {"x007y", "x7z", -1},
        {"file99", "file100", -1},
        {"2", "a", -1}, // digits before letters
        {"a1b2", "a1b10", -1},
        {"12345678901234567890", "12345678901234567891", -1}, // longer than any integer type
        {"\xC3\x84pfel", "\xC3\xA4pfel", 0},                  // Latin-1 letters fold
        {"\xD0\x91", "\xD0\xB1", 0},                          // Cyrillic too
        {"\xC3\x89t\xC3\xA9", "Ete", 1},                      // accented letters after plain ones
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(compareLogical(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // The swapped call must give the exact opposite, so the results are -1, 0 or 1 and not
        // just a sign.
        EXPECT_EQ(compareLogical(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(LogicalCompare, SortsPresetNames)
{
    std::vector<std::string> names = {"Pad 10", "Pad 9", "pad 2", "Bass", "Pad 1a", "Pad 1"};
    // No two of these names compare equal, so the outcome is fixed even though std::sort may
    // reorder equal elements.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return compareLogical(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Pad 1", "Pad 1a", "pad 2", "Pad 9", "Pad 10"}));
}

TEST(LogicalCompare, InvalidUtf8Throws)
{
    // The byte 0xFF cannot occur anywhere in UTF-8.
    EXPECT_THROW(compareLogical("ok", "bad\xFF"), utf8::exception);
    EXPECT_EQ(compareLogicalWide(u"Preset 2", u"Preset 10"), -1);
}

} // namespace
