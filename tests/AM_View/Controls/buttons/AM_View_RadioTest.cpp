// The radio group: cells per set bit of each parameter's maximum, the bit a click flips,
// and the narrower hit rows.

#include "AM_View/Controls/buttons/AM_View_Radio.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/TableInterfaceRig.h"

namespace
{
// The order of the calls fixes the indexes 0 to 3 that the click cases use to read and write
// values.
struct RadioTestInterface : TableInterface
{
    RadioTestInterface()
    {
        addParameter("Seven", kParamKind_Int, 0.0f, 7.0f, 0);
        addParameter("Five", kParamKind_Int, 0.0f, 5.0f, 0);
        addParameter("One", kParamKind_Int, 0.0f, 1.0f, 0);
        addParameter("Three", kParamKind_Int, 0.0f, 3.0f, 0);
        finishTable();
    }
};

// A 30 x 100 group at the origin with the named parameters on its first ports.
struct RadioRig
{
    RadioTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Radio* radio = nullptr;

    explicit RadioRig(std::initializer_list<const char*> parameters)
    {
        AM_View_Radio::provideControlClass();
        vm.registerControlTypesAndColours();
        // The group is built from setup text, as a skin would do it. Port names count from 1,
        // while setParameterValue counts the same ports from 0.
        std::string text = "CONTROL type='Radio/Buttongroup' name='R' bounds='0 0 30 100' parent='root'\n";
        int port = 1;
        for (const char* p : parameters)
            text += "PARAMETER control='R' port='Radio " + std::to_string(port++) +
                    "' module='FX' parameter='" + p + "'\n";
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        radio = dynamic_cast<AM_View_Radio*>(findGuiObjectByName(vm.getRootControl(), "R"));
        // radio stays null if the text did not yield the control, and the tests assert on that.
        // Leaving edit mode lets clicks reach the cells.
        if (radio) radio->setEditMode(false);
    }
    // Clicks the middle of a cell's hit row. The height is divided by the cell count plus one
    // half: with three cells a row is 100 / 3.5 = 28.6 high, so cell 1 is clicked at 28.6 * 1.5 =
    // 42.9.
    void clickCell(std::int32_t cell)
    {
        const float row = 100.0f / (static_cast<float>(radio->countCells()) + 0.5f);
        const vec2 p{5.0f, row * (static_cast<float>(cell) + 0.5f)};
        radio->mouseDown(p, 0);
        radio->mouseUp(p);
    }
};
} // namespace

// A parameter has one cell for each bit set in its maximum: 7 gives three, 5 gives two, and 1 with
// 3 gives one plus two. A click flips that bit in the current value, so 5 with bit 1 flipped
// becomes 7.
TEST(RadioGroup, EachClickFlipsTheBitOfItsCell)
{
    const struct
    {
        std::initializer_list<const char*> parameters;
        std::int32_t cells;
        std::int32_t cell;
        std::int32_t parameter;
        float before;
        float after;
    } cases[] = {
        {{"Seven"}, 3, 1, 0, 5.0f, 7.0f},        // the second cell of 5 sends 7
        {{"Five"}, 2, 1, 1, 0.0f, 4.0f},         // maximum 5: bits 0 and 2
        {{"One", "Three"}, 3, 0, 2, 0.0f, 1.0f}, // cell 0 is port 0's bit
        {{"One", "Three"}, 3, 2, 3, 1.0f, 3.0f}, // cell 2 is bit 1 of port 1
    };
    for (const auto& c : cases)
    {
        RadioRig rig(c.parameters);
        ASSERT_NE(rig.radio, nullptr);
        EXPECT_EQ(rig.radio->countCells(), c.cells);
        // Written straight into the table, so the click has to start from the interface's value.
        rig.vi.values[static_cast<std::size_t>(c.parameter)] = c.before;
        rig.clickCell(c.cell);
        EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(c.parameter)], c.after) << c.cell;
    }
}

TEST(RadioGroup, TheBottomHalfRowDoesNothing)
{
    RadioRig rig({"Seven"});
    ASSERT_NE(rig.radio, nullptr);
    rig.vi.values[0] = 5.0f;
    // The count also catches a click that writes the same 5 again, which the value alone would not
    // show.
    const std::int32_t sets = rig.vi.sets;
    // Three cells hit in rows of 100 / 3.5: below 85.7 nothing answers.
    EXPECT_EQ(rig.radio->cellAt({5.0f, 84.0f}), 2);
    EXPECT_EQ(rig.radio->cellAt({5.0f, 90.0f}), -1);
    rig.radio->mouseDown({5.0f, 95.0f}, 0);
    EXPECT_EQ(rig.vi.sets, sets);
    EXPECT_FLOAT_EQ(rig.vi.values[0], 5.0f);
}

// One takes a single bit, so the value of Three is shifted up by one: 1 + (2 << 1) = 5.
TEST(RadioGroup, TheCellsPackTheValuesSideBySide)
{
    RadioRig rig({"One", "Three"});
    float one = 1.0f, two = 2.0f;
    rig.radio->setParameterValue(0, &one);
    rig.radio->setParameterValue(1, &two);
    EXPECT_EQ(rig.radio->combinedBits(), 1u + (2u << 1));
    // The position counts from 0 among the set bits. 5 has bits 0 and 2, so position 1 gives 4,
    // and position 2 is past the end and gives 0.
    EXPECT_EQ(AM_View_Radio::nthSetBit(5.0f, 1), 4u);
    EXPECT_EQ(AM_View_Radio::nthSetBit(5.0f, 2), 0u);
}
