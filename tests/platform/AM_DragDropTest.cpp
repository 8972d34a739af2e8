/*
 * Runs chooseDropEffect and shownText over tables of cases. The first takes the effects a target
 * would accept, keeps those the drag also allows, and picks one by an order that depends on the
 * keys held. It reports the pick as its return value, in the answer and in the session, and the
 * three must agree. The second puts the argument into the answer's message and limits the length
 * of both.
 */
#include "platform/AM_DragDrop.h"

#include <gtest/gtest.h>

namespace
{

using namespace AM_DragDrop;

struct EffectCase
{
    const char* what;
    std::uint32_t candidates, allowed, keys;
    bool controlDecides;
    int chosen;
};

// kEverything stands on the side of a row that should not limit the result, so the other side
// alone decides.
constexpr std::uint32_t kEverything = kUnpack | kMove | kCopy | kLink | kOther;

// Without Shift the order is copy, move, link, other, unpack; with Shift move comes before copy
// and other before link. For example, unpack and copy with Shift held: move is not on offer, copy
// is next, and unpack would come only after it. When the control decides, Shift has no say: it
// moves unless Control is held.
TEST(DragDrop, ChoosesTheFirstEffectBothSidesAllow)
{
    const EffectCase cases[] = {
        {"no keys prefer a copy", kMove | kCopy, kMove | kCopy, 0, false, kCopy},
        {"Shift turns the copy into a move", kMove | kCopy, kMove | kCopy, kKeyShift, false, kMove},
        {"Control is ignored when Shift decides", kMove | kCopy, kMove | kCopy, kKeyControl, false, kCopy},
        {"a deciding control moves without Control", kMove | kCopy, kMove | kCopy, 0, true, kMove},
        {"a deciding control copies with Control", kMove | kCopy, kMove | kCopy, kKeyControl, true, kCopy},
        {"Shift means nothing to a deciding control", kMove | kCopy, kMove | kCopy, kKeyShift, true, kMove},
        {"unpack and copy give copy when copying", kUnpack | kCopy, kEverything, 0, false, kCopy},
        {"unpack and copy give copy when moving", kUnpack | kCopy, kEverything, kKeyShift, false, kCopy},
        {"move alone either way", kMove, kEverything, 0, false, kMove},
        {"a source offering nothing", kEverything, kEffectNone, 0, false, kEffectNone},
        {"the drag allows no copy", kMove | kCopy, kMove, 0, false, kMove},
        {"link before other when copying", kLink | kOther, kLink | kOther, 0, false, kLink},
        {"other before link when moving", kLink | kOther, kLink | kOther, kKeyShift, false, kOther},
        {"unpack comes last", kUnpack | kOther, kUnpack | kOther, 0, false, kOther},
        {"unpack alone", kUnpack, kUnpack | kCopy, kKeyShift, false, kUnpack},
        {"nothing in common", kCopy, kMove, 0, false, kEffectNone},
    };
    for (const auto& c : cases)
    {
        Session drag;
        drag.allowedEffects = c.allowed;
        drag.keyState = c.keys;
        drag.chosenEffect = kLink; // an earlier answer is replaced, also by none
        DropQuery answer;
        EXPECT_EQ(chooseDropEffect(answer, drag, c.candidates, c.controlDecides), c.chosen) << c.what;
        EXPECT_EQ(answer.effect, static_cast<std::uint32_t>(c.chosen)) << c.what;
        EXPECT_EQ(drag.chosenEffect, static_cast<std::uint32_t>(c.chosen)) << c.what;
    }
}

// An empty argument name stands for %1, any other name for {name}. That is why "Move To {folder}"
// stays as it is without a name, although a value is set. Only the first %1 is filled.
TEST(DragDrop, ShownTextFillsThePlaceholder)
{
    const struct
    {
        const char* text;
        const char* name;
        const char* value;
        const char* shown;
    } cases[] = {
        {"install '%1'", "", "Dark Pads", "install 'Dark Pads'"},
        {"Move To {folder}", "folder", "Pads", "Move To Pads"},
        {"Move To {folder}", "", "Pads", "Move To {folder}"},
        {"Not Allowed", "", "", "Not Allowed"},
        {"'%1' and '%1'", "", "A", "'A' and '%1'"},
    };
    for (const auto& c : cases)
    {
        DropQuery q;
        q.text = c.text;
        q.argumentName = c.name;
        q.argumentValue = c.value;
        EXPECT_EQ(shownText(q), c.shown) << c.text;
    }
    EXPECT_EQ(DropQuery{}.text, "Not Allowed");
}

// The message and the filled-in text are each held in 259 UTF-16 units.
TEST(DragDrop, ShownTextCutsLongTextsAtTheDescriptionsLength)
{
    DropQuery q;
    q.text = std::string(300, 'm');
    EXPECT_EQ(shownText(q), std::string(259, 'm'));

    // The limit applies to the argument by itself, before it is inserted. The accented letter
    // takes two bytes but one UTF-16 unit, so 258 + 1 = 259 units fit and "zz" is dropped. The "!"
    // still follows, which makes 260 units in all.
    q.text = "%1!";
    q.argumentValue = std::string(258, 'a') + "\xC3\xA9" + "zz";
    EXPECT_EQ(shownText(q), std::string(258, 'a') + "\xC3\xA9" + "!");
    // 258 + 2 = 260 units would pass the limit, so the character is left out whole instead of
    // being cut into half a surrogate pair.
    q.argumentValue = std::string(258, 'a') + "\xF0\x9F\x8E\xB9"; // two units: no room for it
    EXPECT_EQ(shownText(q), std::string(258, 'a') + "!");
}

} // namespace
