/*
 * Exercises a bank of stored selections held as parameters: a slot given a name, a number of
 * choices and a default becomes one 32-bit whole-number cell running from 0 to the number of
 * choices less one. The set-up helper configures the slots first and then calls
 * setCharacteristics, after which the module counts two parameters. Values live in a block the
 * caller lends through parameterBlock, so that pointer must be set before a cell is written or
 * read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modules/AM_LayerMemory.h"

namespace
{

// The product's set-up of its two selections.
void configureLikeTheProduct(AM_LayerMemory<2>& memory)
{
    memory.configureMemorySlot(0, "Page Layer Memory", 2, 0);
    memory.configureMemorySlot(1, "Tab Layer Memory", 3, 0);
    memory.setCharacteristics();
}

} // namespace

TEST(AM_LayerMemory, ProductSlotsStoreAndRecallTwoSelections)
{
    AM_LayerMemory<2> memory(nullptr, "LayMem: Layer Memory");
    EXPECT_EQ(memory.numParameters, 0);
    configureLikeTheProduct(memory);
    EXPECT_EQ(memory.numParameters, 2);
    EXPECT_EQ(memory.numChannels, 0);
    // Two slots of one 32-bit cell each: 2 x 4 = 8 bytes.
    EXPECT_EQ(memory.getParameterBlockSize(), 8);

    struct
    {
        std::int32_t index;
        const char* shortName;
        const char* longName;
        // The highest choice, not the number of choices: a slot set up with 3 choices runs 0 to 2.
        float maximum;
    } expected[] = {{0, "LayMem1", "Page Layer Memory", 1}, {1, "LayMem2", "Tab Layer Memory", 2}};
    for (const auto& e : expected)
    {
        const AM_ParamInfo* info = memory.getLocalParameterInfo(e.index);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, e.shortName);
        EXPECT_STREQ(info->longName, e.longName);
        EXPECT_EQ(info->minValue, 0.0f);
        EXPECT_EQ(info->maxValue, e.maximum);
        EXPECT_EQ(info->defaultValue, 0.0f);
        EXPECT_EQ(info->flags, 0x21008000u);
        EXPECT_EQ(info->flags2, 0x800u);
        // Starts as null so that the check below shows that no table of names was handed out along
        // with the result 0.
        const AM_Name32* table = nullptr;
        EXPECT_EQ(memory.getValueNames(e.index, &table), 0);
        EXPECT_EQ(table, nullptr);
    }

    // Plain integers stand behind the cells, so a write through getParameterPointer can be checked
    // in the memory itself as well as through valueAt.
    alignas(16) std::int32_t block[4] = {};
    memory.parameterBlock = reinterpret_cast<std::uint8_t*>(block);
    *static_cast<std::int32_t*>(memory.getParameterPointer(0)) = 1;
    *static_cast<std::int32_t*>(memory.getParameterPointer(1)) = 2;
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(memory.valueAt(0), 1);
    EXPECT_EQ(memory.valueAt(1), 2);
    EXPECT_EQ(memory.getParameterPointer(2), nullptr);
    // block is declared after the module and its life ends first, so the pointer is cleared before
    // the module is destroyed.
    memory.parameterBlock = nullptr;
}

TEST(AM_LayerMemory, SlotConfiguration)
{
    struct
    {
        std::int32_t count;
        std::int32_t defaultValue; // -2 = none given
        float expectedDefault;
    } cases[] = {{3, -2, 0.0f}, {3, 5, 0.0f}, {3, 2, 2.0f}, {3, -1, 0.0f}};
    // A default outside the choices falls back to 0 and is not pulled to the nearest end: with 3
    // choices, 5 gives 0 and not 2, while 2 is kept.
    for (const auto& c : cases)
    {
        AM_LayerMemory<2> memory(nullptr, "LayMem: Layer Memory");
        if (c.defaultValue == -2)
            memory.configureMemorySlot(1, "Tab", c.count);
        else
            memory.configureMemorySlot(1, "Tab", c.count, c.defaultValue);
        EXPECT_EQ(memory.getLocalParameterInfo(1)->defaultValue, c.expectedDefault) << c.defaultValue;
        EXPECT_EQ(memory.getLocalParameterInfo(1)->maxValue, c.count - 1.0f);
        // The other slot keeps the constructor's record.
        EXPECT_EQ(memory.getLocalParameterInfo(0)->minValue, -1.0f);
        EXPECT_STREQ(memory.getLocalParameterInfo(0)->longName, "Layer Memory 1");
    }

    AM_LayerMemory<2> memory(nullptr, "LayMem: Layer Memory");
    const std::string longName(70, 'x');
    memory.configureMemorySlot(0, longName.c_str(), 2);
    // The 70 characters are cut to 58.
    EXPECT_EQ(std::strlen(memory.getLocalParameterInfo(0)->longName), 58u);
    memory.configureMemorySlot(2, "Nope", 2, 0); // outside: only logs
    memory.configureMemorySlot(-1, "Nope", 2, 0);
    // Slot 1 is the neighbour of both refused indices' range, and its name must still be the one
    // from the constructor.
    EXPECT_EQ(std::strlen(memory.getLocalParameterInfo(1)->longName), std::strlen("Layer Memory 2"));

    AM_LayerMemory<12> many(nullptr, "LM: Many");
    EXPECT_STREQ(many.getLocalParameterInfo(8)->shortName, "LayMem9");
    // From the tenth slot the number takes two digits, and the stem before it shrinks from six
    // letters to four.
    EXPECT_STREQ(many.getLocalParameterInfo(9)->shortName, "LyMe10");
}
