/*
 * Feeds the view manager messages as the engine would send them, through receiveCom, and checks
 * what each subject leads to. The results are read from doubles: a table that keeps outgoing
 * messages, a clipboard held in memory and a dialog service that records boxes. Preferences,
 * clipboard copies and clipboard replies take effect within the call, while notice boxes are
 * queued until the runtime's exec entries run. Some outcomes show only in the log, so the tests
 * search its text as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/TableInterfaceRig.h"
#include "platform/AM_Dialogs.h"

namespace
{
// Keeps the messages the editor sends to the engine.
class MessageInterface : public TableInterface
{
public:
    MessageInterface() { finishTable(); }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        // Stores the three texts as strings of their own, so the record does not depend on how
        // long the caller's buffers live.
        sent.push_back({addressee, subject, body});
    }
    struct Sent
    {
        std::string addressee, subject, body;
    };
    std::vector<Sent> sent;
};

class FakeClipboard : public AM_ViewClipboard
{
public:
    // Returns a copy, so the contents can be pasted repeatedly; no value at all stands for an
    // empty clipboard.
    std::optional<AM_Clipboard::Items> paste() override { return contents; }
    void copy(AM_Clipboard::Items items) override { contents = std::move(items); }
    void setText(const std::string& text)
    {
        AM_Clipboard::Item item;
        item.setString(text, kTextKey);
        AM_Clipboard::Items items;
        items.add(std::move(item));
        contents = std::move(items);
    }
    std::optional<AM_Clipboard::Items> contents;
};

// Records the boxes the editor shows and answers OK.
class RecordingDialogs : public AM_DialogService
{
public:
    // Installs itself and remembers the service it replaced, which the destructor puts back. A
    // test therefore holds it as a local, and the replacement ends with that scope.
    RecordingDialogs() { previous = setDialogService(this); }
    ~RecordingDialogs() override { setDialogService(previous); }
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        boxes.push_back(request);
        return MessageBoxControl::OK;
    }
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest&) override { return {}; }
    std::vector<AM_MessageBoxRequest> boxes;
    AM_DialogService* previous = nullptr;
};

struct PreferenceSpy : AM_View_IPreferenceListener
{
    std::int32_t calls = 0;
    void preferenceChanged(const char*, const char*) override { ++calls; }
};

AM_ProcessDescription describe()
{
    AM_ProcessDescription d{};
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::strcpy(d.pluginName, "Message Test");
    return d;
}

// Takes each character's length from its lead byte, then checks that the bytes after it are
// continuation bytes. For C3 A9, C3 shifted right by 5 is 6, so two bytes are expected, and A9
// masked with C0 gives 80. A text cut after C3 fails because the second byte would lie past the
// end, and one starting with A9 fails because no lead pattern matches. Only this structure is
// checked, not which code points result.
bool validUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();)
    {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0u) != 0x80u) return false;
        i += n;
    }
    return true;
}
} // namespace

class EngineMessages : public prefs_test::SupportFolderTest
{
protected:
    MessageInterface vi;
    AM_ViewMan viewMan{&vi, nullptr};
    FakeClipboard clipboard;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        viewMan.setPluginDescription(describe());
        viewMan.setClipboard(&clipboard);
    }
    // Counts over the whole log, which keeps earlier lines, so callers compare the count before
    // and after a step. Moving on by one after a hit keeps find from returning the same place for
    // ever.
    static std::size_t cutLines()
    {
        const std::string text = log();
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find("Error: got more text from clipboard", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
    std::string audioPreference(const char* name)
    {
        // The marker makes a preference that was never stored visible in a comparison.
        return viewMan.getPreference("AudioPrefs", name, 0).value_or("<none>");
    }
};

TEST_F(EngineMessages, AudioPreferenceReportsAreStoredQuietly)
{
    // Set before the spy is registered, so this change is not counted. LIGHT then replaces a
    // different value, a real change that would have been reported.
    viewMan.setPreference("AudioPrefs", "SmoothMidiCtrls", "HEAVY", 0, 3, false);
    PreferenceSpy spy;
    viewMan.registerListenerToPreference("AudioPrefs", "SmoothMidiCtrls", 0, &spy);

    const struct
    {
        const char* body;
        const char* name;
        const char* stored;
    } cases[] = {{"SmoothMidiCtrls:LIGHT", "SmoothMidiCtrls", "LIGHT"},
                 {"Oversampling:a:b", "Oversampling", "a:b"},
                 {"NoColon", "NoColon", "<none>"}};
    // The body is split at its first colon: "Oversampling:a:b" stores "a:b" under Oversampling.
    // Without a colon nothing is stored and the log notes the failure.
    for (const auto& c : cases)
    {
        viewMan.receiveCom("COM_AUDIO_PREF_STATE_REPORT", c.body);
        EXPECT_EQ(audioPreference(c.name), c.stored) << c.body;
    }
    EXPECT_TRUE(logged("AM_ViewMan::receiveCom failed to parse COM_AUDIO_PREF_STATE_REPORT NoColon"));
    EXPECT_EQ(spy.calls, 0) << "nothing goes back towards the engine";
    EXPECT_TRUE(vi.sent.empty());
    // The spy is a local, so it must be unregistered before it goes out of scope.
    viewMan.unregisterListenerToPreference("AudioPrefs", "SmoothMidiCtrls", 0, &spy);
}

TEST_F(EngineMessages, NoticesWaitForTheTimerAndShowOncePerMessage)
{
    RecordingDialogs dialogs;
    // Sent twice on purpose: equal notices are not merged, so each gets its own box. With the two
    // after them that makes four, as the unknown subject adds none.
    viewMan.receiveCom("COM_LATENCY_EMERGENCY", "");
    viewMan.receiveCom("COM_LATENCY_EMERGENCY", "");
    viewMan.receiveCom("COM_WAVETABLE_MISSING", "odd{filename}name.wav");
    viewMan.receiveCom("COM_WARNING_DIALOG", "Careful");
    viewMan.receiveCom("NO_SUCH_SUBJECT", "ignored");
    EXPECT_TRUE(dialogs.boxes.empty()) << "no box opens inside the message poll";
    // The preference is written during the message itself; only the box waits.
    EXPECT_EQ(audioPreference("BaseLatencyBuffer16"), "YES");

    // Does by hand what the timer would do, and shows the queued boxes in the order their messages
    // came.
    viewMan.getRuntime().runExecEntries(viewMan);
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    EXPECT_EQ(dialogs.boxes[0].title, "Base Latency Reset");
    EXPECT_EQ(dialogs.boxes[1].title, "Base Latency Reset");
    EXPECT_EQ(dialogs.boxes[2].title, "File Missing");
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message. The braces in the file name must come through unchanged.
    EXPECT_EQ(dialogs.boxes[2].message.rfind("Wavetable file 'odd{filename}name.wav' could not be found", 0), 0u)
        << dialogs.boxes[2].message;
    EXPECT_EQ(dialogs.boxes[3].title, "Warning");
    EXPECT_EQ(dialogs.boxes[3].message, "Careful");
    viewMan.getRuntime().runExecEntries(viewMan);
    EXPECT_EQ(dialogs.boxes.size(), 4u) << "each task runs once";
}

TEST_F(EngineMessages, CopiedTextReachesTheClipboard)
{
    viewMan.receiveCom("COPY_STRING_TO_CLIPBOARD", "copied text");
    ASSERT_TRUE(clipboard.contents.has_value());
    EXPECT_EQ(clipboard.contents->getText(AM_ViewClipboard::kTextKey).value_or(""), "copied text");
}

TEST_F(EngineMessages, AClipboardRequestIsAnsweredWithWhatOneMessageCarriesCutAtACharacter)
{
    // The room for the body depends on the lengths of addressee and subject, as both share one
    // slot with it. Here the framing takes 38 characters and one more byte is needed, so the body
    // may be 39 bytes shorter than the slot.
    const std::size_t limit = AM_View_Interface::maxMessageBody("Knob", "STRING_FROM_CLIPBOARD_PASTED");
    ASSERT_LT(limit, AM_ViewMan::kMaxClipboardText);
    EXPECT_EQ(limit + std::strlen("\\@Knob\\#STRING_FROM_CLIPBOARD_PASTED\\+") + 1,
              static_cast<std::size_t>(AM_InterComObject::kSlotSize));

    std::string twoByte;
    // Made only of two-byte characters and longer than the limit, so an odd limit falls in the
    // middle of one.
    while (twoByte.size() < limit + 10)
        twoByte += "\xC3\xA9"; // é
    // A text of exactly the limit goes out whole and unlogged; one byte more is cut and logged.
    // For two-byte characters the cut moves back to a whole one: a limit of 101 would send 100
    // bytes, and 100 would send 100.
    const struct
    {
        std::string text;
        std::size_t sent;
        bool logs;
    } cases[] = {{"short", 5, false},
                 {std::string(limit, 'x'), limit, false},
                 {std::string(limit + 1, 'x'), limit, true},
                 {twoByte, limit - (limit % 2), true}};
    for (const auto& c : cases)
    {
        vi.sent.clear();
        clipboard.setText(c.text);
        const std::size_t cutsBefore = cutLines();
        viewMan.receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Knob");
        ASSERT_EQ(vi.sent.size(), 1u);
        EXPECT_EQ(vi.sent[0].addressee, "Knob");
        EXPECT_EQ(vi.sent[0].subject, "STRING_FROM_CLIPBOARD_PASTED");
        EXPECT_EQ(vi.sent[0].body.size(), c.sent) << c.text.size();
        EXPECT_TRUE(validUtf8(vi.sent[0].body));
        EXPECT_EQ(cutLines() - cutsBefore, c.logs ? 1u : 0u) << c.text.size();
    }
    // The log gives the full length and the limit, not the length sent, which can be one byte
    // less.
    EXPECT_TRUE(logged("(" + std::to_string(twoByte.size()) + " chars). Will cut after " + std::to_string(limit) +
                       " chars."));

    vi.sent.clear();
    clipboard.contents.reset();
    viewMan.receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Knob");
    // The request is answered even when there is nothing to paste, so the one who asked still gets
    // a reply.
    ASSERT_EQ(vi.sent.size(), 1u);
    EXPECT_EQ(vi.sent[0].body, "") << "an empty clipboard answers an empty text";
}
