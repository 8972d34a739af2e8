#include "AM_View/Controls/layout/AM_BrowserPaneTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace AM_BrowserPaneTables;

// The lists hold the names skin files store, by index, each in its own 32-byte slot
// with a zero in its last byte.
TEST(BrowserPaneTables, OptionListsHoldTheirNamesAtTheirIndices)
{
    struct List
    {
        const AM_Name32* first;
        std::vector<std::string> names;
    };
    const List lists[] = {
        {kScrollDirectionNames, {"Vertical", "Horizonal"}},
        {kScrollVisibleNames, {"Always", "IfRequired", "OnScroll"}},
        {kScrollPositionNames, {"NextToView", "Overlay"}},
        {kScrollHandleStyleNames, {"Square", "Rounded"}},
    };
    for (const List& list : lists)
    {
        for (std::size_t i = 0; i < list.names.size(); ++i)
        {
            const char* slot = reinterpret_cast<const char*>(list.first) + 32 * i;
            EXPECT_EQ(std::string(slot), list.names[i]);
            EXPECT_EQ(slot[31], '\0');
        }
        // Property records read a name list up to its first empty name.
        EXPECT_EQ(list.first[list.names.size()].text[0], '\0') << list.names[0];
    }
}

TEST(BrowserPaneTables, KeyTexts)
{
    EXPECT_STREQ(kSlotPrototypeKey, "SlotPrototype");
    EXPECT_STREQ(kModMatrixModulePrefix, "MM");
    EXPECT_STREQ(kNameTextKey, "NameText");
    EXPECT_STREQ(kAuthorTextKey, "AuthorText");
    EXPECT_STREQ(kDescriptionTextKey, "DescriptionText");
    EXPECT_STREQ(kUsageTextKey, "UsageText");
}
