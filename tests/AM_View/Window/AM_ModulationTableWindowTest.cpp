// The modulation table in the editor window under Xvfb: "Add" and a slot chosen from the
// new row's menu assign the slot to the watched source in one undo step, and the window
// shows it as the table's last row (compared with a golden).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "tests/AM_View/Window/ControlWindowRig.h"
#include "tests/AM_View/ModulationTableRig.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& modTableWindowXvfb()
{
    static XvfbServer s;
    return s;
}

class ModulationTableWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(modTableWindowXvfb());
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        ASSERT_TRUE(rig.open(modTableWindowXvfb().displayName(), &vi, error)) << error;
        vm = &rig.vm();
        vi.slot(0) = 1.0f; // Src1 on LFO 1
        for (std::int32_t s = 0; s < 3; ++s)
            vi.depth(s) = 25.0f * static_cast<float>(s + 1);

        table = static_cast<AM_View_ModulationTable*>(AM_View_ModulationTable::create(vm, {4, 4, 430, 12}));
        rig.place(table);
        styleModulationTableForGoldens(*vm, *table);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"font", "Vera"},
                                         {"FontSize", "11"},
                                         {"maxDisplayedRows", "4"},
                                         {"watchedModSource", "LFO 1"}})
            table->setProperty(key, 0, value);

        ASSERT_TRUE(rig.show(error)) << error;
        // The user's choice in the slot menu: the entry of that label, as the popup
        // answers it.
        vm->setPopupRunner([this](AM_PopupMenuPages&& pages) {
            ++popupsShown;
            for (const auto& page : pages.pages)
                for (const AM_PopupMenuRow& r : page)
                    if (r.label == choice && !r.disabled) return r.entry;
            return 0;
        });
    }

    ModulationTableInterface vi{{{"MM1", 3, 3}}}; // outlives the window's view manager
    ControlWindowRig rig{460, 140};
    AM_AGG_ViewMan* vm = nullptr;
    AM_View_ModulationTable* table = nullptr;
    std::string choice = "Src3";
    std::int32_t popupsShown = 0;
};
} // namespace

TEST_F(ModulationTableWindow, AddAndASlotFromTheMenuAssignTheSlotAsTheLastRow)
{
    ASSERT_EQ(table->getRowCount(), 1);
    const AM_Rect& b = table->getBounds();
    const TableToolbarButton* add = table->getToolbarButtons().front();
    rig.click(b.x + add->getX() + 4.0f, b.y + add->getY() + table->getHeaderOffsetY() + 4.0f, 20);
    rig.pump([&] { return table->hasNewRow(); });
    ASSERT_TRUE(table->hasNewRow()) << "\"Add\" shows the new row";

    const std::int32_t steps = vm->getUndoHistory().stepCount();
    const AbstractTableColumn* parameter = table->getColumns().front();
    rig.click(b.x + parameter->getX() + 8.0f, b.y + table->getHeaderOffsetY() + table->getRowPitch() + 4.0f,
              20);
    rig.pump([&] { return popupsShown > 0 && !table->hasNewRow(); });
    EXPECT_EQ(popupsShown, 1);
    EXPECT_EQ(vi.slot(2), 1.0f) << "Src3 now on LFO 1";
    EXPECT_EQ(vm->getUndoHistory().stepCount(), steps + 1);
    ASSERT_EQ(table->getRowCount(), 2);
    EXPECT_EQ(table->getRows().back().slot, vi.getParamInfo(vi.slots[2], false));
    EXPECT_TRUE(GoldenPng::matches("modulation_table_window", rig.frame(), 8));
    vm->undo();
    EXPECT_EQ(vi.slot(2), 0.0f);
}
