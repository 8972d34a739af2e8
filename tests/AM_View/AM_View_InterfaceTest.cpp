/*
 * Tests the interface between editor and engine: lookups, parameter connections, values, messages,
 * preset lists and module state. Most tests use a rig with a real engine, a view manager that
 * records what it is told and controls that keep the values they receive. Where a test needs a
 * table or a map it can set itself, it builds a small interface or derives from one to reach
 * protected members. Values and messages are sent in on one side and read back on the other, and
 * refusals are checked through captured log lines.
 */
#include "AM_View/AM_View_Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "TableInterfaceRig.h"
#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
// The first parameter of the engine matching the test, or null.
template <class Test>
const AM_ParamInfo* firstParameter(AM_View_Interface& vi, Test test)
{
    // Walks the table in order and skips positions without an entry, so the test function always
    // gets a valid parameter.
    for (std::int32_t p = 0; p < vi.getNumParameters(); ++p)
        if (const AM_ParamInfo* info = vi.getParamInfo(p, false); info && test(*info)) return info;
    return nullptr;
}

std::string_view secondName(const AM_ParamInfo& info)
{
    // The buffer holds two strings one after the other, each with its own terminating zero. A
    // first name of six characters puts the second at offset 7. Call this only for a parameter
    // that has an alias, as the caller below does by testing hasAlias first.
    const char* first = info.shortName;
    return std::string_view(first + std::strlen(first) + 1);
}
} // namespace

TEST(ViewInterfaceLookups, ModulesAndParametersResolveByNameAliasAndLongName)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    ASSERT_GT(vi.getNumModules(), 0);
    const AM_ModuleTableEntry* core = vi.getModuleByName("PCore");
    ASSERT_NE(core, nullptr);
    // The index stored in the entry leads back to the very same entry, so name lookup and index
    // lookup share one table.
    EXPECT_EQ(vi.getModuleInfo(core->moduleIndex), core);
    EXPECT_EQ(vi.getModuleByName("NoSuchModule"), nullptr);

    // A long name with '/' in it is found without them.
    const AM_ModuleTableEntry* vcf = vi.getModuleByName("VCF");
    ASSERT_NE(vcf, nullptr);
    std::string slashed(vcf->longName);
    // The slash goes in after the first character, which makes a name the table does not hold as
    // written.
    slashed.insert(1, "/");
    EXPECT_EQ(vi.getModuleByLongName(slashed.c_str()), vcf);

    const AM_ParamInfo* aliased =
        firstParameter(vi, [](const AM_ParamInfo& p) { return p.hasAlias && !secondName(p).empty(); });
    ASSERT_NE(aliased, nullptr) << "the product has parameters with alias names";
    const std::string alias(secondName(*aliased));
    EXPECT_EQ(vi.findParameterInModule(aliased->ownerIndex, alias.c_str()), aliased);
    EXPECT_EQ(vi.findParameterInModule(aliased->ownerIndex, aliased->shortName), aliased);
    // Another module does not answer for it, even though the table search wraps around.
    const std::int32_t other =
        aliased->ownerIndex == core->moduleIndex ? vcf->moduleIndex : core->moduleIndex;
    // The other module may have a parameter of the same name itself, so null and a hit are both
    // fine, as long as a hit belongs to that module.
    const AM_ParamInfo* elsewhere = vi.findParameterInModule(other, alias.c_str());
    if (elsewhere)
    {
        EXPECT_EQ(elsewhere->ownerIndex, other);
    }
    // A negative index and one past the last module are refused even though the alias exists in
    // the table.
    EXPECT_EQ(vi.findParameterInModule(-1, alias.c_str()), nullptr);
    EXPECT_EQ(vi.findParameterInModule(vi.getNumModules() + 5, alias.c_str()), nullptr);
}

TEST(ViewInterfaceLookups, AutomatableIdsOutsideTheMapAreRefusedWithTheirCount)
{
    struct Mapped : EngineViewInterface
    {
        using EngineViewInterface::EngineViewInterface;
        void setMap(const std::int32_t* map, std::int32_t count)
        {
            // The map is borrowed, not copied, so the array passed in has to outlive its use by
            // the interface.
            automatableMap = map;
            automatableCount = count;
        }
    };
    InstanceRecordsGuard records;
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    Mapped vi(engine);
    TestLogCapture log;
    // No map has been set yet, so even index 0 is refused, with a log line of its own.
    EXPECT_EQ(vi.getParameterIdSafe(0, true), -1);
    EXPECT_EQ(log.countEqual("AM_View_Interface::getParameterIdSafe no automatable table available!"), 1);
    // Index 0 stands for parameter 5 and index 2 for parameter 9. The negative entry in the middle
    // must come back as a negative id and not as a usable parameter.
    const std::int32_t map[3] = {5, -2, 9};
    vi.setMap(map, 3);
    EXPECT_EQ(vi.getParameterIdSafe(0, true), 5);
    // The map has indices 0 to 2, so 3 is the first one outside, and the log line names both the
    // index and the count.
    EXPECT_EQ(vi.getParameterIdSafe(3, true), -1);
    EXPECT_EQ(log.countEqual("AM_View_Interface::getParameterIdSafe with numAutomatable paramID 3 (>=3)"), 1);
    EXPECT_LT(vi.getParameterIdSafe(1, true), 0);
    // With false the number is taken as a parameter id and checked against the table, so the map
    // plays no part here.
    EXPECT_EQ(vi.getParameterIdSafe(-4, false), -1);
    EXPECT_EQ(vi.getParameterIdSafe(vi.getNumParameters(), false), -1);
}

TEST(ViewInterfaceConnections, SixteenPortsPerParameterAndMovesLeaveNothingBehind)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    RecordingControl control(&editor.viewMan);
    // Sized once and never grown, because the interface is given the addresses of these elements.
    std::vector<AM_ParameterPort> ports(17);
    for (std::int32_t k = 0; k < 17; ++k)
        ports[static_cast<std::size_t>(k)] = {k, &control, -1};
    const std::int32_t p = editor.parameter("VCF", "Cutoff")->ParamID;
    TestLogCapture log;
    for (std::int32_t k = 0; k < 16; ++k)
        ASSERT_TRUE(vi.connect(&ports[static_cast<std::size_t>(k)], p, true));
    // The seventeenth port finds the parameter's sixteen places taken; it is refused with one log
    // line and the sixteen stay connected.
    EXPECT_FALSE(vi.connect(&ports[16], p, true));
    EXPECT_EQ(log.countContaining("Error: AM_View_Interface::connect, no empty slot found"), 1);
    EXPECT_EQ(vi.getConnectedControls(p, false).size(), 16u);

    // Moving one port frees its entry, so the seventeenth fits now.
    const std::int32_t q = editor.parameter("VCF", "Res")->ParamID;
    // Connecting to another parameter is enough to move a port; the test does not disconnect it
    // first.
    ASSERT_TRUE(vi.connect(&ports[3], q, true));
    EXPECT_EQ(ports[3].parameter, q);
    EXPECT_TRUE(vi.connect(&ports[16], p, true));
    EXPECT_EQ(vi.getConnectedControls(q, false).size(), 1u);
    // The false flag takes the connection away again, and this was the only port on that
    // parameter.
    ASSERT_TRUE(vi.connect(&ports[3], q, false));
    EXPECT_FALSE(vi.isParameterConnected(q));
}

TEST(ViewInterfaceValues, AChangeReachesEveryControlOfTheParameterAndTheEngine)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    RecordingControl a(&editor.viewMan), b(&editor.viewMan);
    AM_ParameterPort pa{1, &a, -1}, pb{2, &b, -1};
    const AM_ParamInfo* cutoff = editor.parameter("VCF", "Cutoff");
    ASSERT_TRUE(vi.connect(&pa, cutoff->ParamID, true));
    ASSERT_TRUE(vi.connect(&pb, cutoff->ParamID, true));
    // A quarter of the way up the range; with limits 0 and 1 this would be 0.25. It lies inside
    // the limits, so clamping cannot change it.
    const float value = cutoff->minValue + 0.25f * (cutoff->maxValue - cutoff->minValue);
    EXPECT_EQ(vi.view_setParameter(cutoff->ParamID, &value), 7);
    ASSERT_EQ(a.values.size(), 1u);
    ASSERT_EQ(b.values.size(), 1u);
    EXPECT_FLOAT_EQ(b.values[0].value, value);
    EXPECT_EQ(a.shown, std::vector<std::int32_t>{1}); // the first port shows it
    EXPECT_TRUE(b.shown.empty());
    // Read back through the interface with a small tolerance, so the value need not return from
    // the engine bit for bit.
    EXPECT_NEAR(vi.getParameterValue(cutoff->ParamID, false), value, 1e-3f);

    // Out-of-range values from outside are clamped before any control sees them.
    const float tooHigh = cutoff->maxValue + 1000.0f;
    vi.extern_setParameter(cutoff->ParamID, &tooHigh, false, true);
    EXPECT_FLOAT_EQ(a.values.back().value, cutoff->maxValue);
    EXPECT_EQ(a.shown.size(), 2u);

    // While the editor closes nothing is routed.
    editor.viewMan.setClosing(true);
    vi.extern_setParameter(cutoff->ParamID, &value, false, false);
    // Still the two values from before, one from the view and one from outside, so the change made
    // while closing did not arrive.
    EXPECT_EQ(a.values.size(), 2u);
    EXPECT_TRUE(vi.getConnectedControls(cutoff->ParamID, false).empty());
}

TEST(ViewInterfaceValues, AnUnshownChangeGoesToTheInfoLineAndIsLoggedEveryTwoHundredth)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    const AM_ParamInfo* reso = editor.parameter("VCF", "Res");
    const float value = reso->minValue;
    TestLogCapture log;
    // The parameter has no control, so each of the 400 calls shows an info line, but with one log
    // line per 200 only two are written.
    for (int i = 0; i < 400; ++i)
        vi.view_setParameter(reso->ParamID, &value);
    const AM_InfoLine* line = editor.viewMan.getInfoLine(0);
    // Compares just the first ten characters of the long name, so the check does not depend on how
    // much of it fits the line.
    EXPECT_NE(std::string(line->nameText).find(std::string(reso->longName).substr(0, 10)), std::string::npos);
    EXPECT_NE(line->valueText[0], '\0');
    EXPECT_EQ(editor.viewMan.shownLines.size(), 400u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Param %d is not connected to any control", reso->ParamID);
    EXPECT_EQ(log.countEqual(expected), 2);

    // A locked parameter stays off the info line.
    auto* locked = const_cast<AM_ParamInfo*>(reso);
    // The table entry is const for its users, so the flag is set through a cast. It is cleared
    // again straight after the call, to leave the table as it was for whatever reads it next.
    locked->flags |= kParam_Locked;
    vi.view_setParameter(reso->ParamID, &value);
    locked->flags &= ~static_cast<std::uint32_t>(kParam_Locked);
    EXPECT_EQ(editor.viewMan.shownLines.size(), 400u);
}

TEST(ViewInterfaceValues, TextParametersKeepATerminatedPrefix)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    const AM_ParamInfo* text = firstParameter(vi,
                                              [](const AM_ParamInfo& p)
                                              {
                                                  // For a text parameter maxValue is the size of its
                                                  // buffer in bytes. The limits keep the test to
                                                  // buffers of 8 to 199 bytes.
                                                  return p.kind == kParamKind_Text && p.maxValue >= 8 &&
                                                         p.maxValue < 200 &&
                                                         std::strcmp(p.shortName, "iMSG") != 0 &&
                                                         std::strcmp(p.shortName, "iMSGt") != 0;
                                              });
    ASSERT_NE(text, nullptr);
    const auto capacity = static_cast<std::size_t>(text->maxValue);
    // Forty characters more than the buffer holds, so storing it has to cut the text.
    const std::string longText(capacity + 40, 'x');
    vi.setParameterString(*text, longText.c_str());
    const char* stored = static_cast<const char*>(vi.getParameterValueComplex(text->ParamID, false));
    ASSERT_NE(stored, nullptr);
    // One byte is kept for the terminating zero: a buffer of 32 would hold 31 characters. The
    // bounded length keeps the check inside the buffer if the zero is absent.
    EXPECT_EQ(strnlen(stored, capacity), capacity - 1);
    AM_View_Interface::ValueString shown;
    vi.getParameterDisplay(shown, text->ParamID, 0);
    // The display has a buffer of its own, so the expected text is cut twice, first to the
    // parameter's size and then to the display's.
    EXPECT_EQ(std::string(shown.value), std::string(capacity - 1, 'x').substr(0, sizeof shown.value - 1));
    // A text has no number to give, so asking for one yields zero.
    EXPECT_EQ(vi.getParameterValue(text->ParamID, false), 0.0f);
}

TEST(ViewInterfaceValues, ValueNameListsHaveOneEmptySlotAfterTheRange)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    const AM_ParamInfo* list =
        firstParameter(vi, [](const AM_ParamInfo& p)
                       { return p.kindLow() == kParamKind_Int && p.minValue == 0.0f && p.maxValue == 3.0f; });
    ASSERT_NE(list, nullptr);
    const std::vector<AM_Name32> names = vi.createValueNameList(*list);
    ASSERT_EQ(names.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(names[i].view().empty()) << i;
    EXPECT_TRUE(names[4].view().empty());
}

TEST(ViewInterfaceMessages, SubjectsAndAddresseesAreLimitedToThirtyTwoCharacters)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    TestLogCapture log;
    const std::int32_t before = vi.editorChanges;
    // One string exactly at the limit and one a single character over it.
    const std::string limit(32, 's'), over(33, 's');
    vi.sendInterComMessage("Nobody", limit.c_str(), "");
    // The message counts as sent though its addressee is a made-up name; only the lengths decide
    // here.
    EXPECT_EQ(vi.editorChanges - before, 1);
    vi.sendInterComMessage("Nobody", over.c_str(), "");
    vi.sendInterComMessage(over.c_str(), "subject", "");
    // Neither over-long message changed the count, and each of them left its own log line.
    EXPECT_EQ(vi.editorChanges - before, 1);
    EXPECT_EQ(log.countContaining("this subject string will explode in your face"), 1);
    EXPECT_EQ(log.countContaining("this addressee string will explode in your face"), 1);
}

TEST(ViewInterfaceMessages, EngineMessagesReachTheViewManagerAndNamedObjects)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    RecordingControl knob(&editor.viewMan, "Knob1");
    editor.viewMan.setRootView(&knob);

    // An addressee can be a list separated by commas. This message goes to the view manager and to
    // the control named Knob1.
    editor.engine.messageToInterCom("ViewMan,Knob1", "hello", "there");
    editor.engine.messageToInterCom("AudioMan", "to the engine", "x");
    // Names two kinds of object and no single one, so it shows up below as a notice with two mask
    // bits and not as received text.
    editor.engine.messageToInterCom("ViewControl,ViewGraphic", "kinds", "");
    vi.pollInterCom();

    EXPECT_EQ(editor.viewMan.received, std::vector<std::string>{"hello|there"});
    EXPECT_EQ(knob.received, std::vector<std::string>{"hello|there"});
    // Three messages were sent but there are two notices, because the one for the engine does not
    // concern the view.
    ASSERT_EQ(editor.viewMan.notices.size(), 2u);
    EXPECT_EQ(editor.viewMan.notices[0].mask, 1u);
    EXPECT_EQ(editor.viewMan.notices[0].message, 8u);
    EXPECT_EQ(editor.viewMan.notices[1].mask, (1u << 10) | (1u << 11));
    // Subject and body can be read only while a message is being handed out; after the poll both
    // are null again.
    EXPECT_EQ(vi.getInterComSubject(), nullptr);
    EXPECT_EQ(vi.getInterComBody(), nullptr);
}

TEST(ViewInterfaceMessages, AHandlerThatAnswersDuringThePollCompletes)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    std::vector<std::string> seenSubject;
    editor.viewMan.onReceive = [&](const char* subject, const char*)
    {
        // The subject has to be set while the handler runs, because a string cannot be built from
        // null.
        seenSubject.emplace_back(vi.getInterComSubject());
        // Both roads into the engine's queue take the queue's mutex.
        if (std::strcmp(subject, "ask") == 0)
        {
            // The handler posts new messages from inside the poll. If the poll still held the
            // queue's mutex here, the test would hang and not fail.
            editor.engine.messageToInterCom("ViewMan", "answer", "1");
            vi.sendInterComMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
        }
    };
    editor.engine.messageToInterCom("ViewMan", "ask", "");
    // Polled twice, so the answer posted by the handler is delivered whether it goes out in the
    // same round or the next.
    vi.pollInterCom();
    vi.pollInterCom();
    EXPECT_EQ(seenSubject, (std::vector<std::string>{"ask", "answer"}));
    EXPECT_EQ(editor.viewMan.received, (std::vector<std::string>{"ask|", "answer|1"}));
}

TEST(ViewInterfaceServices, CoreParametersAndPageSelection)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    const AM_ParamInfo* page = editor.parameter("PCore", "PAGE");
    // Not every product has pages, so a missing parameter skips the test and does not fail it.
    if (!page) GTEST_SKIP() << "the product has no page parameter";
    EXPECT_EQ(vi.getPageParameter(), page->ParamID);
    vi.selectPage(2);
    EXPECT_EQ(static_cast<std::int32_t>(vi.getParameterValue(page->ParamID, false)), 2);
    const AM_ParamInfo* pagesOn = editor.parameter("PCore", "PagesOn");
    // The page is expected to be shown if there is no switch for pages or the switch is on;
    // otherwise only the stored value is checked.
    if (!pagesOn || vi.getParameterValue(pagesOn->ParamID, false) == 1.0f)
    {
        EXPECT_EQ(editor.viewMan.pages, std::vector<std::string>{"#page2"});
    }
}

TEST(ViewInterfaceServices, ConstructionDefaultsAndModulePresetListsFromTheFactory)
{
    EditorOverEngine editor;
    auto& vi = editor.viewInterface;
    EXPECT_EQ(vi.getPresetFormat(), 1);
    EXPECT_STREQ(vi.getPresetExtension(), "kpz");
    EXPECT_EQ(vi.getSelectedModuleId(), -1);
    EXPECT_EQ(vi.findModulePresetList("Presets"), nullptr);
    AM_ParamInfo tuning{};
    tuning.maxValue = 12;
    tuning.ParamID = 77;
    // No factory has been set yet, so no list can be made and a fixed text comes back in place of
    // a name.
    EXPECT_EQ(vi.getTuningPresetListName(tuning), "not applicable");

    std::vector<AM_View_Interface::PresetListRequest> requests;
    int deleted = 0;
    vi.setPresetListFactory(
        [&](AM_View_Interface&, const AM_View_Interface::PresetListRequest& r)
        {
            requests.push_back(r);
            // The lists are opaque here: any object stands in for one.
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(new int(0)),
                                                     [&deleted](ModulePresetList* p)
                                                     {
                                                         ++deleted;
                                                         delete reinterpret_cast<int*>(p);
                                                     });
        });
    EXPECT_EQ(vi.getTuningPresetListName(tuning), "Tuning");
    ASSERT_EQ(requests.size(), 1u);
    // The request carries the parameter's data to the factory: count is its maxValue of 12 and
    // tuningParameter its id of 77.
    EXPECT_EQ(requests[0].kind, 4);
    EXPECT_EQ(requests[0].count, 12);
    EXPECT_EQ(requests[0].tuningParameter, 77);
    EXPECT_EQ(vi.getTuningPresetListName(tuning), "Tuning");
    // The second question is answered from the list made by the first, so the factory is not
    // called again.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_NE(vi.findModulePresetList("Tuning"), nullptr);
    EXPECT_EQ(vi.findModulePresetList(""), nullptr);
    vi.resetModulePresetLists();
    // The deleter ran as soon as the lists were reset, so the interface held the last reference to
    // this one.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(vi.findModulePresetList("Tuning"), nullptr);
}

TEST(ViewInterfaceServices, APresetChangeShowingNoRealPresetSelectsTheOneTheStateNames)
{
    struct Case
    {
        const char* shown;
        const char* stored;
        const char* selected; // null: nothing selected
        const char* logged;
    };
    // Nothing is selected while a real name such as Warm Pad is shown. With the placeholder of
    // three dots the stored path decides, and its last part after either kind of slash is taken,
    // so \"Bank A/Leads\\Saw Lead\" gives Saw Lead. An empty stored path or the name initialize
    // selects nothing.
    const Case cases[] = {
        {"", "x", nullptr, "AM_View_Interface::presentPresetChanged - NULL"},
        {"Warm Pad", "Presets/Other", nullptr, "AM_View_Interface::presentPresetChanged - 'Warm Pad'"},
        {"...", "", nullptr, "AM_View_Interface::presentPresetChanged - '...'"},
        {"...", "Bank A/Leads\\Saw Lead", "Saw Lead", "settingpreset to 'Saw Lead'"},
        {"initialize", "Bank/Init", nullptr, "would normally return here... wrong?"},
    };
    for (const Case& c : cases)
    {
        // A new editor for each case, so no preset list or selection is carried over from the one
        // before.
        EditorOverEngine editor;
        auto& vi = editor.viewInterface;
        int list = 0; // the interface only hands the list back to the access functions
        vi.setPresetListFactory(
            [&list](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
            {
                // The list is a local variable, so the deleter does nothing. The pointer is only
                // passed around and never read through.
                return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(&list),
                                                         [](ModulePresetList*) {});
            });
        std::vector<std::string> selections;
        AM_View_Interface::PresetListAccess access;
        access.currentPresetName = [&c](ModulePresetList&) { return std::string(c.shown); };
        access.storedPresetName = [&c] { return std::string(c.stored); };
        // Joins name and extension, so that one comparison covers both.
        access.selectPending = [&selections](ModulePresetList&, const std::string& name,
                                             const std::string& ext) { selections.push_back(name + ext); };
        vi.setPresetListAccess(access);
        // The list has to exist before the change is presented, since the access functions above
        // are handed a list.
        ASSERT_NE(vi.createModulePresetList({"Presets", "main", 0, 0, std::nullopt}), nullptr);

        TestLogCapture log;
        vi.presentPresetChanged();
        EXPECT_EQ(log.countContaining(c.logged), 1) << c.shown << " / " << c.stored;
        if (c.selected)
            EXPECT_EQ(selections, (std::vector<std::string>{std::string(c.selected) + ".kpz"}));
        else
            EXPECT_TRUE(selections.empty()) << c.shown;
    }
}

// A module preset loads behind the host's back: the interface tells the host the module's
// values again, through the host's numbering, leaving out what the host does not see and texts.
TEST(ViewInterfaceServices, RepublishingAModuleSendsItsHostVisibleValuesExceptTexts)
{
    struct Publishing : EngineViewInterface
    {
        using EngineViewInterface::EngineViewInterface;
        void mapAll()
        {
            for (std::int32_t p = 0; p < getNumParameters(); ++p)
                map.push_back(p);
            // Taken after the loop is done, because a growing vector may move its storage and
            // leave an earlier pointer dangling.
            automatableMap = map.data();
            automatableCount = static_cast<std::int32_t>(map.size());
        }
        void publishParameterToHost(std::int32_t hostIndex, std::int32_t position, const void* value) override
        {
            const AM_ParamInfo* info = getParamInfo(position, false);
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(map[static_cast<std::size_t>(hostIndex)], position);
            // A complex value is not a float, so it is recorded as -1 and its bytes are not read
            // as a number.
            const bool complex = info->kindLow() == kParamKind_Complex;
            published.push_back({position, complex ? -1.0f : *static_cast<const float*>(value)});
        }
        std::vector<std::int32_t> map;
        std::vector<std::pair<std::int32_t, float>> published;
    };
    InstanceRecordsGuard records;
    EngagedEngine engine;
    Publishing vi(engine);
    // Built on the interface it is given, and declared after it, so it is destroyed before the
    // interface.
    RecordingViewMan viewMan{&vi};
    const AM_ParamInfo* cutoff = vi.findParameter("VCF", "Cutoff");
    const AM_ParamInfo* pfile = vi.findParameter("PCore", "PFile");
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(pfile, nullptr);

    vi.republishModuleParameters(cutoff->ownerIndex, false);
    EXPECT_TRUE(vi.published.empty()) << "without an automatable map the host sees nothing";

    vi.mapAll();
    // This is three quarters of the way up the range: limits of 0 and 1 give 0.25 * (0 + 3) =
    // 0.75.
    engine.setParameterValue(cutoff->ParamID, 0.25f * (cutoff->minValue + 3.0f * cutoff->maxValue), false);
    vi.republishModuleParameters(cutoff->ownerIndex, false);
    // The expected list is made by walking the table, so the comparison also fixes the order:
    // ascending position, no gaps and nothing sent twice.
    std::vector<std::int32_t> expected;
    for (std::int32_t p = 0; p < vi.getNumParameters(); ++p)
        if (const AM_ParamInfo* info = vi.getParamInfo(p, false);
            info && info->ownerIndex == cutoff->ownerIndex && info->complexKind() != kParamComplex_Text)
            expected.push_back(p);
    std::vector<std::int32_t> positions;
    for (const auto& [p, v] : vi.published)
    {
        positions.push_back(p);
        if (p == cutoff->ParamID)
        {
            // The published value must be the one just set in the engine, not one the editor had
            // before.
            EXPECT_FLOAT_EQ(v, vi.fetchParameterValue(p, false));
        }
    }
    EXPECT_EQ(positions, expected);
    // Guards against both lists being right but lacking the parameter whose value was checked.
    EXPECT_NE(std::find(positions.begin(), positions.end(), cutoff->ParamID), positions.end());

    vi.published.clear();
    vi.republishModuleParameters(pfile->ownerIndex, false);
    for (const auto& [p, v] : vi.published)
        EXPECT_NE(p, pfile->ParamID) << "text parameters are not the host's";

    // With the flag, each sub-module is republished too.
    for (std::int32_t m = 0; m < vi.getNumModules(); ++m)
    {
        const AM_ModuleTableEntry* entry = vi.getModuleInfo(m);
        // A negative first member means the module holds no others, so it cannot show anything
        // about sub-modules.
        if (!entry || entry->members[0] < 0) continue;
        vi.published.clear();
        vi.republishModuleParameters(m, true);
        const std::int32_t member = entry->members[0];
        // Passes if a parameter of the first member was sent, or if that member has no parameters
        // to send.
        EXPECT_TRUE(std::any_of(vi.published.begin(), vi.published.end(),
                                [&](const auto& e)
                                { return vi.getParamInfo(e.first, false)->ownerIndex == member; }) ||
                    vi.getModuleFirstParameter(member) < 0)
            << entry->shortName;
        // One module with members is enough; the loop ends at the first it finds.
        break;
    }
}

// The editor tells the main preset list the file the plug-in state's "GFile" stands at;
// the interface keeps the latest index of each list apart.
TEST(ViewInterfaceCurrentFile, TheEditorTellsTheMainListTheStatesFile)
{
    EditorOverEngine editor;
    // The result is optional, so a list that was told nothing can be told apart from one that
    // stands at index 0.
    EXPECT_FALSE(editor.viewInterface.getCurrentFile("Presets", "main")) << "nothing told yet";
    const AM_ParamInfo* file = editor.parameter("PCore", "GFile");
    ASSERT_NE(file, nullptr);
    editor.viewMan.tellCurrentPresetFile();
    const auto expected =
        static_cast<std::int32_t>(editor.viewInterface.getParameterValue(file->ParamID, false));
    // The editor's call must have stored the same number under these two names that the parameter
    // holds.
    EXPECT_EQ(editor.viewInterface.getCurrentFile("Presets", "main"), expected);

    editor.viewInterface.setCurrentFile("Presets", "Tuning", 0, 7);
    // Replaces the index told by the editor. The two lists share their first name and differ in
    // the second, so both names are needed to tell them apart.
    editor.viewInterface.setCurrentFile("Presets", "main", 0, 4);
    EXPECT_EQ(editor.viewInterface.getCurrentFile("Presets", "main"), 4);
    EXPECT_EQ(editor.viewInterface.getCurrentFile("Presets", "Tuning"), 7);
    EXPECT_FALSE(editor.viewInterface.getCurrentFile("Other", "main"));
    // A null name is answered like an unknown one, with no value.
    EXPECT_FALSE(editor.viewInterface.getCurrentFile(nullptr, "main"));
}

TEST(ViewInterfaceCurrentFile, WithoutTheParameterNothingIsTold)
{
    // A plain interface with no engine behind it, so there is no parameter to read the file index
    // from.
    AM_View_Interface bare;
    RecordingViewMan viewMan(&bare);
    viewMan.tellCurrentPresetFile();
    EXPECT_FALSE(bare.getCurrentFile("Presets", "main"));
    RecordingViewMan alone;
    alone.tellCurrentPresetFile(); // no interface: nothing to tell, nothing breaks
}

// A module is active while the engine runs it: an effect follows its on/off switch, the
// envelopes always run, and a name without a module is not active.
TEST(ViewInterfaceModules, AModuleIsActiveWhileTheEngineRunsIt)
{
    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface vi(engine);
    const AM_ModuleTableEntry* chorus = vi.getModuleByName("Chrs");
    // The switch belongs to the module main and is named after the effect with a # in front.
    const AM_ParamInfo* on = engine.findParameter("main", "#Chrs");
    ASSERT_NE(chorus, nullptr);
    ASSERT_NE(on, nullptr);
    // Switches on, off and on again, so the answer has to follow the engine each time and cannot
    // be remembered from the first.
    for (const float value : {1.0f, 0.0f, 1.0f})
    {
        engine.setParameterValue(on->ParamID, value, false);
        EXPECT_EQ(vi.isModuleActive(chorus), value != 0.0f) << value;
        EXPECT_EQ(vi.isModuleActive(chorus->moduleIndex), value != 0.0f) << value;
    }
    EXPECT_TRUE(vi.isModuleActive(vi.getModuleByName("ENV1")));
    // The cast picks the form that takes a table entry, the same one that a failed lookup by name
    // would be passed to.
    EXPECT_FALSE(vi.isModuleActive(static_cast<const AM_ModuleTableEntry*>(nullptr)));
    EXPECT_FALSE(vi.isModuleActive(100000));
}

// A circuit's used flag goes to the modules it holds when it changes, and only then; the
// module the editor selects is known by its long name without slashes.
TEST(ViewInterfaceModules, ACircuitsUsedFlagGoesToItsMembersAndSelectionKeepsTheName)
{
    TestLogCapture log;
    TableInterface vi;
    vi.addModule("A");
    vi.addModule("B");
    vi.addModule("Circ");
    // Circ has index 3 and holds A and B, which are 1 and 2; index 0 is taken by a module the
    // table already had.
    vi.setMembers(3, {1, 2});
    vi.finishTable();
    vi.setModuleLongName(3, "Circuit");

    vi.setModuleUsed("Circ", true);
    EXPECT_TRUE(vi.isModuleUsed(3));
    EXPECT_TRUE(vi.isModuleUsed(1));
    EXPECT_TRUE(vi.isModuleUsed(2));
    EXPECT_FALSE(vi.isModuleUsed(0)) << "not a member";
    // Switching one member off by itself makes the circuit and its member differ, which the next
    // call needs.
    vi.setModuleUsed("A", false);
    vi.setModuleUsedByLongName("Circuit", true); // no change: the members keep theirs
    // Had the repeated true been passed on, A would be in use again.
    EXPECT_FALSE(vi.isModuleUsed(1));
    EXPECT_TRUE(vi.isModuleUsed(2));
    // This is a real change, from true to false, so it reaches the members, and B loses its flag
    // too.
    vi.setModuleUsedByLongName("Circuit", false);
    EXPECT_FALSE(vi.isModuleUsed(2));
    EXPECT_FALSE(vi.isModuleUsed(3));

    // The slash is left out for the search, and the name kept is the table's spelling, not the
    // text passed in.
    vi.setSelectedModule("Cir/cuit", &vi);
    EXPECT_EQ(vi.getSelectedModuleId(), 3);
    EXPECT_EQ(vi.getSelectedModuleName(), "Circuit");
    EXPECT_EQ(TestLogCapture::countEqual("module selected: Cir/cuit as Circuit"), 1);
    vi.setSelectedModule("Nothing", &vi);
    // An unknown name drops the earlier selection; it does not leave the circuit selected.
    EXPECT_EQ(vi.getSelectedModuleId(), -1);
    EXPECT_EQ(vi.getSelectedModuleName(), "");
    // Circuit is a valid name here, but with a null second argument it is not selected.
    vi.setSelectedModule("Circuit", nullptr);
    vi.setSelectedModule(nullptr, &vi);
    EXPECT_EQ(vi.getSelectedModuleId(), -1);
    EXPECT_EQ(vi.getSelectedModuleName(), "");
}
