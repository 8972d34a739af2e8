// GUI actions: what the open actions let through to the desktop, the submission code, and
// the alignment tools with their undo step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_GuiActionOpen.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/ControlTreeRig.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/LogCapture.h"

using control_rig::ControlTree;

namespace
{
// Packs a four-letter action name into one integer with the first letter in the top byte, so
// "_web" becomes 0x5F776562. The string must hold at least four characters, since nothing checks
// its length.
constexpr std::uint32_t code(const char* c)
{
    // Going through uint8_t first keeps a character with its high bit set from being sign-extended
    // into the bytes above it.
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

// Stands in for xdg-open: the tests must never start a browser or a file manager.
struct RecordingOpener
{
    // Targets in the order the actions handed them over, so a test can check both the text and the
    // number of openings.
    std::vector<std::string> opened;
    RecordingOpener()
    {
        // The callback holds a pointer to this object, which therefore has to stay where it was
        // built until the destructor takes the callback out again. Returning true tells the action
        // that opening worked.
        AM_GuiActionOpen::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    // An empty function removes the callback. Without this a later open would write into a
    // recorder that no longer exists.
    ~RecordingOpener() { AM_GuiActionOpen::setOpener({}); }
};

// Real files in a fresh temporary directory, because the verdict on a local target depends on what
// is on disk: its kind, its mode bits and its name.
struct LocalFiles
{
    std::filesystem::path dir;
    LocalFiles()
    {
        // mkdtemp() replaces the six X characters in place, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/sarvo_guiaction_XXXXXX";
        dir = ::mkdtemp(pattern);
        write("notes.txt", 0644);
        write("run.sh", 0755);
        // Written without execute permission on purpose: the refusal expected for it can then come
        // from the name alone, and the capitals show that the ending is matched without regard to
        // case.
        write("Tool.Desktop", 0644);
        std::filesystem::create_directory(dir / "Folder");
        ::mkfifo((dir / "pipe").c_str(), 0644);
    }
    // Removes the whole tree, so a run leaves neither the files nor the pipe behind.
    ~LocalFiles() { std::filesystem::remove_all(dir); }
    // The stream is a temporary and closes at the end of its statement. The mode is set afterwards
    // because a newly created file's mode is cut by the process's umask, which chmod() is not.
    void write(const char* name, ::mode_t mode)
    {
        std::ofstream(dir / name) << "x\n";
        ::chmod((dir / name).c_str(), mode);
    }
    std::string operator/(const char* name) const { return (dir / name).string(); }
};
} // namespace

// One table holds each action, its text and the target expected to reach the opener. The rows
// share one control tree and one recorder, so a row must not depend on what an earlier one opened.
TEST(GuiActions, OpenActionsPassOnlyWebAddressesAndHarmlessLocalTargets)
{
    RecordingOpener opener;
    LocalFiles files;
    ControlTree tree;

    struct Case
    {
        const char* action;
        std::string text;
        // Tells an absent text from a text that happens to be empty: a row with false passes a
        // null pointer to the action.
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
        // Forgets the previous row's target. Otherwise a refused row would fail because of the
        // accepted one before it.
        opener.opened.clear();
        tree.viewMan.executeGuiAction(code(c.action),
                                      c.hasText ? c.text.c_str() : nullptr, 0);
        // The failure message reads front(), which gtest evaluates just when the expectation has
        // failed, and then the vector holds at least one entry.
        if (c.opened.empty())
            EXPECT_TRUE(opener.opened.empty()) << c.action << " " << c.text << " opened " << opener.opened.front();
        else
            EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.action << " " << c.text;
    }
}

// Follows a code through its three stages: the characters are filtered by submissionCode(), put
// behind the page address by submissionAddress(), and the result is given to openLink().
TEST(GuiActions, SubmissionCodeKeepsItsCharactersAndOpensOnlyUpTo31)
{
    RecordingOpener opener;
    const char text[] = "ab-c d!?9xZ";
    // sizeof counts the closing zero byte too, so twelve bytes go in. Ten characters come out: the
    // letters are raised to capitals, and the blank and the zero byte are dropped.
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(text, sizeof text), "AB-CD!?9XZ");
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(text, 3), "AB-") << "the block's length bounds the walk";
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(nullptr, 10), "");

    // At most 256 bytes are read, whatever the block's length.
    const std::string longText(300, 'a');
    // The size is 256 and not 300, so a long block gives a cut code here and not an empty one.
    EXPECT_EQ(AM_GuiActionOpen::submissionCode(longText.c_str(), longText.size()).size(), 256u);

    // Thirty-one is the longest code that still gets an address. With the blank and the dot 33
    // bytes are passed in, which shows that the limit applies after filtering.
    const std::string kept31(31, 'Q');
    const std::string address = AM_GuiActionOpen::submissionAddress(AM_GuiActionOpen::submissionCode(
        (kept31 + " .").c_str(), 33)); // the dropped blank and dot do not count
    EXPECT_EQ(address, std::string(AM_GuiActionOpen::kSubmissionPage) + "?code=" + kept31);
    EXPECT_TRUE(AM_GuiActionOpen::openLink(address.c_str()));
    EXPECT_EQ(opener.opened.size(), 1u);
    // One character more and the address is empty, so there is nothing to open. The code is not
    // shortened to fit.
    EXPECT_EQ(AM_GuiActionOpen::submissionAddress(std::string(32, 'Q')), "");

    // Without an instance to ask, the action cannot be this product's: nothing opens.
    ControlTree tree;
    tree.viewMan.executeGuiAction(code("_pst"), nullptr, 0);
    // The one opening counted here is the openLink() call above; the action has added none.
    EXPECT_EQ(opener.opened.size(), 1u);
}

// The control at the head of the selection is the reference and stays put while the others take
// over its edge. The same three controls serve all four alignments, so they are put back before
// each.
TEST(GuiActions, AligningNeedsSeveralSelectedAndIsOneUndoStep)
{
    ControlTree tree;
    auto* first = tree.add(tree.root, {10, 40, 20, 20});
    auto* second = tree.add(tree.root, {50, 70, 20, 30});
    auto* third = tree.add(tree.root, {90, 10, 10, 10});

    // With false the control is added to the selection, and a null control with true empties it.
    // The loop further down relies on both to go from one selected control to three.
    tree.viewMan.updateSelection(second, false);
    tree.viewMan.executeGuiAction(code("alnt"), nullptr, 0);
    EXPECT_FLOAT_EQ(second->getBounds().y, 70.0f) << "one selected control has nothing to line up on";

    tree.viewMan.updateSelection(nullptr, true);
    for (AM_ViewControl* c : {first, second, third}) tree.viewMan.updateSelection(c, false);
    ASSERT_EQ(tree.viewMan.getSelection(), first);

    struct Case
    {
        const char* action;
        float x2, y2, x3, y3; // second and third control afterwards
    };
    // The first control spans 10 to 30 across and 40 to 60 down. Aligning bottoms puts the second,
    // 30 high, at 60 - 30 = 30 and the third, 10 high, at 50. Aligning right edges gives 30 - 20 =
    // 10 and 30 - 10 = 20.
    const Case cases[] = {
        {"alnt", 50, 40, 90, 40},
        {"alnb", 50, 30, 90, 50},
        {"alnl", 10, 70, 10, 10},
        {"alnr", 10, 70, 20, 10},
    };
    for (const Case& c : cases)
    {
        // moveBy() takes an offset, so the distance from the present place to the starting place
        // is worked out first. These starting places are also what the undo after the loop has to
        // bring back.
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
    // The last row left the second control at 10 and the third at 20. Both being back after a
    // single undo shows that the alignment was recorded as one step.
    EXPECT_FLOAT_EQ(second->getBounds().x, 50.0f);
    EXPECT_FLOAT_EQ(third->getBounds().x, 90.0f);
    tree.viewMan.executeGuiAction(code("redo"), nullptr, 0);
    EXPECT_FLOAT_EQ(third->getBounds().x, 20.0f);
}

// Runs the action on an editor over a real engine and compares values by their display text, so
// the test needs no knowledge of the numbers behind "On" or "poly".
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
    const Wanted wanted[] = {
        {"MPE", "Status", "On"},  {"PCore", "CtrlA", "CC 74 Sound 5"}, {"VCC", "Mode", "poly"},
        {"VCC", "PB", "MPE"},     {"VCC", "PBD", "MPE"},               {"Voice", "Logic", "P5Poly"},
    };
    // One parameter shown by a control: only it gets no "did not find control" line.
    RecordingControl knob(&editor.viewMan);
    AM_ParameterPort port{0, &knob, -1};
    const AM_ParamInfo* mode = editor.parameter("VCC", "Mode");
    ASSERT_NE(mode, nullptr);
    // The connection has to exist before the action runs, because the action logs a line for a
    // parameter that no control shows.
    ASSERT_TRUE(vi.connect(&port, mode->ParamID, true));

    editor.viewMan.executeGuiAction(code("smpe"), nullptr, 0);

    std::int32_t found = 0;
    for (const Wanted& w : wanted)
    {
        const std::string where = std::string(w.module) + "::" + w.parameter;
        const AM_ParamInfo* p = editor.parameter(w.module, w.parameter);
        // A product may lack some of these parameters. The action must then say so exactly once,
        // and there is no value left to compare.
        if (!p)
        {
            EXPECT_EQ(TestLogCapture::countEqual("MPE Set All Action: did not find param " + where), 1) << where;
            continue;
        }
        ++found;
        AM_View_Interface::ValueString text;
        // Reads the value the action has set and has the interface turn it into text, the same way
        // round as a display would show it.
        vi.getParameterDisplayForValue(text, p->ParamID, vi.getParameterValue(p->ParamID, false), 0);
        EXPECT_EQ(text.text(), w.text) << where;
        // Compares addresses, which works because the lookup gives the same record for the same
        // module and name.
        const bool connected = p == mode;
        EXPECT_EQ(TestLogCapture::countEqual("MPE Set All Action: did not find control for param " + where),
                  connected ? 0 : 1)
            << where;
    }
    // Keeps the test from passing with nothing checked, as it would if each lookup in the loop had
    // failed.
    EXPECT_GT(found, 0) << "the product should have some of the MPE parameters";
}

namespace
{
// Preset lists stay opaque here: the interface hands a list back to the access functions
// only, so each stands in as the address of its own counter record.
struct ListCounts
{
    int next = 0;
    int previous = 0;
    int junk = 0;
    int emptyFolders = 0;
    int tagInspector = 0;
};

// An editor whose two preset lists are counters. The factory hands out their addresses, and the
// access functions turn an address back into its record and count the call.
struct EditorWithPresetLists : EditorOverEngine
{
    ListCounts presets;
    ListCounts bank;
    EditorWithPresetLists()
    {
        viewInterface.setPresetListFactory(
            [this](AM_View_Interface&, const AM_View_Interface::PresetListRequest& r)
            {
                // The request's name decides which record is used. Any name but "Presets" lands on
                // the bank, which is enough for the two lists created below.
                ListCounts* counts = r.name == "Presets" ? &presets : &bank;
                // The deleter does nothing because the counters are members of this struct; the
                // usual deleter would try to free memory that was never allocated on its own.
                return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(counts),
                                                         [](ModulePresetList*) {});
            });
        auto counts = [](ModulePresetList& l) -> ListCounts& { return *reinterpret_cast<ListCounts*>(&l); };
        AM_View_Interface::PresetListAccess access;
        access.loadNextPreset = [counts](ModulePresetList& l) { ++counts(l).next; };
        access.loadPreviousPreset = [counts](ModulePresetList& l) { ++counts(l).previous; };
        access.toggleShowJunk = [counts](ModulePresetList& l) { ++counts(l).junk; };
        access.hideEmptyFolders = [counts](ModulePresetList& l) { ++counts(l).emptyFolders; };
        access.toggleTagInspector = [counts](ModulePresetList& l) { ++counts(l).tagInspector; };
        viewInterface.setPresetListAccess(access);
        // Created last, when the factory that has to supply the lists is in place.
        viewInterface.createModulePresetList({"Presets", "main", 0, 0, std::nullopt});
        viewInterface.createModulePresetList({"Bank", "bank", 0, 0, std::nullopt});
    }
};
} // namespace

// Separates the load made at once by the action from the repeated loads made later by the timer.
// With Alt held, one "nepr" adds up to 1 + 100 loads of the main list.
TEST(GuiActions, PresetStepsLoadOnceAndWithAltOncePerTickFor100Ticks)
{
    struct Case
    {
        const char* action;
        std::uint32_t modifiers;
        const char* list; // null: the main list
        int nextAtOnce, previousAtOnce, bankAtOnce;
        // Counted apart from the immediate load, because with Alt and "Bank" the two go to
        // different lists: one load on the bank, then 100 on the main list.
        int nextTicked, previousTicked; // main list, by the 100 ticks after
    };
    const Case cases[] = {
        {"nepr", 0, nullptr, 1, 0, 0, 0, 0},
        {"pvpr", 0, nullptr, 0, 1, 0, 0, 0},
        {"nepr", AM_Modifier::Alt, nullptr, 1, 0, 0, 100, 0},
        {"pvpr", AM_Modifier::Alt | AM_Modifier::Shift, nullptr, 0, 1, 0, 0, 100},
        {"nepr", AM_Modifier::Control, "Bank", 0, 0, 1, 0, 0}, // Control is not Alt
        {"nepr", AM_Modifier::Alt, "Bank", 0, 0, 1, 100, 0},   // the ticks step the main list
        {"pvpr", 0, "Nowhere", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new editor for each row, so neither the counters nor steps still waiting carry over.
        EditorWithPresetLists editor;
        // The action takes its modifiers from the flags of the last mouse event, not from its
        // arguments, so they must be stored before the call.
        editor.viewMan.getInputState().lastMouseFlags = c.modifiers;
        editor.viewMan.executeGuiAction(code(c.action), c.list, 0);
        const std::string label = std::string(c.action) + " " + std::to_string(c.modifiers) + " " +
                                  (c.list ? c.list : "-");
        EXPECT_EQ(editor.presets.next, c.nextAtOnce) << label;
        EXPECT_EQ(editor.presets.previous, c.previousAtOnce) << label;
        EXPECT_EQ(editor.bank.next + editor.bank.previous, c.bankAtOnce) << label;

        // Stops one short of the end to show a single load per tick: 99 after 99 ticks. The next
        // tick makes 100, and the two after it must add nothing.
        for (int tick = 0; tick < 99; ++tick) editor.viewMan.handleTimer();
        EXPECT_EQ(editor.presets.next - c.nextAtOnce, c.nextTicked ? 99 : 0) << label;
        editor.viewMan.handleTimer();
        editor.viewMan.handleTimer();
        editor.viewMan.handleTimer();
        EXPECT_EQ(editor.presets.next - c.nextAtOnce, c.nextTicked) << label << ": one a tick, then it stops";
        EXPECT_EQ(editor.presets.previous - c.previousAtOnce, c.previousTicked) << label;
        EXPECT_EQ(editor.viewMan.getPresetStepCount(), 0) << label;
    }
}

TEST(GuiActions, PresetListOptionsGoToTheMainListAndBrowserCommandsToEveryView)
{
    EditorWithPresetLists editor;
    struct Case
    {
        const char* action;
        // A pointer to member lets each row name the counter its action should raise, so one loop
        // can check all three.
        int ListCounts::*counter;
    };
    const Case options[] = {
        {"tgsj", &ListCounts::junk},
        {"tgef", &ListCounts::emptyFolders},
        {"tgti", &ListCounts::tagInspector},
    };
    for (const Case& c : options)
    {
        editor.viewMan.executeGuiAction(code(c.action), "Bank", 0);
        editor.viewMan.executeGuiAction(code(c.action), nullptr, 0);
        // Two calls, one with "Bank" as its text and one with none, both count on the main list.
        EXPECT_EQ(editor.presets.*c.counter, 2) << c.action << ": the text names no other list";
        EXPECT_EQ(editor.bank.*c.counter, 0) << c.action;
    }

    // Two views of the preset browser, one inside the other: both hear each command with
    // the main list's name.
    struct BrowserView : AM_ViewControl
    {
        explicit BrowserView(AM_ViewMan* vm) : AM_ViewControl(vm, AM_Rect{0, 0, 10, 10}) {}
        std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                    void* data) override
        {
            // Notes just the message numbers from 112 to 125. Their data is read as a std::string,
            // which is why other messages must not get this far.
            if (message >= 112 && message <= 125 && data)
                heard.push_back(std::to_string(message) + " " + *static_cast<const std::string*>(data));
            // Still calls the base class, so listening does not change how the control answers.
            return AM_ViewControl::receiveMessage(sender, message, argument, data);
        }
        std::vector<std::string> heard;
    };
    auto* root = new AM_ViewControl(&editor.viewMan, {0, 0, 100, 100});
    editor.viewMan.addControl(root, 0);
    auto* outer = new BrowserView(&editor.viewMan);
    root->addChildControl(outer, 0xFFFFFFFFu, true);
    auto* inner = new BrowserView(&editor.viewMan);
    outer->addChildControl(inner, 0xFFFFFFFFu, true);
    for (const char* action : {"folU", "cleF", "resP", "pbSD", "pbSS"})
        editor.viewMan.executeGuiAction(code(action), "Bank", 0);
    // One entry per command in the order sent. Each carries "Presets" although the action's text
    // was "Bank".
    const std::vector<std::string> expected = {"112 Presets", "113 Presets", "114 Presets", "124 Presets",
                                               "125 Presets"};
    EXPECT_EQ(outer->heard, expected);
    EXPECT_EQ(inner->heard, expected);
}

namespace
{
// A control type that can be cloned: the array tool copies through the type's factory.
class Block : public AM_ViewControl
{
public:
    Block(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new Block(vm, r); }
    // Naming its own record lets a clone become a Block again. With the base type's record the
    // dynamic_cast in the array test could not succeed.
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static inline AM_ControlTypeEntry record{"Block", 20, 20, 0, &Block::create, nullptr, 0, 0};
};

// A skin root with its tools, and blocks on it.
struct SkinTools
{
    AM_ViewMan viewMan;
    AM_RootView* root = nullptr;
    SkinTools()
    {
        // Must come before getSkinRoot(), whose result is the root these tests work on. If that is
        // no AM_RootView, the cast leaves root null, which the transform test checks first.
        viewMan.clearSetup();
        root = dynamic_cast<AM_RootView*>(viewMan.getSkinRoot());
    }
    Block* add(AM_ViewControl* parent, AM_Rect r)
    {
        auto* b = new Block(&viewMan, r);
        b->setFlags(0);
        // With true as the last argument the rectangle counts from the parent's corner: {10, 10}
        // in a parent at {10, 40} ends up at {20, 50}.
        parent->addChildControl(b, 0xFFFFFFFFu, true);
        return b;
    }
    void select(std::initializer_list<AM_ViewControl*> controls)
    {
        // Clears what was selected before, so afterwards the selection is just the given controls
        // in the order they are listed.
        viewMan.updateSelection(nullptr, true);
        for (AM_ViewControl* c : controls) viewMan.updateSelection(c, false);
    }
    // Walks the root's direct children in sibling order without sorting, so a comparison also
    // checks that new copies are added behind the older ones.
    std::vector<float> xs() const
    {
        std::vector<float> out;
        for (AM_ViewControl* c = root->firstChildControl(); c; c = c->nextControl()) out.push_back(c->getBounds().x);
        return out;
    }
};

void expectBounds(const AM_ViewControl* c, AM_Rect r, const std::string& label)
{
    EXPECT_FLOAT_EQ(c->getBounds().x, r.x) << label;
    EXPECT_FLOAT_EQ(c->getBounds().y, r.y) << label;
    EXPECT_FLOAT_EQ(c->getBounds().width, r.width) << label;
    EXPECT_FLOAT_EQ(c->getBounds().height, r.height) << label;
}
} // namespace

// Each selected control moves by x and y and scales about its own corner. A child is scaled with
// its parent, offset included.
TEST(GuiActions, TransformMovesAndScalesTheSelectionInOneUndoStep)
{
    struct Case
    {
        std::int32_t x, y, w, h;
        AM_Rect first, second, child; // afterwards
    };
    // In the second row the first block keeps its corner and goes from 40 x 20 to 80 x 10. Its
    // child's offset of 10, 10 becomes 20, 5, which puts it at 10 + 20 = 30 and 40 + 5 = 45.
    const Case cases[] = {
        {5, -15, 100, 100, {15, 25, 40, 20}, {65, 65, 10, 10}, {25, 35, 10, 10}}, // 100 %: only moves
        {0, 0, 200, 50, {10, 40, 80, 10}, {60, 80, 20, 5}, {30, 45, 20, 5}},
        {-5, 5, 50, 100, {5, 45, 20, 20}, {55, 85, 5, 10}, {10, 55, 5, 10}},
    };
    for (const Case& c : cases)
    {
        SkinTools tools;
        ASSERT_NE(tools.root, nullptr);
        Block* first = tools.add(tools.root, {10, 40, 40, 20});
        Block* child = tools.add(first, {10, 10, 10, 10}); // at 20, 50
        Block* second = tools.add(tools.root, {60, 80, 10, 10});
        Block* bystander = tools.add(tools.root, {100, 100, 10, 10});
        // The root stores the numbers and "xfrm" picks them up. Setting them moves nothing, as the
        // first call without a selection shows.
        tools.root->setTransform(c.x, c.y, c.w, c.h);
        const std::string label = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                                  std::to_string(c.h);

        tools.viewMan.executeGuiAction(code("xfrm"), nullptr, 0);
        expectBounds(first, {10, 40, 40, 20}, label + ": no selection, nothing moves");

        tools.select({first, second});
        tools.viewMan.executeGuiAction(code("xfrm"), nullptr, 0);
        expectBounds(first, c.first, label);
        expectBounds(second, c.second, label);
        expectBounds(child, c.child, label);
        expectBounds(bystander, {100, 100, 10, 10}, label);

        // A single undo has to bring back both selected blocks and the child, since they were
        // changed by one action.
        tools.viewMan.undo();
        expectBounds(first, {10, 40, 40, 20}, label + " undone");
        expectBounds(second, {60, 80, 10, 10}, label + " undone");
        expectBounds(child, {20, 50, 10, 10}, label + " undone");
        tools.viewMan.redo();
        expectBounds(first, c.first, label + " redone");
    }
}

// The step is the distance from a copy to its prototype. The tool goes on from the copy by that
// step until the row is full.
TEST(GuiActions, ArrayRepeatsTheStepFromThePrototypeUpToTheCopyCount)
{
    struct Case
    {
        // The total with the original included: 3 means the original, the existing copy and one
        // more.
        std::int32_t count;
        std::vector<float> xs; // the blocks on the root afterwards, left to right
    };
    const Case cases[] = {
        {2, {10, 40}},
        {3, {10, 40, 70}},
        {5, {10, 40, 70, 100, 130}},
        {40, {10, 40, 70, 100, 130, 160, 190, 220, 250, 280, 310, 340, 370, 400, 430, 460}}, // held at 16
    };
    for (const Case& c : cases)
    {
        TestLogCapture log;
        SkinTools tools;
        Block* original = tools.add(tools.root, {10, 10, 20, 20});
        tools.select({original});
        // Makes the copy 30 to the right, at 40. That distance is what the tool repeats, hence 70,
        // 100, 130 in the rows above.
        Block* copy = dynamic_cast<Block*>(original->clone(false, nullptr, 30, 0));
        ASSERT_NE(copy, nullptr);
        tools.root->setCloneArrayCount(c.count);

        tools.select({original});
        tools.viewMan.executeGuiAction(code("xarr"), nullptr, 0);
        EXPECT_EQ(tools.xs(), (std::vector<float>{10, 40})) << c.count << ": a control that is no copy has no step";
        EXPECT_EQ(TestLogCapture::countContaining("clones now"), 0);

        tools.select({copy});
        tools.viewMan.executeGuiAction(code("xarr"), nullptr, 0);
        EXPECT_EQ(tools.xs(), c.xs) << c.count;
        // The log names the number after limiting: asking for 40 writes 16.
        EXPECT_EQ(TestLogCapture::countEqual("doing " + std::to_string(std::min(c.count, 16)) + " clones now..."), 1);
        ASSERT_NE(tools.viewMan.getSelection(), nullptr);
        EXPECT_FLOAT_EQ(tools.viewMan.getSelection()->getBounds().x, c.xs.back()) << "the newest copy is selected";
        // With a count of 2 the row is already full and no copy is made, so the active control is
        // left out of the check.
        if (c.count > 2)
        {
            EXPECT_EQ(tools.viewMan.getActiveControl(), tools.viewMan.getSelection()) << c.count;
        }
    }
}
