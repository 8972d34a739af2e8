/*
 * Tests how the states of a stepped parameter become names and turn back into values, and how a
 * published index becomes the host's text identifier. Names lie in fixed slots of 32 bytes, and a
 * value minus the minimum state picks the slot. Much of the input is out of range, not a number or
 * only partly readable, to pin down what is refused and what is left in the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AM_AAX/AM_AAX_CStateDisplayDelegate.h"
#include "AM_AAX/AM_AAX_Parameters.h"
#include "sdk/aax/AAX_Delegates.h"

namespace
{
// Name i starts at byte 32 * i. strncpy pads a short name with zeros, but a name of 32 characters
// fills its slot without a terminator.
std::vector<char> slots(const std::vector<const char*>& names)
{
    std::vector<char> s(names.size() * 32, '\0');
    for (std::size_t i = 0; i < names.size(); ++i)
        std::strncpy(s.data() + 32 * i, names[i], 32);
    return s;
}

TEST(AM_AAX_CStateDisplayDelegate, ValuesToNamesFromTheMinimumStateUp)
{
    const auto names = slots({"Off", "On"});
    const AM_AAX_CStateDisplayDelegate<int> d(2, names.data(), 0);
    struct Case
    {
        int value;
        bool found;
        const char* text;
    };
    for (const Case& c : {Case{0, true, "Off"}, Case{1, true, "On"}, Case{2, false, "unchanged"},
                          Case{-1, false, "unchanged"}})
    {
        AAX_CString text("unchanged");
        EXPECT_EQ(d.ValueToString(c.value, &text), c.found) << c.value;
        EXPECT_EQ(text.StdString(), c.text) << c.value;
    }
}

// Values no state holds: a float state that is not a number or is infinite has no name, a
// normalised value that is not a number is the first state, and a typed "nan", "inf" or a
// number past what the type holds is no value.
TEST(AM_AAX_CStateDisplayDelegate, ValuesNoStateHoldsHaveNoNameAndNoValue)
{
    const auto names = slots({"Off", "On"});
    const AM_AAX_CStateDisplayDelegate<float> d(2, names.data(), 0.0f);
    // 3.0e38 is a finite float but far beyond any integer type's range, so the delegate has to
    // check the value before it converts it to a slot number.
    for (const float v : {std::nanf(""), INFINITY, -INFINITY, 3.0e38f})
    {
        AAX_CString text("unchanged");
        EXPECT_FALSE(d.ValueToString(v, &text)) << v;
        EXPECT_EQ(text.StdString(), "unchanged");
    }
    const AAX_CStateTaperDelegate<std::int32_t> taper(0, 5);
    EXPECT_EQ(taper.NormalizedToReal(std::nan("")), 0);
    EXPECT_EQ(taper.NormalizedToReal(INFINITY), 5);
    EXPECT_EQ(taper.NormalizedToReal(-1.0e300), 0);
    const AAX_CNumberDisplayDelegate<std::int32_t> number;
    for (const char* typed : {"nan", "inf", "-inf", "1e20", "-3e9"})
    {
        std::int32_t v = 7;
        EXPECT_FALSE(number.StringToValue(AAX_CString(typed), &v)) << typed;
        EXPECT_EQ(v, 7);
    }
    std::int32_t v = 0;
    EXPECT_TRUE(number.StringToValue(AAX_CString("42.4"), &v));
    EXPECT_EQ(v, 42);
}

TEST(AM_AAX_CStateDisplayDelegate, NamesToValuesFirstMatchWinsAndTheLimitIsNotApplied)
{
    const auto names = slots({"Saw", "Bypass", "Saw", "Pulse"});
    // With minimum 3 the slots stand for 3 to 6. "Saw" is in slots 0 and 2 and gives 3; "Pulse" is
    // in slot 3 and gives 6.
    const AM_AAX_CStateDisplayDelegate<int> d(4, names.data(), 3);
    int value = -100;
    EXPECT_TRUE(d.StringToValue(AAX_CString("Saw"), &value));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(d.StringToValue(AAX_CString("Pulse"), &value));
    EXPECT_EQ(value, 6);
    EXPECT_FALSE(d.StringToValue(AAX_CString("saw"), &value)); // case counts
    // A failed lookup still writes: value held 6 from "Pulse" and is now the minimum.
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(d.StringToValue(AAX_CString("Sa"), &value)); // whole text only
    AAX_CString text;
    // The value 4 is slot 1, and the limit of 2 characters does not shorten "Bypass".
    EXPECT_TRUE(d.ValueToString(4, 2, &text));
    EXPECT_EQ(text.StdString(), "Bypass");

    std::unique_ptr<AAX_IDisplayDelegate<int>> copy(d.Clone());
    EXPECT_TRUE(copy->ValueToString(6, &text));
    EXPECT_EQ(text.StdString(), "Pulse");
}

TEST(AM_AAX_CStateDisplayDelegate, AFullNameSlotWithoutTerminatorStaysInItsSlot)
{
    // Slot 0 is 32 characters with no terminator, slot 1 ends after one. An unbounded read of the
    // first would run on to byte 33.
    std::vector<char> s(64, 'x');
    s[32 + 1] = '\0';
    const AM_AAX_CStateDisplayDelegate<int> d(2, s.data(), 0);
    AAX_CString text;
    ASSERT_TRUE(d.ValueToString(0, &text));
    EXPECT_EQ(text.Length(), 32u);
    ASSERT_TRUE(d.ValueToString(1, &text));
    EXPECT_EQ(text.StdString(), "x");
}

TEST(AM_AAX_Parameters, IdentifiersAreLowerCaseHexOfThePublishedIndex)
{
    struct Case
    {
        int index;
        const char* id;
    };
    for (const Case& c : {Case{0, "0"}, Case{10, "a"}, Case{31, "1f"}, Case{255, "ff"}, Case{4096, "1000"}})
    {
        EXPECT_STREQ(AM_AAX_Parameters::makeParameterId(c.index), c.id);
        EXPECT_EQ(AM_AAX_Parameters::parseParameterId(c.id), c.index);
    }
    struct Parse
    {
        const char* id;
        int index;
    };
    // Parsing stops at the first character that is not a hex digit, so "1fz3" gives 0x1f. Text
    // without leading digits gives 0, which cannot be told from the real identifier "0".
    for (const Parse& p :
         {Parse{"FF", 255}, Parse{"1fz3", 31}, Parse{"zz", 0}, Parse{"", 0}, Parse{"MasterBypassID", 0}})
        EXPECT_EQ(AM_AAX_Parameters::parseParameterId(p.id), p.index) << p.id;
}
} // namespace
