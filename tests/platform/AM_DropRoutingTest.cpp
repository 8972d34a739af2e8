/*
 * Checks how RoutedDrop tells whether the feedback beside the pointer has to be refreshed.
 * setNotAllowed and noteFeedback both compare the answer held so far with the new one, set
 * feedbackChanged, and then replace the answer.
 */
#include "platform/AM_DropRouting.h"

#include <gtest/gtest.h>

using namespace AM_DragDrop;

// Over a place that takes nothing the drag shows "Not Allowed" and would do nothing; the
// platform refreshes its feedback only when something else was shown before.
TEST(DropFeedback, NotAllowedShowsItsTextAndFlagsOnlyAChange)
{
    RoutedDrop drop;
    drop.resetAnswer();
    drop.setNotAllowed();
    EXPECT_FALSE(drop.feedbackChanged) << "nothing was shown";
    EXPECT_EQ(drop.answer.text, "Not Allowed");
    EXPECT_EQ(shownText(drop.answer), "Not Allowed");

    // Stands for an earlier target's answer. All of it has to go: a leftover effect or count would
    // still describe a drop that can no longer happen.
    drop.answer.text = "Copy %1";
    drop.answer.argumentValue = "Bass";
    drop.answer.effect = kCopy;
    drop.answer.count = 2;
    drop.setNotAllowed();
    EXPECT_TRUE(drop.feedbackChanged);
    EXPECT_EQ(drop.answer.effect, kEffectNone);
    EXPECT_EQ(drop.answer.count, 0);
    EXPECT_EQ(shownText(drop.answer), "Not Allowed") << "no argument left";
}

// Text and argument count only as far as they are visible. With both texts empty, arguments "A"
// and "B" look the same, so nothing is flagged; clearing a shown text is a change even with the
// same argument.
TEST(DropFeedback, AReceiversAnswerFlagsWhatTheUserWouldSeeChange)
{
    struct Case
    {
        const char* what;
        const char *text, *argument, *newText, *newArgument;
        bool changed;
    };
    const Case cases[] = {
        {"another text", "Copy %1", "A", "Move %1", "A", true},
        {"the same text, another argument", "Copy %1", "A", "Copy %1", "B", true},
        {"the same text and argument", "Copy %1", "A", "Copy %1", "A", false},
        {"both empty, arguments differ", "", "A", "", "B", false},
        {"shown text cleared", "Copy %1", "A", "", "A", true},
    };
    for (const Case& c : cases)
    {
        RoutedDrop drop;
        drop.answer.text = c.text;
        drop.answer.argumentValue = c.argument;
        DropQuery reply;
        reply.text = c.newText;
        reply.argumentValue = c.newArgument;
        reply.effect = kMove;
        drop.noteFeedback(reply);
        EXPECT_EQ(drop.feedbackChanged, c.changed) << c.what;
        // The reply is taken over in the rows without a flag too, so the next comparison starts
        // from the latest answer.
        EXPECT_EQ(drop.answer.text, c.newText) << c.what;
        EXPECT_EQ(drop.answer.effect, kMove) << c.what;
    }
}
