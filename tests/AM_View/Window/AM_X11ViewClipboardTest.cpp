#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AM_View/Window/AM_X11ViewClipboard.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "support/XvfbServer.h"

namespace
{
XvfbServer& x11ViewClipboardXvfb()
{
    static XvfbServer s;
    return s;
}

std::unique_ptr<AM_X11Clipboard> openSelection()
{
    std::string error;
    auto selection = AM_X11Clipboard::open(x11ViewClipboardXvfb().displayName().c_str(), error);
    EXPECT_TRUE(selection) << error;
    return selection;
}
} // namespace

TEST(X11ViewClipboard, OwnCopiesComeBackWholeAndOthersAreReadOncePerOwner)
{
    SARVO_REQUIRE_XVFB(x11ViewClipboardXvfb());
    std::unique_ptr<AM_X11Clipboard> ours = openSelection();
    std::unique_ptr<AM_X11Clipboard> theirs = openSelection();
    ASSERT_TRUE(ours && theirs);
    AM_X11ViewClipboard clipboard(*ours);

    // Our own copy is pasted as written, the entry no other program reads included.
    AM_Clipboard::Item item;
    item.setString("copied", AM_ViewClipboard::kTextKey);
    item.setString("internal", 27);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    clipboard.copy(std::move(items));
    ASSERT_TRUE(ours->owns());
    std::optional<AM_Clipboard::Items> pasted = clipboard.paste();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->getText(27), "internal");

    // Another editor copies: its text is read while it answers ...
    ASSERT_TRUE(theirs->publish(
        []
        {
            AM_Clipboard::Items other;
            AM_Clipboard::Item text;
            text.setString("from the other editor", AM_ViewClipboard::kTextKey);
            other.add(std::move(text));
            return other;
        }()));
    AM_X11Clipboard& other = *theirs;
    ours->setWaitHook([&other] { other.pump(); });
    EXPECT_EQ(clipboard.pasteText(), "from the other editor");
    EXPECT_FALSE(ours->owns());

    // ... and kept while it keeps the selection, even when it no longer answers.
    ours->setWaitHook(nullptr);
    AM_X11Clipboard::Limits quick;
    quick.timeoutMs = 100;
    ours->setLimits(quick);
    if (ours->followsOwner())
    {
        EXPECT_EQ(clipboard.pasteText(), "from the other editor");
    }

    // Copying text through the one text path replaces it for the other editor too.
    clipboard.copyText("again ours");
    theirs->setWaitHook([&] { ours->pump(); });
    std::optional<AM_Clipboard::Items> seen = theirs->read();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->getText(AM_ViewClipboard::kTextKey), "again ours");
    theirs->setWaitHook(nullptr);
}
