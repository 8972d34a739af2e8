// The AAX editor in the test host's view container: sizes, the modifier word, the view
// interface's tables read through the effect's data blocks, and the editor window under
// an X server of the test's own.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_AAX/AM_AAX_Describe.h"
#include "AM_AAX/AM_AAX_EffectGUI.h"
#include "AM_AAX/AM_AAX_ViewInterface.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_AAX/AM_AAX_TestHost.h"
#include "tests/support/HostParentWindow.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/SettlingEdits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XTestPerson.h"
#include "tests/support/XvfbServer.h"

namespace
{
// Started on the first call and shared by the tests that need a display until the process ends.
// What a test changes on the server, it must undo.
XvfbServer& aaxEditorXvfb()
{
    static XvfbServer s;
    return s;
}

// The buttons are listed as left, right and swapped; the swapped flag says that the left button is
// the secondary one.
struct ModifierCase
{
    std::uint32_t hostBits;
    AM_AAX_EffectGUI::Buttons buttons;
    std::int32_t word;
};

class ModifierWord : public ::testing::TestWithParam<ModifierCase>
{
};

TEST_P(ModifierWord, CombinesTheHostsBitsAndTheHeldButtons)
{
    const ModifierCase& c = GetParam();
    EXPECT_EQ(AM_AAX_EffectGUI::modifierWord(c.hostBits, c.buttons), c.word);
}

// The word's bits are shift 1, secondary 2, control 4 and alt 8, while the host's are shift 1,
// secondary 2, alt 4 and control 8. So the host's 0x1 | 0x4 becomes 1 + 8 = 9 and its 0x8 becomes
// 4. In the last case the right button adds a bit that the host has already set, and the word
// stays 15.
INSTANTIATE_TEST_SUITE_P(
    AM_AAX_EffectGUI, ModifierWord,
    ::testing::Values(ModifierCase{0, {false, true, false}, 2},  // right button, not swapped
                      ModifierCase{0, {true, false, true}, 2},   // swapped: the left is the secondary
                      ModifierCase{0, {false, true, true}, 0},   // swapped: the right is the primary
                      ModifierCase{0, {true, false, false}, 0},  // the primary button alone
                      ModifierCase{0x1 | 0x4, {}, 9},            // shift and alt
                      ModifierCase{0x8, {}, 4},                  // control
                      ModifierCase{0x2, {false, true, true}, 2}, // the host's secondary bit
                      ModifierCase{0xF, {false, true, false}, 15}));

// An instance with its editor, handed to the editor as the host does.
class AaxEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui = std::make_unique<AM_AAX_EffectGUI>();
        gui->Initialize(&in.effect);
    }
    // The order of these members matters. The editor is destroyed before the instance it points
    // to, and the log capture goes last, so it still hears both of them close.
    LogCapture log;
    Instance in;
    std::unique_ptr<AM_AAX_EffectGUI> gui;
};

TEST_F(AaxEditor, WithoutAContainerTheViewIs300By300AndModifiersAreUnknown)
{
    AAX_Point size;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 300.0f);
    EXPECT_EQ(size.horz, 300.0f);
    EXPECT_EQ(gui->getKeyModifiers(), 0);
    EXPECT_EQ(LogCapture::count("AAX: Unable to get key modifiers!"), 1);
    EXPECT_EQ(gui->ParameterUpdated("0"), AAX_SUCCESS) << "nothing to update without a view";
    EXPECT_EQ(LogCapture::count("Hello CreateViewContents"), 1);
}

TEST_F(AaxEditor, TheHostIsOfferedTheEditorUntilTheOfferIsTakenBack)
{
    AAX_IEffectGUI* made = AM_AAX_Describe::createEffectGUI();
    ASSERT_NE(dynamic_cast<AM_AAX_EffectGUI*>(made), nullptr);
    AM_AAX_EffectGUI::offerToHosts(false);
    EXPECT_EQ(AM_AAX_Describe::createEffectGUI(), nullptr);
    // The offer is shared by the whole process; left withdrawn, it would make later tests get no
    // editor.
    AM_AAX_EffectGUI::offerToHosts(true);
    delete made;
    EXPECT_EQ(LogCapture::count("~AM_AAX_EffectGUI_Win"), 1);
}

TEST_F(AaxEditor, ModifiersComeFromTheHostsContainer)
{
    // No X server is needed: the container's window stays 0 and the editor does not open.
    TestViewContainer container(0);
    gui->SetViewContainer(&container);
    container.modifiers = 0x1 | 0x4;
    // A fixed source replaces the question to the X server, so the word depends on the container's
    // modifiers alone.
    gui->setButtonSource([] { return AM_AAX_EffectGUI::Buttons{}; });
    EXPECT_EQ(gui->getKeyModifiers(), 9);
    // Any result but success from the host makes the word 0 and logs a line, even though the
    // container still holds shift and alt.
    container.modifierResult = 1;
    EXPECT_EQ(gui->getKeyModifiers(), 0);
    EXPECT_EQ(LogCapture::count("AAX: Unable to get key modifiers!"), 1);
    // The container is a local and the editor belongs to the fixture, so the editor must let go of
    // it before this function returns.
    gui->SetViewContainer(nullptr);
}

// The view interface over the effect's data blocks, without a window.
class AaxViewInterface : public AaxEditor
{
protected:
    // Builds the view interface and attaches it with no view manager. The tests call this before
    // they ask for any table or parameter.
    void attach()
    {
        view = std::make_unique<AM_AAX_ViewInterface>(&in.effect, gui.get(), 0);
        view->attachViewMan(nullptr);
    }
    // Counts from the engine's records, not from the view's copies, so that the view's own count
    // is checked against an independent one.
    std::int32_t hostVisibleCount()
    {
        std::int32_t n = 0;
        for (std::int32_t p = 0; p < in.engine().getNumParams(false); ++p)
            if (const AM_ParamInfo* r = in.engine().getParamInfo(p, false);
                r && AM_AAX_ViewInterface::hostVisible(*r))
                ++n;
        return n;
    }
    // Declared in the derived fixture, so it is destroyed before the editor and the instance whose
    // addresses it was given.
    std::unique_ptr<AM_AAX_ViewInterface> view;
};

TEST_F(AaxViewInterface, CopiesTheTablesAndRegistersWithTheEffect)
{
    attach();
    EXPECT_EQ(view->getNumParams(false), in.engine().getNumParams(false));
    EXPECT_EQ(view->getNumModules(), in.engine().getNumModuleInfos());
    EXPECT_EQ(view->getAudioMan(), &in.engine()) << "the engine lives in this process";
    AM_ProcessDescription described;
    // Cleared first, so that a text the call leaves alone reads as empty and not as whatever was
    // on the stack.
    std::memset(&described, 0, sizeof described);
    view->getProcessDescription(described);
    EXPECT_STREQ(described.maker, in.engine().getProcessDescription()->maker)
        << "the library needs the maker";
    EXPECT_STREQ(described.productName, in.engine().getProcessDescription()->productName);
    // The effect hands back the client base of the view. The cast converts the view's address to
    // that base before the two are compared.
    EXPECT_EQ(in.effect.getRegisteredView(), static_cast<AM_AAX_ViewClient*>(view.get()));
    const std::int32_t count = hostVisibleCount();
    ASSERT_GT(count, 0);
    EXPECT_EQ(view->getAutomatableCount(), count);
    // Host indices must be dense: each h below the count leads to the record that carries h as its
    // own hostIndex, and the count itself leads to null.
    for (std::int32_t h = 0; h < count; ++h)
    {
        const AM_ParamInfo* r = view->getParamInfo(h, true);
        ASSERT_NE(r, nullptr) << h;
        EXPECT_EQ(r->hostIndex, h);
    }
    EXPECT_EQ(view->getParamInfo(count, true), nullptr);
    view.reset();
    EXPECT_EQ(in.effect.getRegisteredView(), nullptr) << "the closed editor deregistered";
}

// A restored chunk names its preset in PFile, and the effect tells the editor: the "Presets"
// list is handed the name to show on its next tick, split at the last dot.
TEST_F(AaxViewInterface, TheEnginesPresetNameGoesToThePresetsList)
{
    attach();
    std::vector<std::string> pending;
    // The list needs a pointer that is not null and nothing more, so the address of the local
    // vector serves. The empty deleter keeps shared_ptr from freeing that vector.
    view->setPresetListFactory(
        [&pending](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
        {
            // Never read through: the access below answers for it.
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(&pending),
                                                     [](ModulePresetList*) {});
        });
    AM_View_Interface::PresetListAccess access;
    access.selectPending =
        [&pending](ModulePresetList&, const std::string& name, const std::string& extension)
    { pending.push_back(name + "|" + extension); };
    view->setPresetListAccess(access);
    ASSERT_NE(view->createModulePresetList({"Presets", "main", 0, 0, std::nullopt}), nullptr);
    const AM_ParamInfo* file = in.engine().findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    // The extension keeps its dot: "abc.k" is handed over as "abc" and ".k". A stored name without
    // a dot hands nothing to the list.
    const struct
    {
        const char* stored;
        std::vector<std::string> pending;
    } cases[] = {
        {"Probe Alpha.kpz", {"Probe Alpha|.kpz"}},
        {"abc.k", {"abc|.k"}},
        {"abcd", {}},
    };
    for (const auto& c : cases)
    {
        // Emptied so that each case sees its own entry alone. No tick runs in this test: the name
        // must arrive within the engine call below.
        pending.clear();
        in.engine().setParameterValueComplex(file->ParamID, c.stored, 0);
        EXPECT_EQ(pending, c.pending) << c.stored << ": the effect tells the registered editor";
    }
}

TEST_F(AaxViewInterface, EditsReachTheEngineThroughTheHostOrAtOnce)
{
    // Lets the test host carry its answers to the effect. Without it a host-visible edit would be
    // told to the controller and go no further.
    in.controller.answering = &in.effect;
    attach();
    const AM_ParamInfo* visible = nullptr;
    const AM_ParamInfo* internal = nullptr;
    for (std::int32_t p = 0; p < view->getNumParams(false); ++p)
    {
        const AM_ParamInfo* r = view->getParamInfo(p, false);
        // Records with equal limits are passed over because there would be no other value to move
        // to, and the tolerance below would shrink to zero.
        if (!r || r->kindLow() == kParamKind_Complex || r->kindLow() == kParamKind_Meter ||
            !(r->maxValue > r->minValue))
            continue;
        if (!visible && AM_AAX_ViewInterface::hostVisible(*r)) visible = r;
        if (!internal && !(r->flags & kParam_Automatable) && r->kindLow() == kParamKind_Float) internal = r;
    }
    // Fatal for the host-visible record, as all that follows needs it. The internal one is
    // optional and guarded by a test at each use.
    ASSERT_NE(visible, nullptr);
    // The distance from the first record is the position, which holds because the view keeps its
    // records in one contiguous array.
    const auto position = [&](const AM_ParamInfo* r)
    { return static_cast<std::int32_t>(r - view->getParamInfo(0, false)); };
    const float top = visible->maxValue;
    view->view_setParameter(position(visible), &top);
    // A host-visible edit travels as a normalised value and is scaled back, so a thousandth of the
    // range is allowed. The internal edit below skips that trip and must match as a float.
    EXPECT_NEAR(in.engine().getParameterValue(position(visible), false), top,
                1e-3 * (top - visible->minValue));
    EXPECT_NEAR(view->fetchParameterValue(position(visible), false), top, 1e-3 * (top - visible->minValue));
    if (internal)
    {
        const float low = internal->minValue;
        view->view_setParameter(position(internal), &low);
        EXPECT_FLOAT_EQ(in.engine().getParameterValue(position(internal), false), low);
    }
    // A position outside the table reads as 0 and not as memory in front of the records.
    EXPECT_EQ(view->fetchParameterValue(-1, false), 0.0f);
    // This editor has no container, so there is no host to take the click and the call reports it
    // as not handled.
    EXPECT_FALSE(view->handleHostParameterAction(position(visible), AM_Modifier::Shift | AM_Modifier::Control | AM_Modifier::Alt));

    // A drag of a host-visible control touches and releases its host parameter; others
    // are no host's business.
    const std::string id = AM_AAX_Parameters::makeParameterId(visible->hostIndex);
    view->parameterEditGesture(position(visible), true);
    view->parameterEditGesture(position(visible), false);
    if (internal && !AM_AAX_ViewInterface::hostVisible(*internal))
        view->parameterEditGesture(position(internal), true);
    // The whole list is compared, so a touch of the internal parameter that leaked to the host
    // would fail here as a third entry.
    EXPECT_EQ(in.controller.gestures, (std::vector<std::string>{"touch " + id, "release " + id}));
}

// The editor over a view manager without a window, as the formats' edit tests have it, and one
// continuous host-visible parameter.
class AaxEdits : public AaxEditor
{
protected:
    // Gives the control and the connection a real view manager with a null window, so these tests
    // need no X server.
    struct WindowlessViewMan : AM_ViewMan
    {
        explicit WindowlessViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    };
    void SetUp() override
    {
        AaxEditor::SetUp();
        in.controller.answering = &in.effect;
        view = std::make_unique<AM_AAX_ViewInterface>(&in.effect, gui.get(), 0);
        viewMan = std::make_unique<WindowlessViewMan>(view.get());
        ASSERT_EQ(view->getAudioMan(), &in.engine());
        // Takes the first float parameter the host sees with a range of more than 1. That leaves
        // the fractions used by the tests far wider apart than their tolerances.
        for (std::int32_t k = 0; k < in.engine().getNumParams(true) && !record; ++k)
            if (const AM_ParamInfo* info = in.engine().getParamInfo(k, true);
                info && info->kindLow() == kParamKind_Float && AM_AAX_ViewInterface::hostVisible(*info) &&
                info->maxValue > info->minValue + 1.0f)
                record = info;
        ASSERT_NE(record, nullptr);
        id = record->ParamID;
        hostId = AM_AAX_Parameters::makeParameterId(record->hostIndex);
        // The port points at the knob and the view is given the port, so they are set up in this
        // order and taken down in reverse.
        knob = std::make_unique<settling::ShowingControl>(viewMan.get());
        port.owner = knob.get();
        ASSERT_TRUE(view->connect(&port, id, true));
    }
    // Disconnects while the port, the knob and the view still exist, then drops the view manager
    // before the view it was built on. The pointer is tested because one test closes the editor
    // itself, and because a fatal failure in SetUp can come before the view is made.
    void TearDown() override
    {
        if (view) view->connect(&port, id, false);
        knob.reset();
        viewMan.reset();
        view.reset();
    }
    // Plays one complete drag: begin, one value, end. The test host records the begin and the end
    // as touch and release.
    void edit(float v)
    {
        knob->shown = v; // the dragged control shows its own drag
        view->parameterEditGesture(id, true);
        view->view_setParameter(id, &v);
        view->parameterEditGesture(id, false);
    }
    // Maps a fraction linearly onto the range, so at(0.3) is 3 for a range of 0 to 10. The tests
    // rely on the same fraction being the host's normalised value.
    float at(double fraction) const
    {
        return record->minValue + static_cast<float>(fraction) * (record->maxValue - record->minValue);
    }
    float engineValue() { return in.engine().getParameterValue(id, false); }

    std::unique_ptr<AM_AAX_ViewInterface> view;
    std::unique_ptr<WindowlessViewMan> viewMan;
    std::unique_ptr<settling::ShowingControl> knob;
    AM_ParameterPort port{0, nullptr, -1};
    const AM_ParamInfo* record = nullptr;
    std::int32_t id = -1;
    std::string hostId;
};

// An edit, an engine-side change and the host's automation of one parameter between two editor
// ticks settle on the last, whatever the order; with a host that answers the edit at once and
// with one that answers it only later.
TEST_F(AaxEdits, AnEditAnEngineChangeAndHostAutomationSettleOnTheLast)
{
    using settling::Road;
    settling::Format aax;
    aax.tick = [&] { view->onEditorTick(); };
    // The three roads take the value in different forms: the editor and the engine get it in the
    // parameter's own units, while the host's automation gets the normalised value and the text
    // identifier.
    aax.apply = [&](Road road, float v, double normalised)
    {
        if (road == Road::Edit)
            edit(v);
        else if (road == Road::Engine)
            in.engine().setParameterValue(id, v, false);
        else
            EXPECT_EQ(in.effect.UpdateParameterNormalizedValue(hostId.c_str(), normalised,
                                                               AAX_eUpdateSource_Parameter),
                      AAX_SUCCESS);
    };
    // Lets a host that holds its answers back deliver them, so that the values are compared after
    // the last word has been spoken.
    aax.settle = [&] { in.controller.answerLater(); };
    aax.engineValue = [&] { return engineValue(); };
    aax.editorValue = [&] { return view->fetchParameterValue(id, false); };
    // Each row is named after its last road, and that road's value must be left in the engine, in
    // the editor's reading and on the knob.
    settling::run({{"the host's automation", {Road::Edit, Road::Engine, Road::Host}},
                   {"the engine's own change", {Road::Host, Road::Edit, Road::Engine}},
                   {"the editor's edit", {Road::Engine, Road::Host, Road::Edit}},
                   {"the host's automation after the edit", {Road::Engine, Road::Edit, Road::Host}}},
                  *record, *knob, aax);
    // From here the host keeps requests until settle asks for the answers. The edit comes last in
    // both rows, so its late answer must still win over the earlier changes.
    in.controller.answer = TestController::Answer::Later;
    settling::run(
        {{"the editor's edit, answered late", {Road::Engine, Road::Host, Road::Edit}},
         {"the editor's edit after the engine's, answered late", {Road::Host, Road::Engine, Road::Edit}}},
        *record, *knob, aax);
}

// The host owns the value: one that rewrites the editor's value or refuses it has the last
// word in the engine, in what the editor reads back and on the knob; the host hears the
// gesture as touch, set, release, and the value reaches the engine once.
TEST_F(AaxEdits, AHostThatRewritesOrRefusesTheEditHasTheLastWord)
{
    view->onEditorTick();
    // Changes made while the fixture was set up may already be counted, so the test looks at the
    // difference. Two instead of one would mean that the editor wrote the value as well as the
    // host.
    const std::int32_t changesBefore = in.effect.getHostChangeCount();
    edit(at(0.3));
    EXPECT_EQ(in.effect.getHostChangeCount(), changesBefore + 1) << "applied once, by the host";
    EXPECT_EQ(in.controller.gestures, (std::vector<std::string>{"touch " + hostId, "release " + hostId}));
    ASSERT_EQ(in.controller.requests.size(), 1u);
    EXPECT_NEAR(in.controller.requests[0].value, 0.3, 1e-4);

    const float tolerance = 1e-4f * (record->maxValue - record->minValue);
    // The cases build on each other. The first host turns 0.45 into 0.8; the second never answers,
    // so the engine must still hold that 0.8; the third accepts 0.45 as it is.
    const struct
    {
        const char* host;
        TestController::Answer answer;
        std::function<double(double)> rewrite;
        float expected;
    } cases[] = {
        {"rewrites", TestController::Answer::Now, [](double) { return 0.8; }, at(0.8)},
        {"refuses", TestController::Answer::Never, nullptr, at(0.8)},
        {"answers", TestController::Answer::Now, nullptr, at(0.45)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        in.controller.answer = c.answer;
        in.controller.rewrite = c.rewrite;
        edit(at(0.45));
        view->onEditorTick();
        EXPECT_NEAR(engineValue(), c.expected, tolerance);
        EXPECT_NEAR(view->fetchParameterValue(id, false), c.expected, tolerance);
        // The edit has set the knob to 0.45 itself, so in the first two cases the tick must move
        // it back to 0.8.
        EXPECT_NEAR(knob->shown, c.expected, tolerance) << "the knob shows the host's word";
    }
}

// The host closes the editor while a control is under the pointer: it hears the release, and
// the engine's value is what an editor shows from then on.
// The engine's own change of a parameter the host does not see reaches the controls by one
// road, the editor tick, not also from the thread the engine raised it on.
TEST_F(AaxEdits, AnEngineChangeTheHostDoesNotSeeReachesTheControlsOnTheTick)
{
    const AM_ParamInfo* hidden = nullptr;
    // Takes the first float parameter without a host index. The range of more than 1 makes the
    // minimum plus 1 a valid value that differs from the minimum.
    for (std::int32_t p = 0; p < in.engine().getNumParams(false) && !hidden; ++p)
        if (const AM_ParamInfo* r = in.engine().getParamInfo(p, false);
            r && r->kindLow() == kParamKind_Float && r->hostIndex < 0 && r->maxValue > r->minValue + 1.0f)
            hidden = r;
    ASSERT_NE(hidden, nullptr);
    settling::ShowingControl other(viewMan.get());
    AM_ParameterPort otherPort{0, &other, -1};
    ASSERT_TRUE(view->connect(&otherPort, hidden->ParamID, true));
    // Lets whatever was waiting for the new connection be shown first. After that, the marker
    // below can be overwritten by the new change alone.
    view->onEditorTick();
    // NaN marks the control as not written: no parameter value can be mistaken for it.
    other.shown = NAN;

    const float v = hidden->minValue + 1.0f;
    in.engine().setParameterValue(hidden->ParamID, v, false);
    in.engine().reportParameterChange(hidden->ParamID);
    EXPECT_TRUE(std::isnan(other.shown)) << "not shown from the engine's report";
    view->onEditorTick();
    EXPECT_FLOAT_EQ(other.shown, v) << "the tick shows it";
    // The port and the control are locals, so the view must forget them before they go out of
    // scope.
    view->connect(&otherPort, hidden->ParamID, false);
}

TEST_F(AaxEdits, ClosingTheEditorReleasesTheParameterItLeftTouched)
{
    // The gesture is begun and never ended by the test. The release expected below has to come
    // from closing the editor.
    view->parameterEditGesture(id, true);
    const float v = at(0.6f);
    view->view_setParameter(id, &v);
    // The same order as in TearDown, which then finds the view gone and skips its own disconnect.
    view->connect(&port, id, false);
    knob.reset();
    viewMan.reset();
    view.reset();
    EXPECT_EQ(in.controller.gestures, (std::vector<std::string>{"touch " + hostId, "release " + hostId}));
    // No edit may stay pending in the engine's door, or later readings would still wait for an
    // editor that no longer exists.
    EXPECT_FALSE(in.engine().getEditorDoor().isPending(id));
    EXPECT_NEAR(engineValue(), v, 1e-4f * (record->maxValue - record->minValue)) << "the host applied it";
}

// A state the editor loads (a preset of its browser) goes into the engine through the effect,
// the host hears the loaded values and the controls show them.
TEST_F(AaxEdits, AStateTheEditorLoadsReachesTheEngineTheHostAndTheControls)
{
    const float tolerance = 1e-4f * (record->maxValue - record->minValue);
    // The state is taken at 0.2 and the parameter then moved to 0.9, so a return to 0.2 can be the
    // work of the load alone.
    in.engine().setParameterValue(id, at(0.2), false);
    std::vector<char> state;
    view->getStateInfo(state, "Presets");
    ASSERT_FALSE(state.empty());
    edit(at(0.9));
    // Fatal, because without a real move away from 0.2 the load below would prove nothing.
    ASSERT_NEAR(engineValue(), at(0.9), tolerance);
    // Cleared so that the knob's next value must come from the load. No tick is run in between.
    knob->shown = NAN;

    view->setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), "Presets", 0);
    EXPECT_NEAR(engineValue(), at(0.2), tolerance);
    EXPECT_NEAR(knob->shown, at(0.2), tolerance) << "the control shows the loaded value";
    double normalised = -1.0;
    ASSERT_EQ(in.effect.GetParameterNormalizedValue(hostId.c_str(), &normalised), AAX_SUCCESS);
    EXPECT_NEAR(normalised, 0.2, 1e-4) << "the host hears the loaded value";
}

// An effect whose engine the host runs in another process than the editor's.
class ElsewhereParameters : public TestParameters
{
public:
    AAX_Result GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                             std::uint32_t* written) const override
    {
        const AAX_Result r = TestParameters::GetCustomData(block, size, data, written);
        // Only the process id block is altered, and only when a buffer of at least 8 bytes was
        // given. One more than the real id cannot match this process, so the view takes the engine
        // to be elsewhere. memcpy is used because the buffer has no type and may not be aligned.
        if (block == k_ProcessId && data && size >= 8)
        {
            std::uint64_t pid = 0;
            std::memcpy(&pid, data, 8);
            ++pid;
            std::memcpy(data, &pid, 8);
        }
        return r;
    }
};

// Without the engine at hand there is no door: each edit is told to the host (or, for a
// parameter the host does not see, written into the effect's data block), and reaches the
// engine once the host answers.
// The editor of such an effect, attached without a window.
struct ElsewhereEditor
{
    // The controller gets its effect before the view is attached, so the host can answer from the
    // first edit on.
    ElsewhereEditor()
    {
        in.controller.answering = &in.effect;
        gui.Initialize(&in.effect);
        view.attachViewMan(nullptr);
    }
    // Members are built in this order. The view's initialiser takes the addresses of the effect
    // and the editor, so it must stay last, which also destroys it first.
    InstanceOf<ElsewhereParameters> in;
    AM_AAX_EffectGUI gui;
    AM_AAX_ViewInterface view{&in.effect, &gui, 0};
};

TEST(AM_AAX_ViewInterface, AnEditorInAnotherProcessTellsTheHostWhichAppliesTheEdit)
{
    LogCapture log;
    ElsewhereEditor editor;
    auto& in = editor.in;
    auto& view = editor.view;
    // The premise of the test, and so fatal: with an engine at hand the edits would take the other
    // road and the checks below would say little.
    ASSERT_EQ(view.getAudioMan(), nullptr) << "the engine lives elsewhere";
    const AM_ParamInfo* visible = nullptr;
    const AM_ParamInfo* internal = nullptr;
    for (std::int32_t p = 0; p < view.getNumParams(false); ++p)
    {
        const AM_ParamInfo* r = view.getParamInfo(p, false);
        // Floats with a range of more than 1, so that 0.3 of the range and the minimum plus 1 are
        // both proper values inside it.
        if (!r || r->kindLow() != kParamKind_Float || !(r->maxValue > r->minValue + 1.0f)) continue;
        if (!visible && AM_AAX_ViewInterface::hostVisible(*r)) visible = r;
        if (!internal && !(r->flags & kParam_Automatable)) internal = r;
    }
    ASSERT_NE(visible, nullptr);
    const std::int32_t id = visible->ParamID;
    const std::string hostId = AM_AAX_Parameters::makeParameterId(visible->hostIndex);
    const float v = visible->minValue + 0.3f * (visible->maxValue - visible->minValue);
    const float tolerance = 1e-4f * (visible->maxValue - visible->minValue);

    view.parameterEditGesture(id, true);
    view.view_setParameter(id, &v);
    view.parameterEditGesture(id, false);
    EXPECT_EQ(in.controller.gestures, (std::vector<std::string>{"touch " + hostId, "release " + hostId}));
    ASSERT_EQ(in.controller.requests.size(), 1u);
    EXPECT_EQ(in.controller.requests[0].identifier, hostId);
    EXPECT_NEAR(in.controller.requests[0].value, 0.3, 1e-4);
    // The engine does run in this process, and the test may look straight into it. It is the view
    // alone that has been told otherwise.
    EXPECT_NEAR(in.engine().getParameterValue(id, false), v, tolerance) << "the host's answer reached it";
    EXPECT_NEAR(view.fetchParameterValue(id, false), v, tolerance) << "read back through the host";
    if (internal)
    {
        const float low = internal->minValue + 1.0f;
        view.view_setParameter(internal->ParamID, &low);
        // No normalising on this road: the value is written as it is and must match as a float.
        EXPECT_FLOAT_EQ(in.engine().getParameterValue(internal->ParamID, false), low)
            << "through the effect's data block";
    }
    EXPECT_EQ(LogCapture::count("AM_AAX_ViewInterface: no engine in this process, the editor's changes are dropped"),
              0);
}

// The state, a state to load and the engine's own value texts travel through the effect's data
// blocks as well.
TEST(AM_AAX_ViewInterface, AnEditorInAnotherProcessReadsAndLoadsStatesAndTextsThroughTheEffect)
{
    ElsewhereEditor editor;
    auto& in = editor.in;
    auto& view = editor.view;
    ASSERT_EQ(view.getAudioMan(), nullptr);
    const AM_ParamInfo* stored = nullptr;
    const AM_ParamInfo* named = nullptr;
    for (std::int32_t p = 0; p < view.getNumParams(false); ++p)
    {
        const AM_ParamInfo* r = view.getParamInfo(p, false);
        if (!r) continue;
        if (!stored && r->kindLow() == kParamKind_Float && AM_AAX_ViewInterface::hostVisible(*r) &&
            r->maxValue > r->minValue + 1.0f)
            stored = r;
        // A custom unit means that the engine itself words the value, so the text has to be
        // fetched from there. Complex records are left out.
        if (!named && r->unitType == kUnit_Custom && r->kindLow() != kParamKind_Complex) named = r;
    }
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(named, nullptr);

    const float tolerance = 1e-4f * (stored->maxValue - stored->minValue);
    const float low = stored->minValue + 1.0f;
    // The state is saved with the parameter at its minimum plus 1, and the parameter is then moved
    // to its maximum. Coming back to the low value proves that the saved state was loaded.
    in.engine().setParameterValue(stored->ParamID, low, false);
    std::vector<char> state;
    view.getStateInfo(state, "Presets");
    ASSERT_FALSE(state.empty()) << "read through the state block";
    in.engine().setParameterValue(stored->ParamID, stored->maxValue, false);
    view.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), "Presets", 0);
    EXPECT_NEAR(in.engine().getParameterValue(stored->ParamID, false), low, tolerance)
        << "loaded through the effect";

    const float value = named->maxValue;
    AM_ValueToString::ValueString text;
    view.getCustomParameterDisplay(text, named->ParamID, value, 0);
    EXPECT_EQ(text.text(), in.engine().getValueString(named->ParamID, value, false).text());
    // Without this check two empty texts would count as equal, and the comparison above would pass
    // for nothing.
    EXPECT_FALSE(text.text().empty());
    // An unknown parameter must clear the text left from the call before and leave the default
    // template, not keep the old words.
    view.getCustomParameterDisplay(text, -1, value, 0);
    EXPECT_TRUE(text.text().empty());
    EXPECT_EQ(text.templateText(), AM_ValueToString::kTemplate);
}

// The effect reports one host-visible record with a published index beyond the count.
class OutOfRangeParameters : public TestParameters
{
public:
    AAX_Result GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                             std::uint32_t* written) const override
    {
        const AAX_Result r = TestParameters::GetCustomData(block, size, data, written);
        // Other blocks pass through unchanged, and so does a call without a buffer, where there
        // are no records to alter.
        if (block != k_ParamInfoList || !data) return r;
        auto* records = static_cast<AM_ParamInfo*>(data);
        // The size is in bytes, so the number of records is the size divided by that of one
        // record.
        for (std::uint32_t i = 0; i < size / sizeof(AM_ParamInfo); ++i)
            if (AM_AAX_ViewInterface::hostVisible(records[i]))
            {
                // 1 << 20 is 1048576, the number expected in the log line. The loop stops after
                // this one record, which is why exactly one slot is found empty later.
                records[i].hostIndex = 1 << 20;
                break;
            }
        return r;
    }
};

TEST(AM_AAX_ViewInterface, ARecordPublishedOutsideTheMapIsSkippedWithALogLine)
{
    LogCapture log;
    AM_InstanceRecs::resetForTesting();
    TestController controller;
    OutOfRangeParameters effect;
    ASSERT_EQ(effect.Initialize(&controller), AAX_SUCCESS);
    {
        // The enclosing block ends the view's life before the effect is uninitialised, so the view
        // never outlives the effect it reads from.
        AM_AAX_ViewInterface view(&effect, nullptr, 0);
        view.attachViewMan(nullptr);
        ASSERT_GT(view.getAutomatableCount(), 0);
        EXPECT_EQ(LogCapture::countContaining("skipped, published index 1048576"), 1);
        // The slot that record would have filled stays empty rather than pointing anywhere.
        std::int32_t empty = 0;
        // A negative entry marks a slot without a record. The map keeps its length, and the
        // neighbours keep their host indices.
        for (std::int32_t entry : view.getAutomatableMap())
            if (entry < 0) ++empty;
        EXPECT_EQ(empty, 1);
    }
    effect.Uninitialize();
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

class AaxEditorUnderX : public AaxEditor
{
protected:
    void SetUp() override
    {
        // Comes before anything is built, so the test does not go on without a display.
        SARVO_REQUIRE_XVFB(aaxEditorXvfb());
        AaxEditor::SetUp();
        std::string error;
        ASSERT_TRUE(host.open(aaxEditorXvfb().displayName(), error)) << error;
        parent = host.id();
        // The options are read when a container arrives and the window opens, so they must be set
        // before any SetViewContainer call.
        gui->hostedEditor().editorOptions().display = aaxEditorXvfb().displayName();
        gui->hostedEditor().editorOptions().forceSoftware = true;
        // The editor's timer would ask for a reinstall without its texts.
        installProductLocale(data.path);
        gui->hostedEditor().editorOptions().dataFolder = data.path;
    }
    void TearDown() override
    {
        // gtest runs TearDown even after SetUp gave up early, when there is no editor yet.
        // Otherwise the window must close here: the parent window and the data folder belong to
        // this class and are destroyed before the editor in the base class.
        if (gui) gui->SetViewContainer(nullptr);
    }
    std::size_t children() const { return host.children(); }
    HostParentWindow host;
    std::uint32_t parent = 0;
    TempFolder data; // the locale only
};

TEST_F(AaxEditorUnderX, TheContainerShowsTheEditorUntilTheHostTakesItAway)
{
    TestViewContainer container(parent);
    for (int round = 0; round < 2; ++round) // the host may give and take containers many times
    {
        gui->SetViewContainer(&container);
        ASSERT_NE(gui->getViewInterface(), nullptr);
        ASSERT_TRUE(gui->getHostedEditor()->isOpen());
        EXPECT_EQ(gui->getHostedEditor()->parentWindow(), parent);
        EXPECT_EQ(children(), 1u) << "the editor's window is in the container";
        // One size report for each container, so round 0 leaves one entry and round 1 leaves two.
        // A second report in the same round would fail.
        ASSERT_EQ(container.sizes.size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(container.sizes.back().vert, 790.0f);
        EXPECT_EQ(container.sizes.back().horz, 1200.0f);
        AAX_Point size;
        gui->GetViewSize(&size);
        EXPECT_EQ(size.vert, 790.0f);
        EXPECT_EQ(size.horz, 1200.0f);
        EXPECT_EQ(in.effect.getRegisteredView(), static_cast<AM_AAX_ViewClient*>(gui->getViewInterface()));

        // The host's own change of a host-visible parameter reaches the open view.
        EXPECT_EQ(gui->ParameterUpdated(AM_AAX_Parameters::makeParameterId(0)), AAX_SUCCESS);
        // A click the editor hands to the host names the parameter's host identifier.
        container.modifiers = 0x1;
        // Translates host index 0 into the view's own position, the form in which the editor hands
        // over a click.
        const std::int32_t position = gui->getViewInterface()->getParameterIdSafe(0, true);
        ASSERT_GE(position, 0);
        EXPECT_TRUE(gui->getViewInterface()->handleHostParameterAction(position, AM_View_Interface::kHostClickModifiers));
        ASSERT_FALSE(container.mouseDowns.empty());
        // "0" is host index 0 as a hex identifier, and 0x1 is the container's own modifier bit,
        // passed on without being translated into the editor's word.
        EXPECT_EQ(container.mouseDowns.back(), std::make_pair(std::string("0"), 0x1u));

        gui->SetViewContainer(nullptr);
        EXPECT_EQ(gui->getViewInterface(), nullptr);
        EXPECT_FALSE(gui->getHostedEditor()->isOpen());
        EXPECT_EQ(children(), 0u);
        EXPECT_EQ(in.effect.getRegisteredView(), nullptr);
        gui->GetViewSize(&size);
        EXPECT_EQ(size.vert, 300.0f);
    }
}

// The host's idle call is the editor's timer: the open editor's controls follow the engine's
// own changes on it, and the host's too.
TEST_F(AaxEditorUnderX, TheHostsIdleCallLetsTheControlsFollowTheEngine)
{
    TestViewContainer container(parent);
    gui->SetViewContainer(&container);
    ASSERT_NE(gui->getViewInterface(), nullptr);
    AM_AAX_ViewInterface& view = *gui->getViewInterface();
    const AM_ParamInfo* r = view.getParamInfo(0, true);
    ASSERT_NE(r, nullptr);
    const std::int32_t id = r->ParamID;
    // Placed on the open editor's own view manager, so the control must be gone before that editor
    // is closed.
    auto knob = std::make_unique<settling::ShowingControl>(&gui->getHostedEditor()->getEditor()->viewMan());
    AM_ParameterPort port{0, knob.get(), -1};
    ASSERT_TRUE(view.connect(&port, id, true));
    EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
    // A quarter of the range here and 0.75 from the host later. The two differ, so the last
    // comparison shows that the second change arrived as well.
    const float v = r->minValue + 0.25f * (r->maxValue - r->minValue);
    in.engine().setParameterValue(id, v, false);
    EXPECT_TRUE(std::isnan(knob->shown)) << "not before the timer";
    gui->TimerWakeup();
    // Compared with what the engine holds and not with v, so rounding inside the engine does not
    // matter.
    EXPECT_FLOAT_EQ(knob->shown, in.engine().getParameterValue(id, false));
    in.effect.UpdateParameterNormalizedValue(AM_AAX_Parameters::makeParameterId(r->hostIndex), 0.75,
                                             AAX_eUpdateSource_Parameter);
    gui->TimerWakeup();
    EXPECT_FLOAT_EQ(knob->shown, in.engine().getParameterValue(id, false));
    EXPECT_NE(knob->shown, v);
    // Disconnect, drop the control, then close the editor: each step removes something that points
    // into the next.
    view.connect(&port, id, false);
    knob.reset();
    gui->SetViewContainer(nullptr);
    EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS) << "nothing to tick without an editor";
}

// A person drags a slider of the editor in the host's container, the host answering as it
// owns the value: the host hears touch, the values and release, and each value reaches the
// engine once, by the host's hand.
TEST_F(AaxEditorUnderX, APersonsDragIsToldTheHostWhichAppliesIt)
{
    namespace fs = std::filesystem;
    // A real Scripts folder is made so that one file can be replaced: the product's scripts are
    // copied except SarvoPro.txt, whose place the fixture skin takes. The other folders are used
    // as they are and linked whole.
    fs::create_directories(data.path / "Scripts");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SARVO_CLAP_DATA) / "Scripts"))
        if (e.path().filename() != "SarvoPro.txt")
            fs::copy(e.path(), data.path / "Scripts" / e.path().filename());
    fs::copy_file(fs::path(SARVO_TEST_DATA) / "view" / "skins" / "MainViewFixtureSkin.txt",
                  data.path / "Scripts" / "SarvoPro.txt");
    for (const char* sub : {"Images", "Fonts", "Data"})
        fs::create_directory_symlink(fs::path(SARVO_CLAP_DATA) / sub, data.path / sub);
    in.controller.answering = &in.effect;
    TestViewContainer container(parent);
    gui->SetViewContainer(&container);
    ASSERT_TRUE(gui->getHostedEditor()->isOpen());
    AM_Editor& e = *gui->getHostedEditor()->getEditor();
    // Each turn makes the host's idle call and then handles the window's events, as a host's loop
    // would. The closing sync lets the X server catch up before the test goes on.
    const auto serve = [&](int turns)
    {
        for (int i = 0; i < turns; ++i)
        {
            gui->TimerWakeup();
            e.window().window().waitAndPump(10);
        }
        e.connection().sync();
    };
    // Waits for the first paint, but for 200 turns at most, so a window that never paints fails on
    // the next check and does not hang the test.
    for (int i = 0; i < 200 && e.window().getPaintCount() == 0; ++i)
        serve(1);
    ASSERT_GT(e.window().getPaintCount(), 0);
    const std::string display = aaxEditorXvfb().displayName();
    // A harmless move tries out the tool first. If it cannot run, the test is skipped and does not
    // fail.
    if (!xtestPerson(display, {"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    auto* slider =
        dynamic_cast<AM_ViewControl*>(findGuiObjectByName(e.viewMan().getRootControl(), "Env1 Attack"));
    ASSERT_NE(slider, nullptr);
    const AM_ParamInfo* attack = in.engine().findParameter("ENV1", "Atk");
    ASSERT_TRUE(attack && AM_AAX_ViewInterface::hostVisible(*attack));
    const std::string id = AM_AAX_Parameters::makeParameterId(attack->hostIndex);
    const float before = in.engine().getParameterValue(attack->ParamID, false);
    // Opening the editor may already have caused host changes, so the count at the end is taken
    // relative to this one.
    const std::int32_t changesBefore = in.effect.getHostChangeCount();

    const AM_Rect& b = slider->getBounds();
    const std::string window = std::to_string(gui->getHostedEditor()->windowId());
    // Aims at the middle of the slider, with coordinates relative to the editor's window, so the
    // window's place on the screen does not matter.
    ASSERT_TRUE(xtestPerson(display, {"mousemove", "--window", window,
                                      std::to_string(static_cast<int>(b.x + b.width / 2)),
                                      std::to_string(static_cast<int>(b.y + b.height / 2))}));
    serve(3);
    ASSERT_TRUE(xtestPerson(display, {"mousedown", "1"}));
    serve(3);
    // Eight steps of 4 pixels make a drag of 32 pixels upwards. Serving after each step lets the
    // editor see a row of moves and not one jump. The "--" keeps "-4" from being read as an
    // option.
    for (int step = 0; step < 8; ++step)
    {
        ASSERT_TRUE(xtestPerson(display, {"mousemove_relative", "--", "0", "-4"}));
        serve(1);
    }
    ASSERT_TRUE(xtestPerson(display, {"mouseup", "1"}));
    serve(6);

    const float after = in.engine().getParameterValue(attack->ParamID, false);
    EXPECT_GT(after, before) << "dragged up";
    // Fatal, since front and back of an empty list must not be read.
    ASSERT_GE(in.controller.gestures.size(), 2u);
    EXPECT_EQ(in.controller.gestures.front(), "touch " + id);
    EXPECT_EQ(in.controller.gestures.back(), "release " + id);
    // Counts the requests for this parameter. The same number of host changes in the effect means
    // that no value was applied a second time by the editor.
    std::int32_t told = 0;
    for (const TestController::Request& r : in.controller.requests)
        told += r.identifier == id;
    EXPECT_GT(told, 0);
    EXPECT_EQ(in.effect.getHostChangeCount() - changesBefore, told) << "each value applied once, by the host";
    EXPECT_NEAR(gui->getViewInterface()->fetchParameterValue(attack->ParamID, false), after, 1e-6f);
    gui->SetViewContainer(nullptr);
}
} // namespace

namespace
{
// The buttons come from the X server: none held on a fresh server, and a left-handed
// pointer mapping (first and third buttons exchanged) reads as swapped.
TEST_F(AaxEditorUnderX, TheXServerReportsTheButtonsAndTheirMapping)
{
    xcb_connection_t* c = host.connection().raw();
    AM_AAX_EffectGUI::Buttons b = AM_AAX_EffectGUI::pointerButtons(c);
    EXPECT_FALSE(b.left);
    EXPECT_FALSE(b.right);
    EXPECT_FALSE(b.swapped);

    xcb_get_pointer_mapping_reply_t* reply =
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr);
    ASSERT_NE(reply, nullptr);
    // The map lies inside the reply, so it is copied before the reply is freed. xcb leaves that
    // freeing to the caller.
    std::vector<std::uint8_t> original(xcb_get_pointer_mapping_map(reply),
                                       xcb_get_pointer_mapping_map(reply) +
                                           xcb_get_pointer_mapping_map_length(reply));
    std::free(reply);
    // The swap below touches entries 0 and 2, so at least three buttons are needed. A usual map of
    // 1, 2, 3 becomes 3, 2, 1.
    ASSERT_GE(original.size(), 3u);
    std::vector<std::uint8_t> leftHanded = original;
    std::swap(leftHanded[0], leftHanded[2]);
    auto set = [&](const std::vector<std::uint8_t>& map)
    {
        // Waiting for the reply makes sure the server has dealt with the new map before the next
        // question. The reply's content is not needed, and free accepts a null pointer.
        std::free(xcb_set_pointer_mapping_reply(
            c, xcb_set_pointer_mapping(c, static_cast<std::uint8_t>(map.size()), map.data()), nullptr));
    };
    set(leftHanded);
    // The state is read while the map is exchanged, and the original is put back before anything
    // is checked, because other tests use the same server.
    b = AM_AAX_EffectGUI::pointerButtons(c);
    set(original);
    EXPECT_TRUE(b.swapped);
    EXPECT_FALSE(AM_AAX_EffectGUI::pointerButtons(nullptr).swapped) << "no connection: nothing held";
}
} // namespace
