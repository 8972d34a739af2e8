// The menu table laid out as popup pages: sub-menus, separators, grey and ticked rows,
// alternatives by mode, and where rows lie for the pointer and the keys.

#include "AM_View/objects/AM_PopupMenuPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "tests/support/ViewGraphics.h"

namespace
{
constexpr std::uint32_t kChecked = 0x40000;

// "Copy", "-", "Paste" (grey), "More" > ("Deep", "Deeper" ticked), "Alt" (alternative),
// "Plain" (has an alternative).
struct MenuTable
{
    MenuTable()
    {
        vm.beginPopupMenu(nullptr, vec2{0.0f, 0.0f}, 0);
        copy = vm.addPopupItem(0, 1, "Copy", nullptr, 0, nullptr);
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        paste = vm.addPopupItem(0, 2, "Paste", nullptr, AM_MenuEntry::kDisabled, nullptr);
        more = vm.addSubMenu(0, "More", nullptr, false);
        deep = vm.addPopupItem(more, 3, "Deep", nullptr, 0, nullptr);
        deeper = vm.addPopupItem(more, 4, "Deeper", nullptr, kChecked, nullptr);
        alt = vm.addPopupItem(0, 5, "Alt", nullptr, AM_MenuEntry::kIsAlternative, nullptr);
        plain = vm.addPopupItem(0, 6, "Plain", nullptr, AM_MenuEntry::kHasAlternative, nullptr);
    }
    AM_ViewMan vm;
    std::int32_t copy, paste, more, deep, deeper, alt, plain;
};

std::vector<std::string> labels(const std::vector<AM_PopupMenuRow>& rows)
{
    std::vector<std::string> out;
    for (const AM_PopupMenuRow& r : rows)
        out.push_back(r.separator ? "-" : r.label);
    return out;
}
} // namespace

TEST(PopupMenuPages, TheTableBecomesOnePagePerSubMenu)
{
    MenuTable t;
    const AM_PopupMenuPages pages = AM_PopupMenuPages::fromTable(t.vm, 0);
    ASSERT_EQ(pages.pages.size(), 2u);
    EXPECT_EQ(labels(pages.pages[0]), (std::vector<std::string>{"Copy", "-", "Paste", "More", "Plain"}));
    EXPECT_EQ(labels(pages.pages[1]), (std::vector<std::string>{"Deep", "Deeper"}));
    const auto& main = pages.pages[0];
    EXPECT_EQ(main[0].entry, t.copy);
    EXPECT_FALSE(main[0].disabled);
    EXPECT_TRUE(main[2].disabled) << "an entry with bit 22 is grey";
    EXPECT_EQ(main[3].subPage, t.more);
    EXPECT_TRUE(pages.pages[1][1].checked);
    EXPECT_EQ(pages.pages[1][1].entry, t.deeper);

    const AM_PopupMenuPages withControl = AM_PopupMenuPages::fromTable(t.vm, AM_MenuEntry::kControlKey);
    EXPECT_EQ(labels(withControl.pages[0]), (std::vector<std::string>{"Copy", "-", "Paste", "More", "Alt"}));
}

TEST(PopupMenuPages, RowsForThePointerAndTheKeys)
{
    MenuTable t;
    const AM_PopupMenuPages pages = AM_PopupMenuPages::fromTable(t.vm, 0);
    constexpr std::int32_t m = AM_PopupMenuPages::kMargin;
    constexpr std::int32_t row = AM_PopupMenuPages::kRowHeight;
    constexpr std::int32_t sep = AM_PopupMenuPages::kSeparatorHeight;
    EXPECT_EQ(pages.pageHeight(0), m + 4 * row + sep + m);
    struct Case
    {
        std::int32_t y;
        std::int32_t row;
    };
    for (const Case& c : {Case{m - 1, -1}, Case{m, 0}, Case{m + row - 1, 0}, Case{m + row, 1},
                          Case{m + row + sep, 2}, Case{m + 4 * row + sep - 1, 4}, Case{m + 4 * row + sep, -1}})
        EXPECT_EQ(pages.rowAt(0, c.y), c.row) << c.y;
    EXPECT_EQ(pages.rowTop(0, 2), m + row + sep);

    // Down from nothing starts at the top; separators and grey rows are passed; it wraps.
    EXPECT_EQ(pages.nextSelectable(0, -1, 1), 0);
    EXPECT_EQ(pages.nextSelectable(0, 0, 1), 3);
    EXPECT_EQ(pages.nextSelectable(0, 4, 1), 0);
    EXPECT_EQ(pages.nextSelectable(0, -1, -1), 4);
    EXPECT_EQ(pages.nextSelectable(0, 3, -1), 0);
    EXPECT_FALSE(pages.isSelectable(0, 2));
    EXPECT_FALSE(pages.isSelectable(0, 1));
    EXPECT_FALSE(pages.isSelectable(7, 0));
    AM_PopupMenuPages empty;
    empty.pages.resize(1);
    EXPECT_EQ(empty.nextSelectable(0, -1, 1), -1);
}

// Only what was added as an icon is drawn as one: controls keep their own data in an entry's
// value (the preferences page an option's name, the font menu a size), which drawn as a
// graphic crashed the editor.
TEST(PopupMenuPages, OnlyAnEntrysIconIsItsGraphicNeverItsValue)
{
    AM_ViewMan vm;
    ViewGraphics::SolidGraphic star(&vm, "Star", 0xffd000ffu);
    std::string optionName = "200%";
    float size = 12.0f;
    vm.beginPopupMenu(nullptr, vec2{0.0f, 0.0f}, 0);
    vm.addPopupItem(0, 1, "200%", &optionName, 0, nullptr);
    vm.addPopupItem(0, 2, "12", &size, 0, nullptr);
    vm.addSubMenu(0, "Folder", &optionName, false);
    vm.addPopupItem(0, 3, "Star", nullptr, 0, nullptr, &star);
    AM_Menu::Menu menu(&vm);
    menu.addAction("Favourite", &star, [] {});
    menu.newSubMenu("More")->setIcon(&star);
    vm.addMenuActions(menu);
    const AM_PopupMenuPages pages = AM_PopupMenuPages::fromTable(vm, 0);
    std::vector<const AM_Graphic*> graphics;
    for (const AM_PopupMenuRow& row : pages.pages[0])
        graphics.push_back(row.graphic);
    EXPECT_EQ(graphics, (std::vector<const AM_Graphic*>{nullptr, nullptr, nullptr, &star, &star, &star}));
    vm.clearMenu();
}
