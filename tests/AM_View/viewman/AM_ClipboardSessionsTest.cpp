#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/viewman/AM_ViewClipboard.h"

namespace
{

// The system clipboard as a script: what each copy published, and what a paste finds.
struct ScriptedSystem : AM_ViewClipboard
{
    // One entry per copy() call, so its size counts commits and back() is the latest one.
    std::vector<std::vector<std::string>> published;
    // An empty optional means the system has nothing to offer, which differs from offering an
    // empty item list.
    std::optional<AM_Clipboard::Items> offered;

    std::optional<AM_Clipboard::Items> paste() override { return offered; }
    void copy(AM_Clipboard::Items items) override
    {
        std::vector<std::string> texts;
        // An item without text under kTextKey is recorded as "?", so it still shows up in a
        // comparison instead of vanishing.
        for (const AM_Clipboard::Item& item : items.items())
            texts.push_back(item.getText(kTextKey).value_or("?"));
        published.push_back(texts);
    }
};

AM_Clipboard::Item textItem(const std::string& text)
{
    AM_Clipboard::Item item;
    item.setString(text, AM_ViewClipboard::kTextKey);
    return item;
}

std::vector<std::string> texts(const AM_Clipboard::Clipboard& clipboard)
{
    std::vector<std::string> out;
    for (const AM_Clipboard::Item& item : clipboard.items.items())
        out.push_back(item.getText(AM_ViewClipboard::kTextKey).value_or("?"));
    return out;
}

} // namespace

TEST(ClipboardSessions, WritersOfOneSessionMakeOneCommit)
{
    ScriptedSystem system;
    AM_ClipboardSessions sessions(&system);
    {
        auto first = sessions.getCopySession();
        first->add(textItem("old"));
    }
    ASSERT_EQ(system.published.size(), 1u);

    {
        auto first = sessions.getCopySession();
        auto second = sessions.getCopySession();
        EXPECT_EQ(first, second) << "a holder's session is shared";
        first->add(textItem("a"));
        second->add(textItem("b"));
        // Dropping one of two holders must not commit. The second holder goes at the closing
        // brace, and only then does the published count rise from 1 to 2.
        first.reset();
        EXPECT_EQ(system.published.size(), 1u) << "nothing goes while a writer still holds the session";
    }
    ASSERT_EQ(system.published.size(), 2u);
    EXPECT_EQ(system.published.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(sessions.moduleClipboard()), (std::vector<std::string>{"a", "b"}))
        << "the earlier copy is gone";

    // A session released without items touches neither clipboard.
    sessions.getCopySession().reset();
    EXPECT_EQ(system.published.size(), 2u);
    EXPECT_EQ(texts(sessions.moduleClipboard()), (std::vector<std::string>{"a", "b"}));
}

TEST(ClipboardSessions, CommitsKeepTagAndFlagsAndWithoutSystemStayInside)
{
    AM_ClipboardSessions sessions;
    {
        auto session = sessions.getCopySession();
        session->clipboard().tag = 77;
        session->clipboard().flags = 5;
        AM_Clipboard::Item item = textItem("x");
        // The same item now carries two formats, text and key 26, and formats() is expected to
        // list both in that order.
        item.setString("y", 26);
        session->add(std::move(item));
    }
    EXPECT_EQ(sessions.moduleClipboard().tag, 77u);
    EXPECT_EQ(sessions.moduleClipboard().flags, 5u);
    EXPECT_EQ(sessions.moduleClipboard().changeCount(), 1u);
    EXPECT_EQ(sessions.formats(), (std::vector<std::int32_t>{AM_ViewClipboard::kTextKey, 26}));
    auto paste = sessions.getPasteSession();
    // With no system clipboard to read, the session must still show the item committed inside the
    // module.
    paste->readFromPlatform();
    EXPECT_EQ(texts(paste->clipboard()), (std::vector<std::string>{"x"}));
}

TEST(ClipboardSessions, PasteSessionsReadTheSystemClipboard)
{
    ScriptedSystem system;
    AM_ClipboardSessions sessions(&system);
    AM_Clipboard::Items other;
    other.add(textItem("from elsewhere"));
    system.offered = other;
    auto paste = sessions.getPasteSession();
    EXPECT_EQ(sessions.getPasteSession(), paste);
    paste->readFromPlatform();
    EXPECT_EQ(texts(paste->clipboard()), (std::vector<std::string>{"from elsewhere"}));

    // A new owner that offers nothing the editor reads leaves nothing to paste: the editor's
    // older items must not come back.
    system.offered.reset();
    // The paste session is still held, so this second read replaces what the first one brought in.
    paste->readFromPlatform();
    EXPECT_TRUE(texts(sessions.moduleClipboard()).empty());
}
