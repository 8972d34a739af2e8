// The preset saver over a small real library on a throw-away tree: the save button's
// dialogs, its menus, the state text on the clipboard, drops and the module swap.
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"
#include "tests/support/LogCapture.h"

namespace
{
// Modules: FX (0), PCore (1) with the save format and the three meta texts, three
// envelopes ENV1..ENV3 (2..4) related to one another, and a matrix MM1 (5) whose Dest
// refers to a parameter.
class SaverInterface : public TableInterface
{
public:
    // Call order matters here. The index given to module() has to equal the ownerIndex of the
    // parameters added after the matching addModule, because getStateInfo and setStateInfo compare
    // the two to find a module's values.
    SaverInterface()
    {
        modules.push_back(module("FX", "FX", 0));
        addModule("PCore");
        modules.push_back(module("PCore", "Core", 1));
        form = addParameter("PForm", kParamKind_Int, 0.0f, 2.0f, 0);
        metaA = addParameter("MetaA", kParamKind_Text, 0.0f, 64.0f, 0);
        metaD = addParameter("MetaD", kParamKind_Text, 0.0f, 64.0f, 0);
        metaH = addParameter("MetaH", kParamKind_Text, 0.0f, 64.0f, 0);
        for (std::int32_t e = 0; e < 3; ++e)
        {
            const std::string shortName = "ENV" + std::to_string(e + 1);
            addModule(shortName.c_str());
            modules.push_back(module(shortName.c_str(), ("Env " + std::to_string(e + 1)).c_str(), 2 + e));
            envPreset[e] = addParameter(shortName.c_str(), kParamKind_Text, 0.0f, 16.0f, 0);
            // The parameter's long name repeats the module's long name, so ENV1's text parameter
            // reads "Env 1". The selector tests expect that string as the list name, and
            // moduleLists uses the same form as its key.
            std::snprintf(parameter(envPreset[e]).longName, sizeof parameter(envPreset[e]).longName, "Env %d",
                          e + 1);
            attack[e] = addParameter("Atk", kParamKind_Float, 0.0f, 100.0f, 0x8);
            decay[e] = addParameter("Dec", kParamKind_Float, 0.0f, 100.0f, 0x8);
        }
        // Here e is both the position in the modules vector and the module index. Each envelope
        // gets the same member list 2, 3, 4, itself included, and -1 marks an unused slot.
        for (std::int32_t e = 2; e <= 4; ++e)
        {
            for (std::int32_t i = 0; i < 32; ++i)
                modules[static_cast<std::size_t>(e)].members[i] = -1;
            modules[static_cast<std::size_t>(e)].members[0] = 2;
            modules[static_cast<std::size_t>(e)].members[1] = 3;
            modules[static_cast<std::size_t>(e)].members[2] = 4;
        }
        addModule("MM1");
        modules.push_back(module("MM1", "Matrix", 5));
        // A reference is stored as the index of the target parameter, held as a float. The range
        // starts at -1 so that "refers to nothing" has a value of its own, which the next line
        // sets.
        dest = addParameter("Dest1", kParamKind_ParamRef, -1.0f, 200.0f, 0);
        values[static_cast<std::size_t>(dest)] = -1.0f;
        // The table is passed on after the last push_back, because a later growth of the vector
        // could move the entries away from the pointer given here.
        setModuleTable(modules.data(), static_cast<std::int32_t>(modules.size()));
        // One slot per parameter, so texts can be indexed by parameter number. A parameter added
        // after this line would have no slot.
        texts.resize(values.size());
    }
    static AM_ModuleTableEntry module(const char* shortName, const char* longName, std::int32_t index)
    {
        AM_ModuleTableEntry m{};
        std::snprintf(m.shortName, sizeof m.shortName, "%s", shortName);
        std::snprintf(m.longName, sizeof m.longName, "%s", longName);
        m.moduleIndex = index;
        // Value initialisation leaves the members at 0, which is FX's index, so each slot has to
        // be set to -1 to mean "no related module".
        for (auto& id : m.members)
            id = -1;
        return m;
    }
    // Answers "Presets" with the main list and any other name from moduleLists. A null or unknown
    // name gives nullptr. The lists are borrowed pointers and are not deleted here.
    ModulePresetList* findModulePresetList(const char* name) override
    {
        if (!name) return nullptr;
        if (std::string(name) == "Presets") return presets;
        const auto it = moduleLists.find(name);
        return it == moduleLists.end() ? nullptr : it->second;
    }
    // Gives access to the byte block of a complex parameter, creating it on first use. Other kinds
    // and unknown indexes give nullptr.
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || info->kindLow() != kParamKind_Complex) return nullptr;
        auto& block = texts[static_cast<std::size_t>(p)];
        // maxValue is the block's size in bytes, terminator included. The first call fills it with
        // zeros; later calls resize to the same size, so the contents and the address stay as they
        // were.
        block.resize(static_cast<std::size_t>(info->maxValue), '\0');
        return block.data();
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (info && value && info->kindLow() == kParamKind_Complex)
        {
            auto* block = static_cast<char*>(getParameterValueComplex(p, false));
            // Copies the full maxValue bytes whatever the length of the text, so the caller's
            // buffer must be at least that large.
            std::memcpy(block, value, static_cast<std::size_t>(info->maxValue));
            return 0;
        }
        return TableInterface::view_setParameter(p, value);
    }
    // Reads up to the first zero byte. The parameter must be a complex one, since a null block
    // cannot be turned into a string.
    std::string text(std::int32_t p) { return static_cast<const char*>(getParameterValueComplex(p, false)); }
    void setText(std::int32_t p, const std::string& t)
    {
        // 64 bytes matches the largest text parameter in the table, so the full-size copy in
        // view_setParameter stays inside the block. At most 63 bytes of text are taken, which
        // leaves a terminating zero.
        std::vector<char> block(64, '\0');
        std::memcpy(block.data(), t.data(), std::min<std::size_t>(t.size(), 63));
        view_setParameter(p, block.data());
    }
    // A module's state is its float values in order; no module name means every value.
    std::vector<char>& getStateInfo(std::vector<char>& out, const char* longName) override
    {
        // Values are written by std::to_string with a semicolon after each: an attack of 10 and a
        // decay of 11 give "10.000000;11.000000;". No names are stored, so the reader must walk
        // the parameters in the same order.
        std::string s;
        // A null name and a name that is not in the table both leave m null, and then the values
        // of all modules are written.
        const AM_ModuleTableEntry* m = longName ? getModuleByLongName(longName) : nullptr;
        for (std::int32_t p = 0; p < getNumParams(false); ++p)
            if (!m || getParamInfo(p, false)->ownerIndex == m->moduleIndex)
                s += std::to_string(values[static_cast<std::size_t>(p)]) + ";";
        out.assign(s.begin(), s.end());
        return out;
    }
    // Reads the text that getStateInfo writes. The call is recorded before the name is checked, so
    // a test can see a load that changed no value.
    void setStateInfo(const char* bytes, std::int32_t length, const char* longName, std::int32_t) override
    {
        ++stateLoads;
        lastStateModule = longName ? longName : "";
        lastState.assign(bytes, static_cast<std::size_t>(length));
        const AM_ModuleTableEntry* m = longName ? getModuleByLongName(longName) : nullptr;
        // Unlike in getStateInfo, an unknown name does not fall back to every module: the values
        // stay untouched.
        if (longName && !m) return;
        std::size_t at = 0;
        for (std::int32_t p = 0; p < getNumParams(false); ++p)
        {
            if (m && getParamInfo(p, false)->ownerIndex != m->moduleIndex) continue;
            const std::size_t end = lastState.find(';', at);
            // A text with fewer values than the module has parameters ends the load here. The
            // values already read are kept and the rest stay unchanged.
            if (end == std::string::npos) return;
            values[static_cast<std::size_t>(p)] = std::stof(lastState.substr(at, end - at));
            at = end + 1;
        }
    }
    void setExternalPresetName(const char* name) override { shownName = name; }

    ModulePresetList* presets = nullptr;
    std::map<std::string, ModulePresetList*> moduleLists; // by name, standing in for module lists
    std::vector<AM_ModuleTableEntry> modules;
    std::vector<std::vector<char>> texts;
    std::int32_t form = -1, metaA = -1, metaD = -1, metaH = -1, dest = -1;
    std::int32_t envPreset[3] = {}, attack[3] = {}, decay[3] = {};
    std::int32_t stateLoads = 0;
    std::string lastStateModule, lastState, shownName;
};

// Dialogs answered from a script: the button and the fields it returns.
struct ScriptedDialogs : AM_ViewDialogService
{
    struct Opened
    {
        std::string name;
        Values values;
    };
    // Records the dialog, then answers it at once: done runs before this function returns, so a
    // test can check the result straight after the click. Answers must therefore be queued before
    // the click.
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        opened.push_back({name, values});
        // With no answer queued the dialog stays open as far as the caller knows, because done is
        // not called.
        if (answers.empty()) return;
        auto [button, fields] = answers.front();
        // The answer is removed before done runs, so a dialog opened from inside done takes the
        // next answer and not this one again.
        answers.erase(answers.begin());
        // The result starts from the values the dialog was opened with. A script names just the
        // fields the user changes; the others come back as they were shown.
        Values result = values;
        for (const auto& [k, v] : fields)
            result[k] = v;
        done(button, result);
    }
    std::vector<Opened> opened;
    std::vector<std::pair<std::string, Values>> answers;
};

// A control that is also an action client, which is what the swap test passes to trigger().
struct Client : AM_ViewControl, View_ButtonActionClient
{
    using AM_ViewControl::AM_ViewControl;
    const char* getControlName() override { return getName(); }
};

class PresetSaver : public ::testing::Test, public browserRigLibrary::LibraryList
{
protected:
    PresetSaver()
    {
        vi.presets = &list;
        vm.clearSetup();
        vm.setDialogService(&dialogs);
    }
    // Without an argument this makes the save button, with no parameter on port 0. Given an
    // envelope's text parameter it makes a module selector instead. The control is placed under
    // the skin root and the tests do not delete it.
    AM_View_PresetSaver* saver(std::int32_t presetParameter = -1)
    {
        auto* s = new AM_View_PresetSaver(&vm, {0, 0, 60, 16});
        vm.getSkinRoot()->addChildControl(s, 0xFFFFFFFFu, false);
        s->setEditMode(false);
        if (presetParameter >= 0) s->connectParameterPort(0, vi.getParamInfo(presetParameter, false));
        return s;
    }
    // Searches the whole temporary tree by file name and returns the first match, or an empty path
    // if there is none. It does not tell which folder is right, so a caller that cares checks the
    // path itself.
    std::filesystem::path userFile(const std::string& name)
    {
        for (const auto& e : std::filesystem::recursive_directory_iterator(lib.folder.path))
            if (e.path().filename() == name) return e.path();
        return {};
    }

    // Declared before vm, whose initialiser takes its address, so it is built first and destroyed
    // last.
    SaverInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    ScriptedDialogs dialogs;
};
} // namespace

TEST(PresetSaverText, DialogTextsLoseControlBytesAndOuterBlanks)
{
    // Outer blanks and tabs go without a log line, and a tab inside the text is kept. Each dropped
    // control byte logs once, so \x01\x02 counts 2, and 127 counts as one too. Bytes from 128 up
    // must survive, or the two bytes of "é" would be lost.
    const struct
    {
        std::string typed;
        std::string kept;
        std::int32_t logged;
    } cases[] = {
        {"  My Pad ", "My Pad", 0}, {" \x01\x02 \t ", "", 2},          {"A\tB", "A\tB", 0},
        {"Pad\x7F", "Pad", 1},      {"Caf\xC3\xA9", "Caf\xC3\xA9", 0},
    };
    for (const auto& c : cases)
    {
        TestLogCapture log;
        EXPECT_EQ(AM_View_PresetSaver::cleanDialogText(c.typed), c.kept) << c.typed;
        EXPECT_EQ(TestLogCapture::countContaining("ignored because it's < 32"), c.logged) << c.typed;
    }
}

TEST(PresetSaverText, TheStateHeaderKeepsWholeCharactersAndAShortTextIsIgnored)
{
    // 57 ASCII bytes and an "é": the 63-byte line would end inside the "é".
    const std::string name = std::string(57, 'a') + "\xC3\xA9" + "z";
    // The state ends at its first zero byte, so "S=1" is copied and the "x" behind it is not.
    const std::vector<char> state = {'S', '=', '1', '\0', 'x'};
    const std::string text = AM_View_PresetSaver::makeStateClipboardText(name, state);
    EXPECT_EQ(text, "#pgm=" + std::string(57, 'a') + "\nS=1") << "the cut drops the whole character";

    const auto parsed = AM_View_PresetSaver::parseStateClipboardText("#pgm=My Pad\nS=1");
    ASSERT_TRUE(parsed && parsed->name);
    EXPECT_EQ(*parsed->name, "My Pad");
    // The tag takes 5 bytes and "My Pad" 6, so 11 is the offset of the line break and not of the
    // "S" after it.
    EXPECT_EQ(parsed->stateStart, 11u);
    const auto plain = AM_View_PresetSaver::parseStateClipboardText("S=1;T=2");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->name);
    EXPECT_EQ(plain->stateStart, 5u);
    // Three bytes cannot hold the five-byte tag, so there is no result at all, which differs from
    // a result without a name.
    EXPECT_FALSE(AM_View_PresetSaver::parseStateClipboardText("#pg"));
    const auto longName =
        AM_View_PresetSaver::parseStateClipboardText("#pgm=" + std::string(300, 'n') + "\nS");
    ASSERT_TRUE(longName && longName->name);
    // A name of 300 characters is cut to 255.
    EXPECT_EQ(longName->name->size(), 255u);
}

TEST_F(PresetSaver, TheSaveButtonSavesANamedPatchIntoTheLibrary)
{
    vi.setPresetFormat(0);
    AM_View_PresetSaver* s = saver();
    EXPECT_EQ(s->getPresetKind(), 0);
    // The blanks around the name are deliberate: both the file name and the list's preset name
    // must come out trimmed.
    dialogs.answers.push_back({"Save", {{"NameText", "  My Pad "}}});
    s->playMouseDown({5, 5}, 0);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].name, "AM_View_PresetSaver.saveNativePatch");
    EXPECT_FALSE(dialogs.opened[0].values.count("AuthorText")) << "format 0 asks for the name only";
    const std::filesystem::path saved = userFile("My Pad.kpz");
    ASSERT_FALSE(saved.empty()) << "a file named without its blanks";
    EXPECT_NE(saved.generic_string().find("/User/"), std::string::npos) << saved;
    // A file on disk is not enough; the library must also have an ID for it, without the test
    // asking for a rescan.
    EXPECT_TRUE(lib.impl().getPresetIDForFile(saved.u16string())) << "the library knows it";
    EXPECT_EQ(list.getPresetName(), "My Pad");
}

TEST_F(PresetSaver, ABlankNameSavesNothingAndDecliningTheOverwriteRestoresTheMetaTexts)
{
    AM_View_PresetSaver* s = saver();
    vi.setPresetFormat(0);
    // The 127 byte is dropped with a log line and the blanks are trimmed, which leaves an empty
    // name. The two checks below cover a file named from the blank and one named from the empty
    // text.
    dialogs.answers.push_back({"Save", {{"NameText", " \x7F "}}});
    {
        TestLogCapture log;
        s->playMouseDown({5, 5}, 0);
        EXPECT_EQ(TestLogCapture::countContaining("illegal code 127"), 1);
    }
    EXPECT_TRUE(userFile(" .kpz").empty());
    EXPECT_TRUE(userFile(".kpz").empty());

    // Format 1 opens the larger dialog, filled from the three meta parameters. AuthorSize is the
    // parameter's maximum of 64, passed as text.
    vi.setPresetFormat(1);
    vi.setText(vi.metaA, "Ann");
    vi.setText(vi.metaD, "Warm");
    vi.setText(vi.metaH, "Wheel");
    // Description and usage are not in the answer, so they return as "Warm" and "Wheel", and the
    // author alone changes.
    dialogs.answers.push_back({"Save", {{"NameText", "My Pad"}, {"AuthorText", "Bob"}}});
    s->playMouseDown({5, 5}, 0);
    ASSERT_EQ(dialogs.opened.back().name, "AM_View_PresetSaver.saveKPZPatch");
    EXPECT_EQ(dialogs.opened.back().values.at("DescriptionText"), "Warm");
    EXPECT_EQ(dialogs.opened.back().values.at("AuthorSize"), "64");
    ASSERT_FALSE(userFile("My Pad.kpz").empty());
    EXPECT_EQ(vi.text(vi.metaA), "Bob") << "a save keeps the new author";

    // The second save meets the file and the user declines.
    viewMan.script = {"Cancel"};
    dialogs.answers.push_back(
        {"Save",
         {{"NameText", "My Pad"}, {"AuthorText", "Cy"}, {"DescriptionText", "Cold"}, {"UsageText", "-"}}});
    s->playMouseDown({5, 5}, 0);
    // The texts must return to what they were before this second click. That is "Bob" from the
    // first save, not the initial "Ann", and nothing of "Cy", "Cold" or "-" may remain.
    EXPECT_EQ(vi.text(vi.metaA), "Bob");
    EXPECT_EQ(vi.text(vi.metaD), "Warm");
    EXPECT_EQ(vi.text(vi.metaH), "Wheel");
}

TEST_F(PresetSaver, AModuleSelectorCutsItsTextAtAWholeCharacter)
{
    AM_View_PresetSaver* s = saver(vi.envPreset[0]);
    // The list goes by the long name and the module by the short one, so the two strings differ
    // for the same envelope.
    EXPECT_EQ(s->getListName(), "Env 1");
    EXPECT_EQ(s->getModuleName(), "ENV1");
    EXPECT_EQ(s->getPresetKind(), 2);
    // 16 bytes with the terminator: 14 "a" and an "é" would need 17.
    ASSERT_TRUE(s->setStringParameterText(std::string(14, 'a') + "\xC3\xA9"));
    EXPECT_EQ(vi.text(vi.envPreset[0]), std::string(14, 'a'));
    EXPECT_FALSE(saver()->setStringParameterText("x")) << "the save button has no text port";
}

TEST_F(PresetSaver, TheFormatMenuHidesNksWithoutItAndOffersTheStateOnlyToKlamper)
{
    AM_View_PresetSaver* s = saver();
    s->connectParameterPort(1, vi.getParamInfo(vi.form, false));
    // Copies the texts out, so the result outlives the temporary menu it was read from.
    const auto texts = [](const AM_Menu::Menu& menu)
    {
        std::vector<std::string> out;
        for (const auto& item : menu.getItems())
            out.push_back(item->getText());
        return out;
    };
    // The test table names no values, so the menu lists the numbers; none is "nksf".
    const auto plain = texts(s->buildFormatMenu());
    // The format parameter runs from 0 to 2, which makes three entries and leaves no room for a
    // clipboard command.
    EXPECT_EQ(plain.size(), 3u);
    for (const std::string& t : plain)
        EXPECT_NE(t, "Copy current settings to Clipboard");

    AM_ProcessDescription d = describeTestProduct("Klamper");
    std::snprintf(d.productName, sizeof d.productName, "Klamper");
    vm.setPluginDescription(d);
    const auto klamper = texts(s->buildFormatMenu());
    // Must stop the test on failure: with fewer than two entries, size() - 2 would wrap round and
    // index far outside the vector.
    ASSERT_GE(klamper.size(), 2u);
    EXPECT_EQ(klamper[klamper.size() - 2], "Copy current settings to Clipboard");
    EXPECT_EQ(klamper.back(), "Load settings from Clipboard");
}

TEST_F(PresetSaver, TheStateTextGoesToTheClipboardAndComesBack)
{
    AM_View_PresetSaver* s = saver();
    vi.values[static_cast<std::size_t>(vi.attack[0])] = 42.0f;
    s->copyStateToClipboard();
    // Declared outside the block so that the text survives it, while the paste session ends before
    // the load below.
    std::string copied;
    {
        auto paste = vm.getPasteSession();
        AM_Clipboard::KeyQuery q;
        q.formatKeys = {24};
        const AM_Clipboard::Item* item = paste->clipboard().items.findFirst(q);
        ASSERT_NE(item, nullptr);
        copied = item->getText(24).value_or("");
    }
    EXPECT_EQ(copied.rfind("#pgm=", 0), 0u);
    vi.values[static_cast<std::size_t>(vi.attack[0])] = 0.0f;
    s->menuCommand_LoadPresetFromClipBoard();
    // No module in the table is called "Klamper", so setStateInfo records the call and returns
    // before it writes a value. That is why the name and the counter are checked and not the
    // attack.
    EXPECT_EQ(vi.lastStateModule, "Klamper");
    EXPECT_EQ(vi.stateLoads, 1);

    // A text shorter than the header is left alone, with a log line.
    {
        auto copy = vm.getCopySession();
        AM_Clipboard::Item item;
        item.setString("#pg", 24);
        copy->add(std::move(item));
    }
    TestLogCapture log;
    s->menuCommand_LoadPresetFromClipBoard();
    // Still 1 from the first load: the short text must not reach setStateInfo.
    EXPECT_EQ(vi.stateLoads, 1);
    EXPECT_EQ(TestLogCapture::countContaining("shorter than its header"), 1);
}

TEST_F(PresetSaver, RelatedModulesPairInOrderAndASwapIsOneUndoStep)
{
    AM_View_PresetSaver* s = saver(vi.envPreset[0]);
    std::vector<View_ButtonAction*> actions;
    s->getActions(actions);
    // Three related modules give two actions, since neighbours are paired: 1 with 2 and 2 with 3,
    // but not 1 with 3.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getName(), "Swap ENV1 with ENV2");
    EXPECT_EQ(actions[1]->getName(), "Swap ENV2 with ENV3");
    std::vector<View_ButtonAction*> again;
    s->getActions(again);
    // Compares pointers, so the second call must return the same action objects and not new ones
    // with equal names.
    EXPECT_EQ(again, actions) << "no rebuild without a parameter change";

    auto value = [&](std::int32_t p) { return vi.values[static_cast<std::size_t>(p)]; };
    vi.values[static_cast<std::size_t>(vi.attack[0])] = 10.0f;
    vi.values[static_cast<std::size_t>(vi.decay[0])] = 11.0f;
    vi.values[static_cast<std::size_t>(vi.attack[1])] = 20.0f;
    // The matrix now points at ENV1's decay. After the swap that setting lives in ENV2, so the
    // reference should move to ENV2's decay.
    vi.values[static_cast<std::size_t>(vi.dest)] = static_cast<float>(vi.decay[0]);
    auto* button = new Client(&vm, {0, 0, 10, 10});
    vm.getSkinRoot()->addChildControl(button, 0xFFFFFFFFu, false);

    actions[0]->trigger(button);
    // Closes the undo step, so that the single undo() below has to bring back both envelopes and
    // the matrix reference together.
    vm.commitUndo();
    EXPECT_EQ(value(vi.attack[0]), 20.0f);
    EXPECT_EQ(value(vi.attack[1]), 10.0f);
    EXPECT_EQ(value(vi.decay[1]), 11.0f);
    EXPECT_EQ(value(vi.dest), static_cast<float>(vi.decay[1])) << "the reference follows its parameter";

    vm.undo();
    EXPECT_EQ(value(vi.attack[0]), 10.0f);
    EXPECT_EQ(value(vi.attack[1]), 20.0f);
    EXPECT_EQ(value(vi.dest), static_cast<float>(vi.decay[0])) << "one undo restores both modules";

    actions[0]->trigger(button);
    actions[0]->trigger(button);
    vm.commitUndo();
    EXPECT_EQ(value(vi.attack[0]), 10.0f) << "swapping twice restores";
    EXPECT_EQ(value(vi.dest), static_cast<float>(vi.decay[0]));

    // Shift is held just around the trigger. The values still change places, so attack 10 becomes
    // 20, but the matrix keeps pointing at ENV1's decay.
    vm.getShiftKey().setPressed(true);
    actions[0]->trigger(button);
    vm.getShiftKey().setPressed(false);
    EXPECT_EQ(value(vi.attack[0]), 20.0f);
    EXPECT_EQ(value(vi.dest), static_cast<float>(vi.decay[0])) << "Shift keeps the reference";
}

TEST_F(PresetSaver, OneDroppedPresetLoadsAndTwoAreRefused)
{
    AM_View_PresetSaver* s = saver();
    // Builds an item as a drag from the preset list would carry it: a path entry of the preset
    // kind plus the source texts of the list.
    const auto item = [&](const std::string& relative)
    {
        AM_Clipboard::Item i;
        i.addEntry({AM_Clipboard::kPathEntry, kKPZPreset, false, AM_Clipboard::WidePath(wide(relative))});
        i.addSourceTexts(ModulePresetListSource(list));
        return i;
    };
    AM_DragDrop::Session two;
    two.items.add(item("Local/Bass/Pad.kpz"));
    two.items.add(item("Local/Bass/Sub.kpz"));
    AM_DragDrop::DropQuery refused;
    s->dropVerdict(refused, two);
    EXPECT_EQ(refused.text, "Not Allowed");
    // drop() is called directly after the refusal, so it has to reject two items by itself and not
    // rely on the verdict.
    EXPECT_FALSE(s->drop(two));

    AM_DragDrop::Session one;
    one.items.add(item("Local/Bass/Pad.kpz"));
    AM_DragDrop::DropQuery query;
    s->dropVerdict(query, one);
    EXPECT_EQ(query.effect, AM_DragDrop::kUnpack);
    EXPECT_EQ(AM_DragDrop::shownText(query), "Load Preset 'Pad'");
    EXPECT_TRUE(s->drop(one));
    EXPECT_EQ(list.getPresetName(), "Pad");

    // Through the editor's drop routing, as the window delivers a drag from a file manager.
    const struct
    {
        const char* label;
        std::vector<std::string> files;
        const char* shown;
        std::uint32_t effect;
        const char* loaded;
    } cases[] = {
        {"one preset loads", {"Local/Bass/Sub.kpz"}, "Load Preset 'Sub'", AM_DragDrop::kUnpack, "Sub"},
        {"two are refused",
         {"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz"},
         "Not Allowed",
         AM_DragDrop::kEffectNone,
         "Sub"},
    };
    for (const auto& c : cases)
    {
        AM_DragDrop::RoutedDrop routed;
        // The middle of the 60 by 16 saver, so the routing has to find the control from the
        // position.
        routed.x = 30.0f;
        routed.y = 8.0f;
        for (const std::string& f : c.files)
            routed.session.items.add(item(f));
        routed.session.allowedEffects = AM_DragDrop::kCopy | AM_DragDrop::kUnpack | AM_DragDrop::kLink;
        EXPECT_EQ(vm.dragOver(routed), c.effect) << c.label;
        EXPECT_EQ(AM_DragDrop::shownText(routed.answer), c.shown) << c.label;
        // The drop is delivered even when dragOver answered with no effect, so the refusal is
        // tested at this stage as well.
        vm.dropOn(routed);
        vm.dropDone(routed);
        EXPECT_EQ(list.getPresetName(), c.loaded) << c.label;
    }
}

TEST_F(PresetSaver, ASelectorOffersItsModuleSaveAndItsClickTogglesTheBrowserPane)
{
    AM_View_PresetSaver* s = saver(vi.envPreset[1]);
    std::vector<std::string> texts;
    const AM_Menu::Menu menu = s->buildContextMenu();
    for (const auto& item : menu.getItems())
        texts.push_back(item->getText());
    const std::vector<std::string> expected = {"Copy", "Paste", "Save Env 2 settings", "Show in Finder"};
    EXPECT_EQ(texts, expected);

    auto* pane = new AM_ViewControl(&vm, {0, 0, 100, 100});
    vm.getSkinRoot()->addChildControl(pane, 0xFFFFFFFFu, false);
    // The pane starts hidden, so the first click has something to open.
    pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    s->setClientPane(pane);
    auto* folders = new AM_View_PresetManager(&vm, {0, 0, 100, 100});
    // The saver is handed the pane but neither of these two controls. They stand under the root
    // with these names, and the click must still attach the selector to the saver.
    folders->setName("_PresetFolders");
    vm.getSkinRoot()->addChildControl(folders, 0xFFFFFFFFu, false);
    auto* selector = new AM_View_PresetSelector(&vm, {0, 0, 100, 100});
    selector->setName("_ModulePresets");
    vm.getSkinRoot()->addChildControl(selector, 0xFFFFFFFFu, false);
    // The key has to equal the saver's list name, or findModulePresetList returns nullptr and the
    // selector gets no list.
    vi.moduleLists["Env 2"] = &list;
    EXPECT_FALSE(s->playMouseDown({5, 5}, 0));
    EXPECT_TRUE(pane->isVisible(true)) << "a click opens the pane";
    EXPECT_EQ(dialogs.opened.size(), 0u) << "a selector's click saves nothing";
    EXPECT_TRUE(selector->hasPresetSaver(s));
    ASSERT_EQ(selector->getList(), &list);

    // An entry the selector loads shows its name in the saver's text.
    list.showFolder(list.folderAt(u"\\Local\\Bass"), false);
    ASSERT_FALSE(list.getItemList().empty());
    // Copied before the key press, so the comparison does not depend on the item list staying
    // unchanged while the preset loads.
    const std::string first = list.getItemList()[0]->entry->name;
    // The first Down loads the first entry. Its name must reach both the list and ENV2's text
    // parameter, which is the link between the selector and its attached saver.
    ASSERT_TRUE(selector->handleKeyEvent(AM_KeyCode::Down, 0));
    EXPECT_EQ(list.getPresetName(), first);
    EXPECT_EQ(vi.text(vi.envPreset[1]), first);

    // A second click on the attached saver closes the pane; another saver takes the selector.
    s->playMouseDown({5, 5}, 0);
    EXPECT_FALSE(pane->isVisible(true));
    AM_View_PresetSaver* other = saver(vi.envPreset[2]);
    vi.moduleLists["Env 3"] = &list;
    other->setClientPane(pane);
    other->playMouseDown({5, 5}, 0);
    // A selector serves one saver at a time: attaching the new one releases the old one, and the
    // shared pane opens again for it.
    EXPECT_TRUE(selector->hasPresetSaver(other));
    EXPECT_FALSE(selector->hasPresetSaver(s));
    EXPECT_TRUE(pane->isVisible(true));
}
