#include "platform/AM_DragDrop.h"

#include <gtest/gtest.h>

namespace
{

using namespace AM_DragDrop;

struct EffectCase
{
    const char* what;
    std::uint32_t accepted, allowed;
    bool preferCopy;
    std::uint32_t chosen;
};

TEST(DragDrop, ChoosesTheFirstEffectBothSidesAllow)
{
    const EffectCase cases[] = {
        {"copy preferred", kMove | kCopy, kMove | kCopy, true, kCopy},
        {"move preferred", kMove | kCopy, kMove | kCopy, false, kMove},
        {"the drag allows no copy", kMove | kCopy, kMove, true, kMove},
        {"link before other when copying", kLink | kOther, kLink | kOther, true, kLink},
        {"other before link when moving", kLink | kOther, kLink | kOther, false, kOther},
        {"unpack comes last", kUnpack | kOther, kUnpack | kOther, true, kOther},
        {"unpack alone", kUnpack, kUnpack | kCopy, false, kUnpack},
        {"nothing in common", kCopy, kMove, true, kEffectNone},
    };
    for (const auto& c : cases)
    {
        Session drag;
        drag.allowedEffects = c.allowed;
        drag.chosenEffect = kLink; // an earlier answer is replaced, also by none
        DropQuery answer;
        EXPECT_EQ(chooseDropEffect(answer, drag, c.accepted, c.preferCopy), c.chosen) << c.what;
        EXPECT_EQ(answer.effect, c.chosen) << c.what;
        EXPECT_EQ(drag.chosenEffect, c.chosen) << c.what;
    }
}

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

} // namespace
