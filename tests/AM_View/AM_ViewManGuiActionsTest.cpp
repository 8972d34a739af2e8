// GUI actions: what the open actions let through to the desktop, the submission code, and
// the alignment tools with their undo step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_View/AM_GuiActionOpen.h"
#include "ControlTreeRig.h"
#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"

using control_rig::ControlTree;

namespace
{
// Packs four characters into one number with the first in the highest byte, so \"undo\" becomes
// 0x756E646F. The casts to an unsigned byte keep a character above 127 from spilling sign bits
// into the bytes before it. The string must hold at least four characters.
constexpr std::uint32_t code(const char* c)
{
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

// Stands in for xdg-open: the tests must never start a browser or a file manager.
struct RecordingOpener
{
    std::vector<std::string> opened;
    RecordingOpener()
    {
        // The lambda captures this, so the recorder must stay in place while it is installed. It
        // answers true, as if the target had been opened.
        AM_GuiActionOpen::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    // Takes the lambda out again before the vector it writes to goes away.
    ~RecordingOpener() { AM_GuiActionOpen::setOpener({}); }
};

struct LocalFiles
{
    std::filesystem::path dir;
    LocalFiles()
    {
        // A writable array and not a literal, because mkdtemp replaces the trailing X characters
        // in place.
        char pattern[] = "/tmp/sarvo_guiaction_XXXXXX";
        dir = ::mkdtemp(pattern);
        write("notes.txt", 0644);
        write("run.sh", 0755);
        // The file has no execute bit, so a refusal has to come from the name; the capital D
        // checks that the extension is compared without regard to case.
        write("Tool.Desktop", 0644);
        std::filesystem::create_directory(dir / "Folder");
        ::mkfifo((dir / "pipe").c_str(), 0644);
    }
    ~LocalFiles() { std::filesystem::remove_all(dir); }
    void write(const char* name, ::mode_t mode)
    {
        // The stream is a temporary and is closed at the end of this statement, so the file exists
        // when its mode is set. Setting the mode explicitly makes it exact, since the mode of a
        // newly created file also depends on the umask.
        std::ofstream(dir / name) << "x\n";
        ::chmod((dir / name).c_str(), mode);
    }
    std::string operator/(const char* name) const { return (dir / name).string(); }
};
} // namespace

TEST(GuiActions, OpenActionsPassOnlyWebAddressesAndHarmlessLocalTargets)
{
    RecordingOpener opener;
    LocalFiles files;
    ControlTree tree;

    struct Case
    {
        const char* action;
        std::string text;
        // Tells a missing text from an empty one: when false the action gets a null pointer,
        // whatever text holds.
        bool hasText;
        std::string opened; // empty: refused
    };
    const Case cases[] = {
        {"_web", "https://example.org/page?a=1", true, "https://example.org/page?a=1"},
        {"_lnk", "HTTP://example.org", true, "HTTP://example.org"},
        {"_lnk", "", false, AM_GuiActionOpen::kHomePage}, // no target: our home page
        {"_web", "", false, AM_GuiActionOpen::kHomePage},
        {"_lnk", "file:///etc/passwd", true, ""},
        {"_web", "ssh://host", true, ""},
        {"_lnk", "javascript:alert(1)", true, ""},
        {"_lnk", "https://", true, ""},                          // no host
        {"_lnk", "https://example.org/a b", true, ""},            // a blank would split the address
        {"_lnk", files / "notes.txt", true, ""},                  // a path is no link
        {"_dir", files / "Folder", true, files / "Folder"},
        {"_dir", files / "notes.txt", true, files / "notes.txt"},
        {"_dir", files / "run.sh", true, ""},                     // executable
        {"_dir", files / "Tool.Desktop", true, ""},               // desktop entry starts a program
        {"_dir", files / "pipe", true, ""},                       // neither folder nor regular file
        {"_dir", files / "missing", true, ""},
        {"_dir", "https://example.org", true, ""},
        {"_dir", "", false, ""},
        {"mmCC", "https://example.org", true, ""},                // the message-box codes do nothing
        {"zzzz", "https://example.org", true, ""},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty record, so an address left by the case before cannot be
        // taken for this one's.
        opener.opened.clear();
        tree.viewMan.executeGuiAction(code(c.action),
                                      c.hasText ? c.text.c_str() : nullptr, 0);
        // The message reads front() only when the check has failed, and then the list has an
        // entry, so an empty list is never read.
        if (c.opened.empty())
            EXPECT_TRUE(opener.opened.empty()) << c.action << " " << c.text << " opened " << opener.opened.front();
        else
            EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.action << " " << c.text;
    }
}

TEST(GuiActions, SubmissionCodeKeepsItsCharactersAndOpensOnlyUpTo31)
{
    RecordingOpener opener;
    const char text[] = "ab-c d!?9xZ";
    // The blank is dropped, the letters become capitals and the hyphen and punctuation stay.
    // sizeof counts the terminating zero too, and it does not show up in the result.
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(text, sizeof text), "AB-CD!?9XZ");
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(text, 3), "AB-") << "the block's length bounds the walk";
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(nullptr, 10), "");

    // At most 256 bytes are read, whatever the block's length.
    const std::string longText(300, 'a');
    // Of the 300 letters 256 are left, so the limit also cuts text that has no terminating zero
    // within that range.
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(longText.c_str(), longText.size()).size(), 256u);

    const std::string kept31(31, 'Q');
    // The text has 33 characters, 31 letters plus a blank and a dot, and after filtering exactly
    // the 31 that an address accepts.
    const std::string address = AM_GuiActionOpen::submissionAddress(AM_GuiActionOpen::submissionCode(
        (kept31 + " .").c_str(), 33)); // the dropped blank and dot do not count
    EXPECT_EQ(address, std::string(AM_GuiActionOpen::kSubmissionPage) + "?code=" + kept31);
    EXPECT_TRUE(AM_GuiActionOpen::openLink(address.c_str()));
    EXPECT_EQ(opener.opened.size(), 1u);
    // One character over the limit gives an empty address and not a shortened code.
    EXPECT_EQ(AM_GuiActionOpen::submissionAddress(std::string(32, 'Q')), "");

    // Without an instance to ask, the action cannot be this product's: nothing opens.
    ControlTree tree;
    tree.viewMan.executeGuiAction(code("_pst"), nullptr, 0);
    // The count is still the one from openLink above.
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(GuiActions, AligningNeedsSeveralSelectedAndIsOneUndoStep)
{
    ControlTree tree;
    // The first control has its left edge at 10, top at 40, right edge at 30 and bottom at 60; the
    // expected positions further down are worked out from these.
    auto* first = tree.add(tree.root, {10, 40, 20, 20});
    auto* second = tree.add(tree.root, {50, 70, 20, 30});
    auto* third = tree.add(tree.root, {90, 10, 10, 10});

    tree.viewMan.updateSelection(second, false);
    tree.viewMan.executeGuiAction(code("alnt"), nullptr, 0);
    EXPECT_FLOAT_EQ(second->getBounds().y, 70.0f) << "one selected control has nothing to line up on";

    // The null call empties the selection, so that the first control is selected first and becomes
    // the one the others line up on.
    tree.viewMan.updateSelection(nullptr, true);
    for (AM_ViewControl* c : {first, second, third}) tree.viewMan.updateSelection(c, false);
    ASSERT_EQ(tree.viewMan.getSelection(), first);

    struct Case
    {
        const char* action;
        float x2, y2, x3, y3; // second and third control afterwards
    };
    // Top and left copy 40 and 10. Bottom and right subtract each control's own size: the second
    // is 30 high and lands at 60 - 30 = 30, the third is 10 wide and lands at 30 - 10 = 20.
    const Case cases[] = {
        {"alnt", 50, 40, 90, 40},
        {"alnb", 50, 30, 90, 50},
        {"alnl", 10, 70, 10, 10},
        {"alnr", 10, 70, 20, 10},
    };
    for (const Case& c : cases)
    {
        // Moves by the difference to the starting place, so each case begins with the same layout
        // whatever the one before did.
        second->moveBy(50 - second->getBounds().x, 70 - second->getBounds().y, false, false);
        third->moveBy(90 - third->getBounds().x, 10 - third->getBounds().y, false, false);
        tree.viewMan.executeGuiAction(code(c.action), nullptr, 0);
        EXPECT_FLOAT_EQ(first->getBounds().x, 10.0f) << c.action;
        EXPECT_FLOAT_EQ(first->getBounds().y, 40.0f) << c.action;
        EXPECT_FLOAT_EQ(second->getBounds().x, c.x2) << c.action;
        EXPECT_FLOAT_EQ(second->getBounds().y, c.y2) << c.action;
        EXPECT_FLOAT_EQ(third->getBounds().x, c.x3) << c.action;
        EXPECT_FLOAT_EQ(third->getBounds().y, c.y3) << c.action;
    }

    // The last alignment comes back whole in one undo.
    tree.viewMan.executeGuiAction(code("undo"), nullptr, 0);
    // The last case was the right alignment, so undo brings both controls back to the x they had
    // before it, and redo moves the third to 20 again.
    EXPECT_FLOAT_EQ(second->getBounds().x, 50.0f);
    EXPECT_FLOAT_EQ(third->getBounds().x, 90.0f);
    tree.viewMan.executeGuiAction(code("redo"), nullptr, 0);
    EXPECT_FLOAT_EQ(third->getBounds().x, 20.0f);
}

TEST(GuiActions, MpeSetAllPicksEachValueByItsDisplayTextAndLogsWhatIsMissing)
{
    TestLogCapture log;
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    struct Wanted
    {
        const char* module;
        const char* parameter;
        const char* text;
    };
    // These texts are what the display must show after the action, not raw values, so the check
    // does not depend on how a parameter numbers its choices.
    const Wanted wanted[] = {
        {"MPE", "Status", "On"},  {"PCore", "CtrlA", "CC 74 Sound 5"}, {"VCC", "Mode", "poly"},
        {"VCC", "PB", "MPE"},     {"VCC", "PBD", "MPE"},               {"Voice", "Logic", "P5Poly"},
    };
    // One parameter shown by a control: only it gets no "did not find control" line.
    RecordingControl knob(&editor.viewMan);
    AM_ParameterPort port{0, &knob, -1};
    const AM_ParamInfo* mode = editor.parameter("VCC", "Mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(vi.connect(&port, mode->ParamID, true));

    editor.viewMan.executeGuiAction(code("smpe"), nullptr, 0);

    std::int32_t found = 0;
    for (const Wanted& w : wanted)
    {
        const std::string where = std::string(w.module) + "::" + w.parameter;
        const AM_ParamInfo* p = editor.parameter(w.module, w.parameter);
        // A product may lack some of these parameters. The action then has to log that once, and
        // there is no value to compare.
        if (!p)
        {
            EXPECT_EQ(TestLogCapture::countEqual("MPE Set All Action: did not find param " + where), 1) << where;
            continue;
        }
        ++found;
        AM_View_Interface::ValueString text;
        vi.getParameterDisplayForValue(text, p->ParamID, vi.getParameterValue(p->ParamID, false), 0);
        EXPECT_EQ(text.text(), w.text) << where;
        // The two pointers come from the same table, so comparing addresses is enough to find the
        // one parameter that has the knob.
        const bool connected = p == mode;
        EXPECT_EQ(TestLogCapture::countEqual("MPE Set All Action: did not find control for param " + where),
                  connected ? 0 : 1)
            << where;
    }
    // Without this the test would pass on a product that has none of the parameters, having
    // checked only log lines.
    EXPECT_GT(found, 0) << "the product should have some of the MPE parameters";
}
