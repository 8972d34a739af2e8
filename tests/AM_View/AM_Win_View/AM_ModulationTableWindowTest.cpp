// The modulation table in the editor window under Xvfb: "Add" and a slot chosen from the
// new row's menu assign the slot to the watched source in one undo step, and the window
// shows it as the table's last row (compared with a golden).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/AM_Colour.h"
#include "AM_View/Controls/AM_View_ModulationTable.h"
#include "AM_View/AM_Win_View/AM_AGG_ViewMan.h"
#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/AM_Win_View/AM_PopupMenuWindow.h"
#include "AM_View/AM_AGG/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"
#include <xcb/xcb.h>
#include "tests/AM_View/ModulationTableRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& modTableWindowXvfb()
{
    static XvfbServer s;
    return s;
}

// Holds two connections to one server: host owns the parent window, and display serves the view
// manager and the editor window under test. SetUp() builds a play-mode root with the table in it,
// opens the window on them and replaces the popup menu by a function that picks the row labelled
// as in choice.
class ModulationTableWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(modTableWindowXvfb());
        // The golden compares pixels, so the text must not depend on the fonts installed on the
        // machine.
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        host = AM_XcbConnection::open(modTableWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, kWidth, kHeight);
        display = AM_XcbConnection::open(modTableWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(display) << error;
        // Gives the watched source one slot from the start, which is the single row the test finds
        // before it clicks.
        vi.slot(0) = 1.0f; // Src1 on LFO 1
        // Depths 25, 50 and 75, so a row that showed another slot's depth would differ in the
        // golden.
        for (std::int32_t s = 0; s < 3; ++s)
            vi.depth(s) = 25.0f * static_cast<float>(s + 1);

        vm = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, display.get(), 0);
        vm->setFontsFolderPath(kTestVeraFolder);
        if (auto* context = static_cast<AM_AGG_Context*>(vm->getWinContext()))
            context->setBounds(0.0f, 0.0f, float(kWidth), float(kHeight));
        // Handed to the view manager as a raw pointer; the fixture does not delete it, nor the
        // table added below it.
        auto* root = new AM_ViewControl(vm.get(), {0, 0, kWidth, kHeight});
        root->setFlags(0); // play mode
        vm->addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        table = static_cast<AM_View_ModulationTable*>(AM_View_ModulationTable::create(vm.get(), {4, 4, 430, 12}));
        table->setFlags(0);
        root->addChildControl(table, 0xFFFFFFFFu, false);
        table->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        styleModulationTableForGoldens(*vm, *table);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"font", "Vera"},
                                         {"FontSize", "11"},
                                         {"maxDisplayedRows", "4"},
                                         {"watchedModSource", "LFO 1"}})
            table->setProperty(key, 0, value);

        window = AM_EditorWindow::open(*vm, *display, parent, kWidth, kHeight, error);
        ASSERT_TRUE(window) << error;
        // The user's choice in the slot menu: the entry of that label, as the popup
        // answers it.
        vm->setPopupRunner([this](AM_PopupMenuPages&& pages) {
            // Counted so that the test can wait for the menu and also prove that it opened just
            // once.
            ++popupsShown;
            // Searches all pages for an enabled row with the chosen label and answers its entry. A
            // label that is absent or disabled gives 0.
            for (const auto& page : pages.pages)
                for (const AM_PopupMenuRow& r : page)
                    if (r.label == choice && !r.disabled) return r.entry;
            return 0;
        });
    }
    void TearDown() override
    {
        // The window was opened on references to the view manager and the display, so it goes
        // first. The view manager follows while vi and display, whose addresses it was given,
        // still exist.
        window.reset();
        vm.reset();
        if (host) host->destroyWindow(parent);
        // The finder is set through a static function and is not tied to this view manager, so it
        // is cleared here rather than left for later tests.
        AM_AGG_Context::setSystemFontFinder(nullptr);
    }
    // Ticks the window until done() holds, giving up after 2000 rounds of at least a millisecond
    // each. Giving up is silent, so callers check the condition again themselves.
    void pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            window->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void clickAt(vec2 p)
    {
        AM_X11Window& x = window->window();
        const auto px = static_cast<std::int32_t>(p.x), py = static_cast<std::int32_t>(p.y);
        x.sendButton(true, 1, px, py, 0);
        x.sendButton(false, 1, px, py, 0x100);
        // A click has no single result to wait for here, so a fixed twenty ticks deliver it.
        // Callers then pump for the effect they expect.
        for (int i = 0; i < 20; ++i)
        {
            window->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    GoldenPng::Image frame()
    {
        // Read before anything is invalidated, so that the wait below ends with a paint made after
        // this call and not with an earlier one.
        const std::int64_t painted = window->getPaintCount();
        vm->invalidateAll();
        // An Expose, as the server sends one when the window shows.
        xcb_clear_area(display->raw(), 1, window->id(), 0, 0, 0, 0);
        // Requests are buffered on the client side; the sync gets the clear to the server before
        // the wait for its Expose begins.
        display->sync();
        pump([&] { return window->getPaintCount() > painted; });
        display->sync();
        AM_Win_Context* context = vm->getWinContext();
        if (!context) return {};
        // The size is cut to the smaller of window and pixel buffer, while the stride stays the
        // buffer's own, so rows are still found correctly when the buffer is wider.
        return GoldenPng::fromBuffer(context->getPixels(), std::min(kWidth, context->getPixelWidth()),
                                     std::min(kHeight, context->getPixelHeight()), context->getStride());
    }

    static constexpr std::int32_t kWidth = 460, kHeight = 140;
    std::unique_ptr<AM_XcbConnection> host;
    std::unique_ptr<AM_XcbConnection> display;
    std::uint32_t parent = 0;
    ModulationTableInterface vi{{{"MM1", 3, 3}}};
    std::unique_ptr<AM_AGG_ViewMan> vm;
    AM_View_ModulationTable* table = nullptr;
    std::unique_ptr<AM_EditorWindow> window;
    std::string choice = "Src3";
    std::int32_t popupsShown = 0;
};
} // namespace

TEST_F(ModulationTableWindow, AddAndASlotFromTheMenuAssignTheSlotAsTheLastRow)
{
    ASSERT_EQ(table->getRowCount(), 1);
    const AM_Rect& b = table->getBounds();
    const TableToolbarButton* add = table->getToolbarButtons().front();
    // Button positions are relative to the table, so its bounds are added, and the 4 pixels move
    // the click off the button's edge.
    clickAt({b.x + add->getX() + 4.0f, b.y + add->getY() + table->getHeaderOffsetY() + 4.0f});
    pump([&] { return table->hasNewRow(); });
    ASSERT_TRUE(table->hasNewRow()) << "\"Add\" shows the new row";

    // Taken after "Add", so the difference checked below covers the slot choice alone.
    const std::int32_t steps = vm->getUndoHistory().stepCount();
    const AbstractTableColumn* parameter = table->getColumns().front();
    // One row pitch below the header skips the existing row and lands in the new one.
    clickAt({b.x + parameter->getX() + 8.0f, b.y + table->getHeaderOffsetY() + table->getRowPitch() + 4.0f});
    // Waits for both: the menu has answered and the table has dropped its placeholder row.
    pump([&] { return popupsShown > 0 && !table->hasNewRow(); });
    EXPECT_EQ(popupsShown, 1);
    EXPECT_EQ(vi.slot(2), 1.0f) << "Src3 now on LFO 1";
    EXPECT_EQ(vm->getUndoHistory().stepCount(), steps + 1);
    ASSERT_EQ(table->getRowCount(), 2);
    // Slots count from 0, so Src3 is slots[2], and its parameter must stand in the last row.
    EXPECT_EQ(table->getRows().back().slot, vi.getParamInfo(vi.slots[2], false));
    EXPECT_TRUE(GoldenPng::matches("modulation_table_window", frame(), 8));
    // Undone only after the frame is compared, since the golden shows the assigned row. One undo
    // has to be enough to free the slot.
    vm->undo();
    EXPECT_EQ(vi.slot(2), 0.0f);
}
