// The preset selector over a small real library on a throw-away tree.
#include "AM_View/Controls/AM_View_PresetSelector.h"

#include <gtest/gtest.h>

#include "tests/AM_View/Controls/PresetBrowserRig.h"

namespace
{
using PresetSelector = PresetBrowserRig;
} // namespace

TEST(PresetSelectorLayout, ColumnsScrollBarAndPaging)
{
    // 10 entries in 3 columns of 5 rows: columns 0 and 1 fill, no scroll bar.
    const auto few = AM_View_PresetSelector::layoutVertical(10, 3, {0, 0, 316, 80}, 16.0f, 0);
    // 80 pixels hold 5 lines of 16, so three columns offer 15 places for the 10 entries and
    // nothing has to scroll.
    EXPECT_EQ(few.rows, 5);
    EXPECT_EQ(few.visibleRows, 5);
    EXPECT_FALSE(few.scrolls);
    // Three columns of 100 use 300 of the 316 pixels. The hit test below relies on this: x 110
    // lies in the second column and x 210 in the third.
    EXPECT_EQ(few.columnWidth, 100);

    // 100 entries in 160 pixels: a 155-pixel bar, a handle of 10/100 of 154 that pages 10.
    const auto many = AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 0);
    EXPECT_EQ(many.visibleRows, 10);
    EXPECT_EQ(many.rows, 100);
    ASSERT_TRUE(many.scrolls);
    EXPECT_FLOAT_EQ(many.bar.height, 155.0f);
    EXPECT_NEAR(many.handle.height, 15.4f, 1e-4f);
    EXPECT_EQ(many.pageRows(), 10);

    // The offset never runs past the last page; a line height of 20 sets only the rows shown.
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 95).scrollOffset, 90);
    // 160 pixels hold 8 lines of 20. With lines of 16 the page is 10, so the largest offset above
    // is 100 - 10 = 90, and the requested 95 is cut back to it.
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 20.0f, 0).visibleRows, 8);
}

TEST_F(PresetSelector, EntriesFillColumnsTopToBottomAndHitTestFollows)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 316, 80});
    s->setColumns(3);
    AM_Context context;
    // Drawn after the column count has changed and before any point is tested, so that the hit
    // test works on the three-column layout.
    s->draw(context);
    EXPECT_EQ(s->getRows(), 5);
    EXPECT_EQ(s->itemAtPoint({10, 8}), entry(0));
    // 72 is the middle of the fifth row, 4 * 16 + 8. Entries run down a column first, so the next
    // one, entry 5, is at the top of the second column.
    EXPECT_EQ(s->itemAtPoint({10, 72}), entry(4));
    EXPECT_EQ(s->itemAtPoint({110, 8}), entry(5));
    EXPECT_EQ(s->itemAtPoint({110, 72}), entry(9));
    // This place would be entry 2 * 5 = 10, one past the last.
    EXPECT_EQ(s->itemAtPoint({210, 8}), nullptr) << "the third column stays empty";
}

TEST_F(PresetSelector, APressBelowTheHandlePagesByTheVisibleRows)
{
    showMany(100);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    // Makes sure there is something to scroll before the handle's position is used to aim the
    // press.
    ASSERT_GT(s->getScrollStep(), 0.0f);
    const AM_Rect h = s->getHandleRect();
    EXPECT_NEAR(h.height, 15.4f, 1e-3f);
    // The press lands 20 pixels under the handle, on the bar itself. From offset 0 one page of 10
    // rows leads to 10.
    s->playMouseDown({h.x + 5.0f, h.y + h.height + 20.0f}, 0);
    EXPECT_EQ(s->getScrollOffset(), 10);
}

TEST_F(PresetSelector, AClickLoadsOnceAndArrowKeysStep)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 3, 0);
    EXPECT_EQ(list.getPresetName(), "P03");
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{3}));
    // Makes P05 current without a click. If the double click loaded its entry again, the name
    // would change back to P03 and show it.
    list.setCurrentPreset("P05", ".kpz", u"\\Local\\Many", id("Local/Many/P05.kpz"));
    s->playDoubleClick(pointOf(*s, 3), 0);
    EXPECT_EQ(list.getPresetName(), "P05") << "the second press of a double click loads nothing";

    // Key 31 steps down and key 30 steps up. The steps start at the current preset P05, not at the
    // clicked row 3, so one down gives P06 and two up give P04.
    EXPECT_TRUE(s->handleKeyEvent(31, 0));
    EXPECT_EQ(list.getPresetName(), "P06");
    EXPECT_TRUE(s->handleKeyEvent(30, 0));
    EXPECT_TRUE(s->handleKeyEvent(30, 0));
    EXPECT_EQ(list.getPresetName(), "P04");
    list.setCurrentPreset("P00", ".kpz", u"\\Local\\Many", id("Local/Many/P00.kpz"));
    EXPECT_FALSE(s->handleKeyEvent(30, 0)) << "nothing above the first entry";
}

TEST_F(PresetSelector, ShiftSelectsFromTheCurrentPresetAndASecondShiftTrims)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 5, 0);
    ASSERT_EQ(list.getPresetName(), "P05");
    // The selection lists the anchor first and runs towards the click, which is why it reads
    // downwards from 5 to 2. A shift click inside that range shortens it and keeps the anchor in
    // front.
    click(*s, 2, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4, 3, 2}));
    click(*s, 4, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4}));
    // The anchor moves to the end of the selection, entries selected before stay in front.
    click(*s, 7, AM_View_PresetSelector::kShift);
    // After the trim the selection ended at 4, so the new range runs from 4 to 7.
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(list.getPresetName(), "P05") << "modifier clicks load nothing";
}

TEST_F(PresetSelector, AltClickDeselectsOnReleaseUnlessThePointerMoved)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 1, 0);
    click(*s, 2, AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2}));
    // The press must not deselect yet, because it may be the start of a drag that carries the
    // selected entries. The decision falls at the release, where an unmoved pointer makes it a
    // click.
    s->playMouseDown(pointOf(*s, 1), AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2})) << "kept until the release";
    s->playMouseUp(pointOf(*s, 1));
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2}));

    s->playMouseDown(pointOf(*s, 2), AM_View_PresetSelector::kAlt);
    // The pointer ends on row 3, since 50 / 16 is just over 3. Entry 2 stays selected and entry 3
    // is not added.
    s->playMouseDrag({40.0f, 50.0f});
    s->playMouseUp({40.0f, 50.0f});
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2})) << "a drag carries the entry";
}

TEST_F(PresetSelector, ABusyLibraryIgnoresPressesAndKeysAScanningOneDoesNot)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    struct Case
    {
        std::int32_t status;
        bool takes;
    };
    // Both rescanning and ready must accept input, while a full scan and a lock held elsewhere
    // must refuse it. Ready comes last, so the library does not end the test in a busy state.
    for (const Case c : {Case{AM_Presets::kStatusFullScan, false}, Case{AM_Presets::kStatusLockedElsewhere, false},
                         Case{AM_Presets::kStatusRescanning, true}, Case{AM_Presets::kStatusReady, true}})
    {
        // Each round starts again from P05. A round that accepts input ends on P02, and without
        // the reset the next check would see that old result.
        list.setCurrentPreset("P05", ".kpz", u"\\Local\\Many", id("Local/Many/P05.kpz"));
        lib.impl().setStatus(c.status);
        EXPECT_EQ(s->handleKeyEvent(31, 0), c.takes) << c.status;
        click(*s, 2, 0);
        // An accepted click ends on P02 whatever the key did before it. A refused one leaves P05,
        // so the comparison is false and matches the expected value.
        EXPECT_EQ(list.getPresetName() == "P02", c.takes) << c.status;
    }
}
