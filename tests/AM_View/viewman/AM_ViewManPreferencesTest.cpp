/*
 * Drives AM_ViewMan through its preference calls and checks three results: the values and option
 * lists in the table, the messages sent to the engine, and the modes set in the view runtime. A
 * test builds one or more Editor objects, stores some values, usually calls setPreferenceUIInf to
 * register the editor's preferences, and then changes values or asks for them. Editors of one test
 * carry the same product name and so work on one preference table, which is why a value stored
 * through one is found by the next. The fixture's SetUp has to run before the first Editor is
 * made, since the constructor reads gProduct at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/FreshPreferenceTable.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/TableInterfaceRig.h"

namespace
{
// Keeps what the editor tells the engine.
class EngineSpy : public TableInterface
{
public:
    EngineSpy() { finishTable(); }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        // The three parts are joined with bars, so a request is kept as
        // AudioMan|COM_REQUEST_AUDIO_PREF|ClapRemotePages and a test can compare it as one string.
        sent.push_back(std::string(addressee) + "|" + subject + "|" + body);
    }
    // Searches for the subject with a bar on both sides. The addressee has no bar before it and
    // the body none after it, so neither is mistaken for a subject, and a longer subject that
    // merely contains this one does not count.
    std::size_t count(const std::string& subject) const
    {
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const std::string& s)
                                                      { return s.find("|" + subject + "|") != std::string::npos; }));
    }
    std::vector<std::string> sent;
};

// Maker and product name are fixed, so the plug-in name alone tells the product of one test from
// that of another.
AM_ProcessDescription describe(const char* plugin)
{
    AM_ProcessDescription d{};
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::strcpy(d.pluginName, plugin);
    return d;
}

// The product the editors of one test share; the preference tables of a product outlive
// its editors, so every test has a product of its own.
std::string gProduct = "Prefs Test";

// An editor of the test's product with a given number of themes.
struct Editor
{
    // Declared before viewMan, which is given its address. Members are destroyed in reverse order,
    // so the engine still exists while the view manager shuts down.
    EngineSpy engine;
    AM_ViewMan viewMan{&engine, nullptr};
    // Only theme 0 takes firstName, the others are numbered: Editor(3) has Theme, Theme 1 and
    // Theme 2, with the indices 0 to 2 that a theme selection reports later.
    explicit Editor(std::int32_t themes, const char* firstName = "Theme")
    {
        viewMan.setPluginDescription(describe(gProduct.c_str()));
        for (std::int32_t i = 0; i < themes; ++i)
        {
            const std::string name = i == 0 ? std::string(firstName) : "Theme " + std::to_string(i);
            viewMan.addTheme(L"/skins/" + std::to_wstring(i), name.c_str(), i, false);
        }
    }
    // Looks at the head of the list only. An empty list gives null, and so does a DefaultSkin
    // record in any other place, so the callers also check that the theme record comes first.
    const UIPreferenceRecord* defaultSkinRecord()
    {
        std::vector<const UIPreferenceRecord*> list;
        viewMan.getUIPreferenceRecords(list);
        return !list.empty() && list.front()->name.view() == "DefaultSkin" ? list.front() : nullptr;
    }
    std::string value(const char* section, const char* name)
    {
        // The marker keeps a missing preference apart from one that is stored with an empty text.
        return viewMan.getPreference(section, name, 0).value_or("<none>");
    }
    const AM_PreferenceEntry* entry(const char* section, const char* name)
    {
        // Goes to the shared table itself for the fields that the plain value does not show, such
        // as optionCount, optionDisplay and kind.
        return viewMan.getSharedPreferenceView()->getSetupPreferences(section, name, 0);
    }
};
} // namespace

class EditorPreferences : public prefs_test::SupportFolderTest
{
protected:
    void SetUp() override
    {
        SupportFolderTest::SetUp();
        // Static, so it counts on through all tests of the process: the first gets Prefs Test 1,
        // the next Prefs Test 2.
        static int serial = 0;
        gProduct = "Prefs Test " + std::to_string(++serial);
        // The table member must name the same product as the editors, so it is set right after the
        // new name is made.
        table.product = gProduct;
    }
    FreshPreferenceTable table; // the test's editors are gone when the fixture ends
};

TEST_F(EditorPreferences, TheDefaultThemeIsOfferedFromTwoThemesOnAndListsAtMostTwenty)
{
    // The rows sit on both sides of each limit: 1 and 2 themes for the start of the list, 20 and
    // 21 for its end.
    const struct
    {
        std::int32_t themes;
        std::int32_t listed; // 0: no record
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {20, 20}, {21, 20}};
    for (const auto& c : cases)
    {
        Editor editor(c.themes);
        const UIPreferenceRecord* record = editor.defaultSkinRecord();
        std::vector<const UIPreferenceRecord*> list;
        editor.viewMan.getUIPreferenceRecords(list);
        // The list is made of the fixed editor records plus at most one theme record, so its size
        // differs by exactly one between the rows with and without a list.
        EXPECT_EQ(list.size(), AM_UIPreferences::editorRecords().size() + (c.listed ? 1u : 0u)) << c.themes;
        if (!c.listed)
        {
            EXPECT_EQ(record, nullptr) << c.themes;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.themes;
        EXPECT_EQ(record->count, c.listed);
        // The last listed name shows which themes are kept: with 21 themes values[19] is Theme 19,
        // so it is the newest, Theme 20, that is left out.
        EXPECT_EQ(record->values[c.listed - 1].view(), "Theme " + std::to_string(c.listed - 1));
        EXPECT_EQ(record->defaultValue.view(), "Theme");
        EXPECT_FALSE(record->flag);
    }
}

TEST_F(EditorPreferences, ASecondEditorWithAsManyThemesReusesTheRecordAndAnotherCountReplacesIt)
{
    // The record outlives its editors and is shared by the process; an editor with another count
    // first makes sure the three-theme editor below starts a record of its own, whatever ran before.
    ASSERT_NE(Editor(5).defaultSkinRecord(), nullptr);
    // Forty characters are more than both limits checked below: the default value keeps 31 of
    // them, the menu entry 30.
    const std::string longName(40, 'L');
    Editor first(3, longName.c_str());
    const UIPreferenceRecord* record = first.defaultSkinRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->defaultValue.view().size(), 31u);
    EXPECT_EQ(record->values[0].view().size(), 30u) << "menu names keep one character less";

    Editor same(3, "Other");
    const UIPreferenceRecord* reused = same.defaultSkinRecord();
    // This compares addresses: an equal count must hand out the very same record, not a second one
    // with the same contents.
    EXPECT_EQ(reused, record);
    EXPECT_EQ(reused->defaultValue.view(), std::string(31, 'L')) << "the first editor's record is kept";
    EXPECT_EQ(reused->values[0].view(), "Other") << "the shared name list shows the newest themes";

    Editor more(4, "Other");
    const UIPreferenceRecord* replaced = more.defaultSkinRecord();
    ASSERT_NE(replaced, nullptr);
    // The new record is recognised by its contents. One that had been kept would still count 3 and
    // have the long row of L as its default.
    EXPECT_EQ(replaced->count, 4);
    EXPECT_EQ(replaced->defaultValue.view(), "Other");
}

TEST_F(EditorPreferences, RegistrationCreatesMissingDefaultsListsValuesAndAsksTheEngineForAudioOnes)
{
    Editor editor(1);
    // These two are stored before registration, which must keep the values it finds and still
    // attach an option list to them.
    editor.viewMan.setPreference("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3, false);
    editor.viewMan.setPreference("All", "Mouse Wheel Mode", "vertical only", 0, 1, false);
    editor.viewMan.setPreferenceUIInf();

    // The first two rows are the values stored above, the others are defaults that registration
    // itself has to create. Both kinds must end up with an option list.
    const struct
    {
        const char* section;
        const char* name;
        const char* value;
        std::int32_t options;
    } cases[] = {{"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 3},
                 {"All", "Mouse Wheel Mode", "vertical only", 3},
                 {"AudioPrefs", "Control A Default", "CC 2 Breath", 120},
                 {"AudioPrefs", "MPE Timbre Default", "CC 74 Sound 5", 120},
                 {"AllViews", "DefaultUISize", "100%", 16},
                 {"All", "Mouse Wheel Timeout", "0.4", 15},
                 {"PresetBrowser", "ShowTagInspector", "YES", 2},
                 {"PresetBrowser", "Hide Duplicate Names Folder", "YES", 2},
                 {"PresetBrowser", "Factory Content Creation", "NO", 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(editor.value(c.section, c.name), c.value) << c.name;
        const AM_PreferenceEntry* e = editor.entry(c.section, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->optionCount, c.options) << c.name;
        EXPECT_EQ(e->optionDisplay, 2) << c.name;
    }
    EXPECT_EQ(editor.value("AllViews", "DefaultSkin"), "<none>") << "one theme registers no default theme";
    EXPECT_EQ(editor.value("All", "Scroll Horizontal"), "<none>") << "read by name only, never registered";

    // The number of requests is compared with the audio records counted here, while the fixed 13
    // makes sure that a record added to or lost from the list is noticed.
    std::size_t audio = 0;
    for (const UIPreferenceRecord& r : AM_UIPreferences::editorRecords())
        audio += r.kind == AM_UIPreferences::kAudio;
    EXPECT_EQ(audio, 13u);
    EXPECT_EQ(editor.engine.count("COM_REQUEST_AUDIO_PREF"), audio);
    EXPECT_EQ(editor.engine.count("COM_SET_AUDIO_PREF"), 0u) << "created values are not sent back";
    // A request carries the bare preference name as its body, whereas a set message carries name
    // and value joined by a colon.
    EXPECT_NE(std::find(editor.engine.sent.begin(), editor.engine.sent.end(),
                        "AudioMan|COM_REQUEST_AUDIO_PREF|ClapRemotePages"),
              editor.engine.sent.end());
    EXPECT_TRUE(std::filesystem::is_empty(prefs_test::gSupport)) << "registration writes no preferences file";
}

TEST_F(EditorPreferences, AnAudioPreferenceSetInTheEditorIsSentOnceAndAnEngineReportIsNotSentBack)
{
    Editor editor(1);
    editor.viewMan.setPreferenceUIInf();
    // Registration has already sent its requests for the audio values. Without this the size check
    // below would count them too.
    editor.engine.sent.clear();

    editor.viewMan.setPreference("AudioPrefs", "ResetMidiCtrls", "NO", 0, 3, true);
    ASSERT_EQ(editor.engine.sent.size(), 1u);
    EXPECT_EQ(editor.engine.sent[0], "AudioMan|COM_SET_AUDIO_PREF|ResetMidiCtrls:NO");

    editor.engine.sent.clear();
    // The report has the same name:value body as the set message but travels the other way. It has
    // to change the table without an outgoing message, or each report would be returned to the
    // engine that sent it.
    editor.viewMan.receiveCom("COM_AUDIO_PREF_STATE_REPORT", "ResetMidiCtrls:YES");
    EXPECT_EQ(editor.value("AudioPrefs", "ResetMidiCtrls"), "YES");
    EXPECT_TRUE(editor.engine.sent.empty());

    editor.viewMan.setPreference("AllViews", "KeyControl", "YES", 0, 1, true);
    EXPECT_TRUE(editor.engine.sent.empty()) << "editor preferences stay in the editor";
}

TEST_F(EditorPreferences, AClosedEditorNoLongerListensWhileAnotherOfTheProductDoes)
{
    // Held by pointer so that it can be closed in the middle of the test, after both editors have
    // registered and while the second stays open.
    auto first = std::make_unique<Editor>(1);
    Editor second(1);
    first->viewMan.setPreferenceUIInf();
    second.viewMan.setPreferenceUIInf();
    first.reset();
    // Drops the requests from registration, so that only the change made next is left to compare.
    second.engine.sent.clear();
    second.viewMan.setPreference("AudioPrefs", "NKS Auto Map", "YES", 0, 3, false);
    // Comparing the whole list shows that the change went out exactly once and that nothing else
    // was sent with it.
    EXPECT_EQ(second.engine.sent, std::vector<std::string>{"AudioMan|COM_SET_AUDIO_PREF|NKS Auto Map:YES"});
}

TEST_F(EditorPreferences, OnlyWheelTimeoutsFromZeroToFiveSecondsAreTaken)
{
    // Both ends belong to the range: 0 and 5 are taken, while -0.1 and 6.0 give the default of
    // 0.4. The text has to be a number as a whole, so 1.0s is refused like fast, the empty text
    // and nan.
    const struct
    {
        const char* stored;
        double expected;
    } cases[] = {{"6.0", 0.4}, {"1.2", 1.2}, {"5", 5.0}, {"0", 0.0}, {"-0.1", 0.4}, {"fast", 0.4},
                 {"1.0s", 0.4}, {"", 0.4},   {"nan", 0.4}};
    for (const auto& c : cases)
    {
        Editor editor(1);
        // The rows share one product, so the table may still hold the text of the row before. It
        // has to be overwritten before registration reads it.
        editor.viewMan.setPreference("All", "Mouse Wheel Timeout", c.stored, 0, 1, false);
        editor.viewMan.setPreference("All", "TouchPad Wheel Timeout", c.stored, 0, 1, false);
        editor.viewMan.setPreferenceUIInf();
        EXPECT_DOUBLE_EQ(editor.viewMan.getRuntime().mouseWheelTimeout, c.expected) << c.stored;
        EXPECT_DOUBLE_EQ(editor.viewMan.getRuntime().touchpadWheelTimeout, c.expected) << c.stored;
    }
}

TEST_F(EditorPreferences, HandledPreferencesSetTheEditorsModes)
{
    Editor editor(1);
    // Both values are stored before registration, so the checks that follow show that
    // setPreferenceUIInf applies what it finds in the table.
    editor.viewMan.setPreference("AllViews", "Animations", "Fast", 0, 1, false);
    editor.viewMan.setPreference("All", "Mouse Wheel Focus", "scroll only", 0, 1, false);
    editor.viewMan.setPreferenceUIInf();
    // Taken by reference, so the loop below sees each change that preferenceChanged makes to the
    // editor's runtime.
    AM_ViewRuntime& rt = editor.viewMan.getRuntime();
    EXPECT_EQ(rt.animationMode, 1);
    EXPECT_FLOAT_EQ(rt.animationSpeedFactor, 2.0f);
    EXPECT_EQ(rt.wheelFocusMode, 1);

    // One editor runs through all rows, so each builds on the last: wheel focus is still 1 from
    // above in the first two, and animation stays at 2 in the last two. Bouncy and whatever are
    // not among the known texts and lead to the default modes, 2 for animation and 0 for wheel
    // focus.
    const struct
    {
        const char* name;
        const char* value;
        std::int32_t animation, wheelFocus;
        float speed;
    } cases[] = {{"Animations", "None", 0, 1, 1000.0f},
                 {"Animations", "Bouncy", 2, 1, 1.0f},
                 {"Mouse Wheel Focus", "on controls & scrollbars", 2, 2, 1.0f},
                 {"Mouse Wheel Focus", "whatever", 2, 0, 1.0f}};
    for (const auto& c : cases)
    {
        editor.viewMan.preferenceChanged(c.name, c.value);
        EXPECT_EQ(rt.animationMode, c.animation) << c.value;
        EXPECT_FLOAT_EQ(rt.animationSpeedFactor, c.speed) << c.value;
        EXPECT_EQ(rt.wheelFocusMode, c.wheelFocus) << c.value;
    }
    for (const char* name : {"Animations", "DefaultSkin", "Graphics Gamma", "Mouse Wheel Focus", "Update Check",
                             "SmoothMidiCtrls", "ClapRemotePages"})
        EXPECT_TRUE(editor.viewMan.isPreferenceHandled(name)) << name;
    // Being registered does not make a preference handled: KeyControl is created by registration,
    // yet the answer for it is false.
    for (const char* name : {"KeyControl", "Control C Default", "ShowJunk"})
        EXPECT_FALSE(editor.viewMan.isPreferenceHandled(name)) << name;
}

TEST_F(EditorPreferences, ChoosingADefaultThemeSelectsItAndStartingTheUpdateCheckNeedsOn)
{
    Editor editor(3);
    std::vector<std::int32_t> selected;
    std::int32_t checks = 0;
    // Both callbacks are in place before registration, so a theme selection or an update check
    // started by registration itself would show up in the results below.
    editor.viewMan.setThemeSelector([&](std::int32_t i) { selected.push_back(i); });
    editor.viewMan.setUpdateCheckStarter([&] { ++checks; });
    editor.viewMan.setPreferenceUIInf();
    // The stored default is the product name with .txt, which is the name of none of the three
    // themes. It therefore selects nothing, and the list below holds only the choice made by the
    // test.
    EXPECT_EQ(editor.value("AllViews", "DefaultSkin"), gProduct + ".txt");

    editor.viewMan.setPreference("AllViews", "DefaultSkin", "Theme 2", 0, 1, false);
    // A name that no theme has must not reach the selector, neither with an invalid index nor with
    // a repeat of the last one.
    editor.viewMan.setPreference("AllViews", "DefaultSkin", "No Such Theme", 0, 1, false);
    EXPECT_EQ(selected, std::vector<std::int32_t>{2});

    // Off comes first to show that a change of this preference alone is not enough. The count
    // moves from 0 to 1 only with On.
    editor.viewMan.setPreference("AllViews", "Update Check", "Off", 0, 1, false);
    EXPECT_EQ(checks, 0);
    editor.viewMan.setPreference("AllViews", "Update Check", "On", 0, 1, false);
    EXPECT_EQ(checks, 1);
}

TEST_F(EditorPreferences, AnUnknownPreferenceGetsNoValueListAndLogs)
{
    Editor editor(1);
    editor.viewMan.setPreferenceUIInf();
    // The first record serves for both calls below. What matters is its count, which has to turn
    // up in the entry that exists.
    const UIPreferenceRecord& record = AM_UIPreferences::editorRecords().front();
    editor.viewMan.setPreferenceGUIInfo("All", "No Such Thing", 0, record);
    EXPECT_TRUE(logged("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: All No Such Thing 0"));
    EXPECT_EQ(editor.entry("All", "No Such Thing"), nullptr) << "nothing is created";

    // KeyControl has been in the table since registration, so the same call now finds its entry
    // and gives it the options of the record.
    editor.viewMan.setPreferenceGUIInfo("AllViews", "KeyControl", 0, record);
    EXPECT_EQ(editor.entry("AllViews", "KeyControl")->optionCount, record.count);
    EXPECT_FALSE(editor.viewMan.getKeyControl());
    editor.viewMan.setKeyControl(true);
    EXPECT_TRUE(editor.viewMan.getKeyControl());
}

TEST_F(EditorPreferences, TypedGettersStoreAMissingDefaultWithTheCallersKindAndReadStoredValues)
{
    Editor editor(1);
    // Nothing is stored under this name yet, so the getter answers the default 7 and also writes
    // it to the table, with the kind 1 from its last argument.
    EXPECT_EQ(editor.viewMan.getIntPreference("AllViews", "Columns", 0, 7, 1), 7);
    EXPECT_EQ(editor.value("AllViews", "Columns"), "7");
    ASSERT_NE(editor.entry("AllViews", "Columns"), nullptr);
    EXPECT_EQ(editor.entry("AllViews", "Columns")->kind, 1);
    EXPECT_EQ(editor.viewMan.getIntPreference("AllViews", "Columns", 0, 3, 1), 7) << "the stored value wins";

    EXPECT_FLOAT_EQ(editor.viewMan.getFloatPreference("AllViews", "Zoom", 0, 1.5f, 0), 1.5f);
    // The float default is stored as text with six decimals, so 1.5 becomes 1.500000.
    EXPECT_EQ(editor.value("AllViews", "Zoom"), "1.500000");
    // A shorter text is read as well, so a stored value need not have the form that the getter
    // writes.
    editor.viewMan.setPreference("AllViews", "Zoom", "2.25", 0, 0, false);
    EXPECT_FLOAT_EQ(editor.viewMan.getFloatPreference("AllViews", "Zoom", 0, 1.5f, 0), 2.25f);

    // The text getter follows the same rule: a missing value is stored as the caller's default,
    // and a later change in the table wins over that default.
    EXPECT_EQ(editor.viewMan.getTextPreference("AllViews", "Graphics Gamma", 0, "neutral", 1), "neutral");
    EXPECT_EQ(editor.value("AllViews", "Graphics Gamma"), "neutral");
    editor.viewMan.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, false);
    EXPECT_EQ(editor.viewMan.getTextPreference("AllViews", "Graphics Gamma", 0, "neutral", 1), "dark");
}

TEST_F(EditorPreferences, AStoredTextThatIsNoNumberAnswersTheDefaultAndIsKept)
{
    Editor editor(1);
    // The entry exists but holds no number. Each getter then answers its own caller's default, 4
    // and 0.5, and must not write it back as it does for a missing entry, or the stored text would
    // be lost.
    editor.viewMan.setPreference("AllViews", "Columns", "many", 0, 1, false);
    EXPECT_EQ(editor.viewMan.getIntPreference("AllViews", "Columns", 0, 4, 1), 4);
    EXPECT_FLOAT_EQ(editor.viewMan.getFloatPreference("AllViews", "Columns", 0, 0.5f, 1), 0.5f);
    EXPECT_EQ(editor.value("AllViews", "Columns"), "many");
}
