// The engine's clipboard messages under Xvfb: text the engine copies is read by another X
// client from the CLIPBOARD selection, and that client's text answers the engine's request.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_X11ViewClipboard.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/support/XvfbServer.h"

namespace
{
// Runs an AM_ViewMan on one X clipboard connection and plays the other program with a second
// connection to the same Xvfb server. Both ends live on one thread, so whichever side reads gets a
// wait hook that pumps the other, which could not answer otherwise. Text first goes out through
// COPY_STRING_TO_CLIPBOARD, then the second client publishes its own and
// REQUEST_STRING_FROM_CLIPBOARD brings it in, the reply ending up in ReplyInterface.
XvfbServer& engineClipboardUnderXXvfb()
{
    static XvfbServer s;
    return s;
}

// Keeps the replies the editor sends to the engine.
class ReplyInterface : public TableInterface
{
public:
    ReplyInterface() { finishTable(); }
    void sendInterComMessage(const char* addressee, const char*, const char* body) override
    {
        replies.push_back(std::string(addressee) + ": " + body);
    }
    std::vector<std::string> replies;
};

AM_Clipboard::Items textItems(const std::string& text)
{
    AM_Clipboard::Item item;
    item.setString(text, AM_ViewClipboard::kTextKey);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    return items;
}
} // namespace

TEST(EngineClipboardUnderX, CopiedTextReachesAnotherClientAndItsTextAnswersARequest)
{
    SARVO_REQUIRE_XVFB(engineClipboardUnderXXvfb());
    std::string error;
    std::unique_ptr<AM_X11Clipboard> ours = AM_X11Clipboard::open(engineClipboardUnderXXvfb().displayName().c_str(), error);
    ASSERT_TRUE(ours) << error;
    std::unique_ptr<AM_X11Clipboard> theirs = AM_X11Clipboard::open(engineClipboardUnderXXvfb().displayName().c_str(), error);
    ASSERT_TRUE(theirs) << error;
    AM_X11ViewClipboard clipboard(*ours);
    ReplyInterface vi;
    AM_ViewMan viewMan(&vi, nullptr);
    viewMan.setClipboard(&clipboard);

    const std::string copied = "Cutoff 1.2 kHz \xC3\xA9"; // with a two-byte character
    viewMan.receiveCom("COPY_STRING_TO_CLIPBOARD", copied.c_str());
    EXPECT_TRUE(ours->owns());
    AM_X11Clipboard& editorSide = *ours;
    theirs->setWaitHook([&editorSide] { editorSide.pump(); });
    std::optional<AM_Clipboard::Items> seen = theirs->read();
    ASSERT_TRUE(seen) << "the other client got no answer";
    // The bytes C3 A9 have to come back unchanged. A conversion to Latin-1 on the way would give
    // the single byte E9 and fail here.
    EXPECT_EQ(seen->getText(AM_ViewClipboard::kTextKey).value_or(""), copied);
    // Cleared before the roles swap: from here on this client owns the selection and the editor's
    // side does the waiting.
    theirs->setWaitHook(nullptr);

    ASSERT_TRUE(theirs->publish(textItems("from another program")));
    AM_X11Clipboard& otherSide = *theirs;
    ours->setWaitHook([&otherSide] { otherSide.pump(); });
    viewMan.receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Knob");
    ours->setWaitHook(nullptr);
    // The body of the request names who gets the text, so the reply is addressed to Knob.
    EXPECT_EQ(vi.replies, std::vector<std::string>{"Knob: from another program"});
    viewMan.setClipboard(nullptr);
}
