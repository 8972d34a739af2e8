// The VST3 editor view through a small host harness: a plug frame that is also the host's
// run loop, and a component handler that records the edits in order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/control/AM_KeyCode.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_VST3/AM_VST3_ViewInterface.h"
#include "AM_View/viewman/AM_FxpProgram.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/HostParentWindow.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SettlingEdits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

using namespace vst3test;

namespace
{
// The server is a function-local static, so it is constructed on the first call and then shared by
// the X fixtures until the process exits. The plain Vst3View tests do not construct it.
XvfbServer& vst3ViewXvfb()
{
    static XvfbServer s;
    return s;
}

// Begin, perform and end go into one list of strings, so a test can compare the whole sequence and
// see that a perform lies between its begin and end. The ids are the host's parameter ids, not the
// engine's ParamID. The values list grows only with performs, so values[0] belongs to the first
// perform, not to the first entry of edits.
struct EditRecorder : Vst::IComponentHandler
{
    VST3TEST_UNKNOWN(Vst::IComponentHandler)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        // The recorder offers no further interface. The out pointer is cleared first, as a failed
        // query must not leave a stale pointer behind.
        return kNoInterface;
    }
    tresult beginEdit(Vst::ParamID id) override
    {
        edits.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(Vst::ParamID id, Vst::ParamValue v) override
    {
        edits.push_back("perform " + std::to_string(id));
        values.push_back(v);
        return kResultOk;
    }
    tresult endEdit(Vst::ParamID id) override
    {
        edits.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    // Restart requests are accepted but not recorded, so they cannot disturb a test that compares
    // the whole edit list.
    tresult restartComponent(int32) override { return kResultOk; }
    std::vector<std::string> edits;
    std::vector<double> values;
};

// An initialised processor with its editor view, released in order.
class Vst3View : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The number given here comes back in the program chunk header at offset 16, where
        // TheProgramChunkCarriesTheEngineStateBehindItsHeader expects the same value.
        processor = new AM_VST3_Processor_vKsm(0x764B736D);
        ASSERT_EQ(processor->initialize(&host), kResultOk);
        // The handler is set before the view is made, so the recorder is in place for the first
        // edit a test makes.
        processor->setComponentHandler(&handler);
        view = processor->createView("editor");
        ASSERT_NE(view, nullptr);
        // The same editor seen through its concrete class, for the calls IPlugView lacks. The
        // fixture does not release this pointer; the one reference it holds on the view is in the
        // view member.
        editor = processor->getEditorView();
    }
    void TearDown() override
    {
        // The view goes first, while the processor behind it is still initialised. The check
        // covers a SetUp that stopped because createView returned null, since TearDown runs even
        // then.
        if (view) view->release();
        processor->terminate();
        // This gives up the reference that came with new. The cast picks the interface through
        // which release is called, as the processor serves several of them.
        static_cast<Vst::IComponent*>(processor)->release();
    }
    // The host and the handler are members, so they are destroyed after TearDown. The processor
    // keeps using both until terminate, and nothing here detaches the handler earlier.
    HostApplication host;
    EditRecorder handler;
    AM_VST3_Processor* processor = nullptr;
    IPlugView* view = nullptr;
    AM_VST3_ViewInterface* editor = nullptr;
};

// The "Presets" list of an editor, as far as the view reaches it: what it is told.
struct PresetsList
{
    explicit PresetsList(AM_VST3_ViewInterface& vi, std::string shown = {}) : current(std::move(shown))
    {
        vi.setPresetListFactory(
            [this](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
            {
                // No real list is built. The view gets this object's own address under the list
                // type as a token, and the callbacks below ignore that argument, so it is never
                // read as a list here. The empty deleter keeps the shared pointer from deleting an
                // object that a test owns.
                return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(this),
                                                         [](ModulePresetList*) {});
            });
        AM_View_Interface::PresetListAccess access;
        access.currentPresetName = [this](ModulePresetList&) { return current; };
        // Name and extension are joined with a bar so that a test sees whether the extension came
        // with its dot: "Warm Pad|.kpz" differs from "Warm Pad|kpz".
        access.selectPending = [this](ModulePresetList&, const std::string& name, const std::string& ext)
        { pending.push_back(name + "|" + ext); };
        // Applying a name also makes it the current one, while selecting a pending name above
        // leaves current as it was. Later calls that compare with the list's own preset see the
        // difference.
        access.applyFromEngine = [this](ModulePresetList&, const std::string& name, const std::string& ext)
        {
            applied.push_back(name + "|" + ext);
            current = name;
        };
        vi.setPresetListAccess(access);
        // The view makes its list through the factory installed above, so both the factory and the
        // access must be set before this call.
        made = vi.createModulePresetList({"Presets", "main", 0, 0, std::nullopt}) != nullptr;
    }
    std::string current;
    std::vector<std::string> pending;
    std::vector<std::string> applied;
    bool made = false;
};

// Reads four bytes, most significant first: 00 00 01 34 gives 0x134, which is 308. The caller must
// make sure that at + 4 does not pass the end of the buffer.
std::uint32_t bigEndianAt(const std::vector<char>& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Each byte goes through uint8_t because char may be signed. Without that, a byte such as 0xF0
    // would widen to a negative number and its sign bits would overwrite the bytes already
    // gathered.
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Walks the parameters in host order and returns the first float or XY axis parameter with a real
// range, or null if there is none, so callers assert on the result. An empty range is passed over
// because the tests pick values as fractions of it. The record stays the engine's own.
const AM_ParamInfo* hostVisibleContinuous(SarvoPro_AudioMan& engine)
{
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
    {
        const AM_ParamInfo* info = engine.getParamInfo(k, true);
        if (info && (info->kindLow() == kParamKind_Float || info->kindLow() == kParamKind_XYAxis) &&
            info->maxValue > info->minValue)
            return info;
    }
    return nullptr;
}
} // namespace

TEST_F(Vst3View, OneViewForTheEditorNamesAndX11Only)
{
    IPlugView* again = processor->createView("Editor");
    EXPECT_EQ(again, view) << "the processor keeps one view";
    // The second createView returned the same pointer but added a reference. It is dropped here so
    // that the release in TearDown still balances the one from SetUp.
    again->release();
    EXPECT_EQ(processor->createView("inspector"), nullptr);
    EXPECT_EQ(processor->createView(nullptr), nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeHWND), kResultFalse);
    ViewRect r{};
    // With no scale set, the view already answers its size before it is attached. The scale tests
    // start from this 1200 by 790.
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.right - r.left, 1200);
    EXPECT_EQ(r.bottom - r.top, 790);
    EXPECT_EQ(view->canResize(), kResultFalse);
    IPlugViewContentScaleSupport* scale = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
              kResultOk);
    // A factor of zero is refused as an argument, while 1.25 is accepted although no window is
    // open yet.
    EXPECT_EQ(scale->setContentScaleFactor(0.0f), kInvalidArgument);
    EXPECT_EQ(scale->setContentScaleFactor(1.25f), kResultOk);
    scale->release();
}

// A key taken on the way down is remembered until it comes up, and the first key up uses up that
// memory. The host thus gets a true answer for the release exactly when the editor took the press.
TEST_F(Vst3View, KeysTakenOnKeyDownAreAnsweredOnceOnKeyUp)
{
    std::vector<std::pair<std::int32_t, std::uint32_t>> offered;
    // The editor takes Escape and 'a' only.
    editor->setKeyOffer(
        [&](std::int32_t key, std::uint32_t mods)
        {
            offered.emplace_back(key, mods);
            return key == AM_KeyCode::Escape || key == 'a';
        });
    // Each row is one key as the host sends it, the answer expected on key down, and what the
    // editor should be offered in its own key codes and modifier bits. The two modifier sets
    // differ, so the expected words are spelled out for both.
    const struct
    {
        char16 character;
        int16 code;
        int16 modifiers;
        tresult down;
        std::int32_t offeredKey; // 0: none offered
        std::uint32_t offeredMods;
    } cases[] = {
        // Escape with shift and control; a character with alt and command (the Super key, the
        // editor's secondary bit): the editor reads its own modifier word, as from its window.
        {0, KEY_ESCAPE, kShiftKey | kControlKey, kResultOk, AM_KeyCode::Escape, AM_Modifier::Shift | AM_Modifier::Control},
        {'a', 0, kAlternateKey | kCommandKey, kResultOk, 'a', AM_Modifier::Alt | AM_Modifier::Secondary},
        {0, KEY_RIGHT, 0, kResultFalse, AM_KeyCode::Right, 0}, // right arrow, not taken
        {0, 56, 0, kResultOk, 0, 0},            // alt alone: answered, not taken
        {0, 100, 0, kResultFalse, 0, 0},        // beyond the table, no character
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so the size check below shows that one key down makes one offer.
        offered.clear();
        EXPECT_EQ(view->onKeyDown(c.character, c.code, c.modifiers), c.down) << c.code;
        if (c.offeredKey)
        {
            ASSERT_EQ(offered.size(), 1u) << c.code;
            EXPECT_EQ(offered[0].first, c.offeredKey);
            EXPECT_EQ(offered[0].second, c.offeredMods);
        }
        // These are the same two keys the offer callback accepts, so the two places must change
        // together. Alt alone shows why this is not read from c.down: its key down is answered
        // with kResultOk, yet its key up must be kResultFalse because the editor did not take it.
        const bool taken = c.offeredKey == AM_KeyCode::Escape || c.offeredKey == 'a';
        EXPECT_EQ(view->onKeyUp(c.character, c.code, c.modifiers), taken ? kResultOk : kResultFalse)
            << c.code;
        EXPECT_EQ(view->onKeyUp(c.character, c.code, c.modifiers), kResultFalse) << "only once: " << c.code;
    }
    // The code mapping is static and is called directly here, for host codes the rows above do not
    // use.
    EXPECT_EQ(AM_VST3_ViewInterface::editorKey(128), '0');
    EXPECT_EQ(AM_VST3_ViewInterface::editorKey(7), ' ');
    EXPECT_EQ(AM_VST3_ViewInterface::editorKey(40), 103);
    EXPECT_EQ(AM_VST3_ViewInterface::editorKey(22), 8);
}

TEST_F(Vst3View, EachEditorChangeIsOnePerformEditInsideTheGesture)
{
    editor->attachViewMan(nullptr); // the editor's records are taken when a view manager attaches
    const AM_ParamInfo* r = hostVisibleContinuous(*processor->getEngine());
    ASSERT_NE(r, nullptr);
    // The host knows a parameter by its hostIndex and the editor by its ParamID. The calls below
    // use ParamID, and the recorded strings must carry hostIndex.
    const std::string id = std::to_string(r->hostIndex);
    editor->parameterEditGesture(r->ParamID, true);
    // On a range of 0 to 10 the plain values are 2.5, 5 and 15. The host should hear 0.25, 0.5 and
    // 1.0, as the last lies beyond the range and is clamped; the engine then holds 10.
    for (const float f : {0.25f, 0.5f, 1.5f})
    {
        const float v = r->minValue + f * (r->maxValue - r->minValue);
        editor->view_setParameter(r->ParamID, &v);
    }
    editor->parameterEditGesture(r->ParamID, false);
    const std::vector<std::string> expected = {"begin " + id, "perform " + id, "perform " + id,
                                               "perform " + id, "end " + id};
    EXPECT_EQ(handler.edits, expected);
    ASSERT_EQ(handler.values.size(), 3u);
    // The inner values pass through float arithmetic in both directions and need a tolerance. The
    // clamped one is compared as exactly 1.
    EXPECT_NEAR(handler.values[0], 0.25, 1e-3);
    EXPECT_NEAR(handler.values[1], 0.5, 1e-3);
    EXPECT_DOUBLE_EQ(handler.values[2], 1.0) << "clamped to the normalised range";
    EXPECT_NEAR(processor->getEngine()->getParameterValue(r->ParamID, false), r->maxValue, 1e-3);
}

// The editor's thread is the editor door's one producer: an edit from another thread is refused
// with a log line, and neither the engine nor the host hears of it.
TEST_F(Vst3View, AnEditFromAnotherThreadIsRefused)
{
    TestLogCapture log;
    editor->attachViewMan(nullptr);
    const AM_ParamInfo* r = hostVisibleContinuous(*processor->getEngine());
    ASSERT_NE(r, nullptr);
    const float before = processor->getEngine()->getParameterValue(r->ParamID, false);
    // The value is the end of the range at which the parameter does not already stand. A write
    // that slipped through would then change the engine's value and be noticed below.
    const float v = before == r->maxValue ? r->minValue : r->maxValue;
    std::thread other(
        [&]
        {
            editor->parameterEditGesture(r->ParamID, true);
            editor->view_setParameter(r->ParamID, &v);
        });
    // The thread is joined before anything is checked, so the recorder and the engine are not read
    // while the other thread may still be calling.
    other.join();
    EXPECT_TRUE(handler.edits.empty());
    EXPECT_EQ(processor->getEngine()->getParameterValue(r->ParamID, false), before);
    // One line for the gesture call and one for the edit: each entry is checked on its own, and
    // refusing the first does not silence the second.
    EXPECT_EQ(TestLogCapture::countContaining("thread-error: this code must be running on the main thread"),
              2);
    // The same call from the test's own thread goes through, which shows that the thread was the
    // reason for the refusal. No gesture was opened on this thread, so the edit leaves a single
    // record.
    editor->view_setParameter(r->ParamID, &v);
    EXPECT_EQ(handler.edits.size(), 1u) << "the editor's own thread is heard";
}

// The host removes the view while a control is under the pointer: it hears the gesture's end,
// and the engine's value is what an editor shows from then on.
TEST_F(Vst3View, RemovingTheViewEndsTheGestureItLeftOpen)
{
    editor->attachViewMan(nullptr);
    SarvoPro_AudioMan& engine = *processor->getEngine();
    const AM_ParamInfo* r = hostVisibleContinuous(engine);
    ASSERT_NE(r, nullptr);
    const std::string id = std::to_string(r->hostIndex);
    editor->parameterEditGesture(r->ParamID, true);
    const float v = r->minValue + 0.25f * (r->maxValue - r->minValue);
    editor->view_setParameter(r->ParamID, &v);
    // The gesture opened above is still unfinished here. The view was not attached either, so
    // ending the gesture cannot depend on an open window.
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin " + id, "perform " + id, "end " + id}));
    // Nothing for this parameter may stay waiting in the door, or the editor's last edit would go
    // on hiding the engine's value.
    EXPECT_FALSE(engine.getEditorDoor().isPending(r->ParamID));
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(handler.edits.size(), 3u) << "the gesture ends once";
}

TEST_F(Vst3View, TheEditorWorksOnItsOwnRecordsTakenWhenTheViewManagerAttaches)
{
    SarvoPro_AudioMan& engine = *processor->getEngine();
    EXPECT_EQ(editor->getParamInfo(0, false), nullptr) << "no records before a view manager attached";
    EXPECT_EQ(editor->getParamInfo(0, true), nullptr);
    EXPECT_STREQ(editor->getPresetExtension(), "fxp");

    editor->attachViewMan(nullptr);
    ASSERT_EQ(editor->getNumParameters(), engine.getNumParams(false));
    std::int32_t visible = 0;
    for (std::int32_t p = 0; p < engine.getNumParams(false); ++p)
    {
        const AM_ParamInfo* own = editor->getParamInfo(p, false);
        const AM_ParamInfo* theirs = engine.getParamInfo(p, false);
        ASSERT_NE(own, nullptr);
        // Different addresses with equal bytes prove a copy. As memcmp also covers any padding in
        // the record, the copy has to be made byte for byte.
        ASSERT_NE(own, theirs) << "a copy, not the engine's record";
        EXPECT_EQ(std::memcmp(own, theirs, sizeof(AM_ParamInfo)), 0) << p;
        // A parameter that is not automatable has no host id to test. Text parameters do pass this
        // check and are counted in visible, although their host id is not mapped back to them.
        if (!(own->flags & kParam_Automatable)) continue;
        ++visible;
        const AM_ParamInfo* mapped = editor->getParamInfo(own->hostIndex, true);
        if (own->kindLow() == kParamKind_Complex)
            EXPECT_NE(mapped, own) << "a text parameter's host id is not mapped: " << p;
        else
            EXPECT_EQ(mapped, own) << p;
    }
    // The host count takes in each automatable parameter, so host indices run from 0 to visible -
    // 1. The lookups that follow step just past either end and must give null, not a neighbouring
    // record.
    EXPECT_EQ(editor->getNumParams(true), visible);
    EXPECT_EQ(editor->getParamInfo(visible, true), nullptr);
    EXPECT_EQ(editor->getParamInfo(-1, true), nullptr);
    EXPECT_EQ(editor->getParamInfo(editor->getNumParameters(), false), nullptr);

    ASSERT_EQ(editor->getNumModules(), engine.getNumModuleInfos());
    for (std::int32_t m = 0; m < engine.getNumModuleInfos(); ++m)
    {
        // The editor looks a module up by its moduleIndex, which need not equal the position m in
        // the engine's list.
        const AM_ModuleTableEntry* entry = editor->getModuleInfo(engine.getModuleInfo(m)->moduleIndex);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->longName, engine.getModuleInfo(m)->longName);
        EXPECT_TRUE(editor->isModuleUsed(entry->moduleIndex)) << entry->longName;
    }

    // The engine changing a range afterwards is not seen.
    const AM_ParamInfo* r = hostVisibleContinuous(engine);
    ASSERT_NE(r, nullptr);
    // The engine hands out const records, so the cast is what lets the test change a range behind
    // the editor's back. With a maximum of 1 the engine then says 101 and the editor must still
    // say 1.
    auto& engineRecord = const_cast<AM_ParamInfo&>(*engine.getParamInfo(r->ParamID, false));
    const float before = engineRecord.maxValue;
    engineRecord.maxValue = before + 100.0f;
    EXPECT_EQ(editor->getParamInfo(r->ParamID, false)->maxValue, before);
    // The engine's own record was changed in place, so the old maximum is put back before the
    // engine is used again or torn down.
    engineRecord.maxValue = before;
}

// The preset lists find the user's presets and the library by the maker and product the
// editor reports; a view that reported none left the browser empty and saving impossible.
TEST_F(Vst3View, TheEditorReportsTheEnginesMakerAndProduct)
{
    const AM_ProcessDescription* engine = processor->getEngine()->getProcessDescription();
    ASSERT_NE(engine, nullptr);
    AM_ProcessDescription shown{};
    editor->getProcessDescription(shown);
    EXPECT_STREQ(shown.productName, "SarvoPro");
    // The comparison covers the whole fields and not just the text, so the bytes after the
    // terminator must match as well.
    EXPECT_EQ(std::memcmp(shown.maker, engine->maker, sizeof shown.maker), 0);
    EXPECT_EQ(std::memcmp(shown.productName, engine->productName, sizeof shown.productName), 0);
}

TEST_F(Vst3View, TheProgramChunkCarriesTheEngineStateBehindItsHeader)
{
    SarvoPro_AudioMan& engine = *processor->getEngine();
    editor->attachViewMan(nullptr);
    std::int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    ASSERT_TRUE(state && length > 0);
    // The state is copied out of the engine's buffer, so the comparisons below do not depend on
    // that buffer staying unchanged through later calls.
    const std::string expectedState(state, static_cast<std::size_t>(length));

    struct Case
    {
        const char* listName; // null: no "Presets" list
        const char* chunkName;
    };
    // A missing list and a list with an empty name both give "init". The last name is cut to its
    // first 27 characters, counting the space after "the", because the field has 28 bytes and the
    // last one is the terminator.
    const Case cases[] = {
        {nullptr, "init"},
        {"", "init"},
        {"Warm Pad", "Warm Pad"},
        {"A name far longer than the field holds", "A name far longer than the "},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<PresetsList> list;
        if (c.listName) list = std::make_unique<PresetsList>(*editor, c.listName);
        std::vector<char> chunk;
        editor->getFxpProgram(chunk);
        ASSERT_EQ(chunk.size(), AM_FxpProgram::kHeaderSize + expectedState.size()) << c.chunkName;
        EXPECT_EQ(std::string(chunk.data(), 4), "CcnK");
        // The length at offset 4 leaves out the first 8 bytes, the tag and the length itself. The
        // header takes 60 bytes, so a state of 1000 bytes makes a chunk of 1060 and a length of
        // 1052.
        EXPECT_EQ(bigEndianAt(chunk, 4), expectedState.size() + 52);
        EXPECT_EQ(std::string(chunk.data() + 8, 4), "FPCh");
        EXPECT_EQ(bigEndianAt(chunk, 12), 1u);
        EXPECT_EQ(bigEndianAt(chunk, 16), 0x764B736Du);
        EXPECT_EQ(bigEndianAt(chunk, 20), 1u);
        EXPECT_EQ(bigEndianAt(chunk, 24), static_cast<std::uint32_t>(engine.getNumParams(true)));
        EXPECT_STREQ(chunk.data() + 28, c.chunkName);
        // The name field covers bytes 28 to 55, so this is its last byte. The state's own length
        // follows directly at 56 and the state at 60.
        EXPECT_EQ(chunk[28 + 27], '\0') << "the name field ends in a zero byte";
        EXPECT_EQ(bigEndianAt(chunk, 56), expectedState.size());
        EXPECT_EQ(std::string(chunk.data() + 60, chunk.size() - 60), expectedState);
        // The view drops its list while the PresetsList behind it is still alive; that object goes
        // at the end of this pass. The next row then starts without a list from this one.
        editor->resetModulePresetLists();
    }
}

TEST(Vst3ViewNames, StoredPresetNamesSplitAtTheirExtension)
{
    struct Case
    {
        const char* text;
        const char* viewName; // the view's split: an extension of at least three characters
        const char* viewExtension;
        const char* baseName; // the shared split: any last dot after the first character
        const char* baseExtension;
    };
    // The view's split keeps the dot in the extension and the shared one drops it. For "abc.k" the
    // view finds the extension too short and keeps the whole text as name, while the shared split
    // gives "abc" and "k". A leading dot counts for the view only. The four-character "abcd" gives
    // an empty name from both, unlike "No dot here", which is kept.
    const Case cases[] = {
        {"Warm Pad.kpz", "Warm Pad", ".kpz", "Warm Pad", "kpz"},
        {"abc.k", "abc.k", "", "abc", "k"},
        {".hidden", "", ".hidden", ".hidden", ""},
        {"No dot here", "No dot here", "", "No dot here", ""},
        {"a.b.fxp", "a.b", ".fxp", "a.b", "fxp"},
        {"abcd", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        const auto view = AM_VST3_ViewInterface::splitProgramName(c.text);
        EXPECT_EQ(view.name, c.viewName) << c.text;
        EXPECT_EQ(view.extension, c.viewExtension) << c.text;
        const auto base = AM_Base_View_Interface::splitStoredPresetName(c.text);
        EXPECT_EQ(base.name, c.baseName) << c.text;
        EXPECT_EQ(base.extension, c.baseExtension) << c.text;
    }
}

TEST_F(Vst3View, PresetNamesFromTheStateAndTheHostReachThePresetsList)
{
    SarvoPro_AudioMan& engine = *processor->getEngine();
    editor->attachViewMan(nullptr);
    const AM_ParamInfo* pfile = engine.findParameter("PCore", "PFile");
    ASSERT_NE(pfile, nullptr);
    PresetsList list(*editor, "Warm Pad");
    ASSERT_TRUE(list.made);
    struct Case
    {
        const char* stored;
        std::vector<std::string> pending;
    };
    // The names follow the view's split: "abc.k" arrives whole with an empty extension, and "abcd"
    // splits into an empty name, so the list is told nothing.
    const Case cases[] = {
        {"Warm Pad.kpz", {"Warm Pad|.kpz"}},
        {"abc.k", {"abc.k|"}},
        {"abcd", {}},
    };
    for (const Case& c : cases)
    {
        list.pending.clear();
        // The name is written straight into the engine, so the editor learns of it through the
        // presentPresetChanged call that follows.
        engine.setParameterValueComplex(pfile->ParamID, c.stored, 0);
        editor->presentPresetChanged();
        EXPECT_EQ(list.pending, c.pending) << c.stored;
    }

    // The shared version also names the list's own preset again, with this format's extension,
    // and takes the stored name only when it is the list's.
    list.pending.clear();
    engine.setParameterValueComplex(pfile->ParamID, "Warm Pad.kpz", 0);
    // The qualified name calls the base class's version directly, past the view's own override
    // that the loop above went through. Its split drops the dot, hence "kpz" and not ".kpz" below.
    editor->AM_Base_View_Interface::presentPresetChanged();
    EXPECT_EQ(list.applied, (std::vector<std::string>{"Warm Pad|fxp"}));
    EXPECT_EQ(list.pending, (std::vector<std::string>{"Warm Pad|kpz"}));
    list.applied.clear();
    list.pending.clear();
    // The flag swallows exactly one notification: the next call reports nothing and clears it. The
    // stored name is still "Warm Pad.kpz", which was reported a moment ago, so the silence comes
    // from the flag alone.
    editor->ignoreNextPresetNotification();
    editor->AM_Base_View_Interface::presentPresetChanged();
    EXPECT_TRUE(list.applied.empty()) << "a state the editor loaded itself is not reported back";
    EXPECT_FALSE(editor->isIgnoringNextPresetNotification()) << "only once";

    TestLogCapture log;
    editor->setExternalPresetName("Host Pick");
    // A name from the host is applied with the extension ".fxp", dot included, where the shared
    // version above passes "fxp". The applied list was still empty, so this is its one entry.
    EXPECT_EQ(list.applied, (std::vector<std::string>{"Host Pick|.fxp"}));
    EXPECT_EQ(log.countContaining("externSetPresetName"), 1);
}

// A data block the editor sets (the MIDI learn command) reaches the engine whole, with its
// size; a text goes by its terminator.
TEST_F(Vst3View, TheEditorHandsDataBlocksOverWithTheirSize)
{
    editor->attachViewMan(nullptr);
    const AM_ParamInfo* command = editor->findParameter("PCore", "MidiC");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->kind, static_cast<std::int32_t>(kParamKind_Complex));
    TestLogCapture log;
    // For a parameter of this kind maxValue is the size of its block in bytes. The block is all
    // zeros, so a length found by looking for a terminator would be 0, and the size has to come
    // from the record.
    std::vector<char> block(static_cast<std::size_t>(command->maxValue), '\0');
    editor->view_setParameter(command->ParamID, block.data());
    EXPECT_EQ(log.countContaining("no length for"), 0);
    EXPECT_EQ(command->editorComplexLength(), static_cast<std::int32_t>(command->maxValue));
    // Changing the kind on a local copy leaves the editor's record alone and shows that the length
    // depends on the kind: the same maxValue now gives 0.
    AM_ParamInfo text = *command;
    text.kind = kParamKind_Text;
    EXPECT_EQ(text.editorComplexLength(), 0);
}

TEST_F(Vst3View, AStateTheEditorLoadsReachesTheEngineAndIsNotReportedBack)
{
    SarvoPro_AudioMan& engine = *processor->getEngine();
    editor->attachViewMan(nullptr);
    const AM_ParamInfo* r = hostVisibleContinuous(engine);
    ASSERT_NE(r, nullptr);
    // With a range of 0 to 10 the state is saved at 2.5, the engine is then moved to 10, and
    // loading must bring back 2.5 within 0.01. Without the move to the maximum, a load that did
    // nothing would pass too.
    const float first = r->minValue + 0.25f * (r->maxValue - r->minValue);
    engine.setParameterValue(r->ParamID, first, false);
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, 0, nullptr);
    ASSERT_TRUE(text && length > 0);
    // Copied before the engine changes again, so the saved text does not depend on the engine's
    // buffer.
    const std::string saved(text, static_cast<std::size_t>(length));
    engine.setParameterValue(r->ParamID, r->maxValue, false);

    editor->setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), "Presets", 0);
    EXPECT_NEAR(engine.getParameterValue(r->ParamID, false), first, 1e-3 * (r->maxValue - r->minValue));
    EXPECT_TRUE(editor->isIgnoringNextPresetNotification());
    EXPECT_TRUE(handler.edits.empty()) << "a state load is no edit";
}

// A view manager that only records the pages it is asked to select.
class PageRecordingViewMan : public AM_ViewMan
{
public:
    explicit PageRecordingViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    // The base version is not called, so a page request is noted and nothing is switched.
    void selectPage(const char* name) override { pages.emplace_back(name); }
    std::vector<std::string> pages;
};

TEST_F(Vst3View, AnEditorPageChangeSelectsThePageOnceEvenWhileTheViewIsClosed)
{
    SarvoPro_AudioMan& engine = *processor->getEngine();
    const AM_ParamInfo* page = engine.findParameter("PCore", "PAGE");
    const AM_ParamInfo* pagesOn = engine.findParameter("PCore", "PagesOn");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pagesOn, nullptr);
    const AM_ParamInfo* other = hostVisibleContinuous(engine);
    ASSERT_NE(other, nullptr);
    PageRecordingViewMan viewMan(editor);
    editor->attachViewMan(&viewMan);
    ASSERT_FALSE(editor->isOpen()) << "no window: the view's own extern changes stay silent";

    // Only the page parameter, and only while PagesOn is set, selects a page. The value is
    // floored, so 2.4 gives "#page2". With pages off the selection is dropped but the engine still
    // receives the page, as the check at the end of the loop shows for 4.
    const struct
    {
        float pagesOnValue;
        std::int32_t parameter;
        float value;
        std::vector<std::string> pages;
    } cases[] = {
        {1.0f, page->ParamID, 3.0f, {"#page3"}},
        {1.0f, page->ParamID, 2.4f, {"#page2"}}, // quantised to the integer page
        {0.0f, page->ParamID, 4.0f, {}},         // pages switched off
        {1.0f, other->ParamID, other->maxValue, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pages.empty() ? "none" : c.pages[0]);
        engine.setParameterValue(pagesOn->ParamID, c.pagesOnValue, false);
        // Cleared after PagesOn is written, so that only the edit on the next line can account for
        // a recorded page.
        viewMan.pages.clear();
        editor->view_setParameter(c.parameter, &c.value);
        EXPECT_EQ(viewMan.pages, c.pages);
        if (c.parameter == page->ParamID)
        {
            EXPECT_EQ(engine.getParameterValue(page->ParamID, false), std::floor(c.value))
                << "the engine has the page";
        }
    }
    // The view manager is a local and dies before TearDown releases the view, so the editor must
    // let go of its pointer here.
    editor->attachViewMan(nullptr);
}

// Adds a real X parent window and a plug frame to the base fixture. In this class the name host
// means that window and hides the base's HostApplication, which the base SetUp still hands to the
// processor.
class Vst3ViewUnderX : public Vst3View
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(vst3ViewXvfb());
        Vst3View::SetUp();
        std::string error;
        ASSERT_TRUE(host.open(vst3ViewXvfb().displayName(), error)) << error;
        parent = host.id();
        // The display, the drawing mode and the data folder are set on the hosted editor before a
        // test calls attached, which is when the editor's window is opened.
        editor->hostedEditor().editorOptions().display = vst3ViewXvfb().displayName();
        editor->hostedEditor().editorOptions().forceSoftware = true;
        installProductLocale(data.path);
        editor->hostedEditor().editorOptions().dataFolder = data.path;
        // The frame must be known before attached, because the view asks it for the resize and
        // uses it as the run loop for its file descriptor and timers.
        view->setFrame(&frame);
    }
    void TearDown() override
    {
        // If SetUp ends before the base SetUp has made a processor, as when there is no X server,
        // TearDown still runs. The null pointer then says there is nothing to release.
        if (processor) Vst3View::TearDown();
    }
    std::size_t children() const { return host.children(); }
    PlugFrame frame;
    HostParentWindow host;
    std::uint32_t parent = 0;
    TempFolder data; // the locale only
};

TEST_F(Vst3ViewUnderX, AttachedAsksForTheEditorsSizeAndUsesTheRunLoop)
{
    IPlugViewContentScaleSupport* scale = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
              kResultOk);
    // The scale is set while no window exists and must be kept until attached: 1200 by 790 times
    // 1.5 gives the 1800 by 1185 expected below.
    ASSERT_EQ(scale->setContentScaleFactor(1.5f), kResultOk);
    scale->release();
    // For this platform type the parent is an X window id and not an address, so the number itself
    // is carried in the pointer argument.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)),
                             kPlatformTypeX11EmbedWindowID),
              kResultOk);
    EXPECT_TRUE(editor->isOpen());
    // The size at the host's scale, asked for, answered and drawn alike.
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right - frame.resizes[0].left, 1800);
    EXPECT_EQ(frame.resizes[0].bottom - frame.resizes[0].top, 1185);
    ViewRect answered{};
    ASSERT_EQ(view->getSize(&answered), kResultOk);
    EXPECT_EQ(answered.right - answered.left, 1800);
    EXPECT_EQ(answered.bottom - answered.top, 1185);
    ViewRect proposed{0, 0, 640, 480};
    ASSERT_EQ(view->checkSizeConstraint(&proposed), kResultOk);
    EXPECT_EQ(proposed.right, 1800) << "a proposal is answered with the one size";
    EXPECT_EQ(proposed.bottom, 1185);
    EXPECT_EQ(editor->hostedEditor().getEditor()->viewMan().getContext()->getPixelWidth(), 1800);
    ASSERT_EQ(frame.handlers.size(), 1u);
    EXPECT_EQ(frame.handlers[0].second, editor->hostedEditor().fileDescriptor());
    // The editor's timer, and the engine's: the host's context offered no run loop, so the
    // engine's timer runs on the frame's while the editor is open.
    ASSERT_EQ(frame.timers.size(), 2u);
    // The editor has several base classes, and the cast gives the address of its timer part, which
    // is what the frame was handed. This entry comes first; the engine's timer follows it.
    EXPECT_EQ(frame.timers[0].first, static_cast<Linux::ITimerHandler*>(editor));
    // The reference is good only while the editor is open, so it is not used after removed below.
    AM_Editor& e = *editor->hostedEditor().getEditor();
    EXPECT_FLOAT_EQ(e.viewMan().getDpiScale(), 1.5f) << "the early scale reached the view manager";
    EXPECT_EQ(children(), 1u);
    // Painting needs both the run loop's handlers and the window's own events, so each round
    // serves one and then the other. The loop stops at the first paint, and the bound of 200 turns
    // a window that never paints into a failed check instead of a hang.
    for (int i = 0; i < 200 && e.window().getPaintCount() == 0; ++i)
    {
        frame.serve(1);
        e.window().window().waitAndPump(5);
    }
    EXPECT_GT(e.window().getPaintCount(), 0);

    // A new scale while open resizes through the frame, and the view answers the new size.
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
              kResultOk);
    ASSERT_EQ(scale->setContentScaleFactor(1.0f), kResultOk);
    scale->release();
    ASSERT_EQ(frame.resizes.size(), 2u);
    EXPECT_EQ(frame.resizes[1].right - frame.resizes[1].left, 1200);
    EXPECT_EQ(frame.resizes[1].bottom - frame.resizes[1].top, 790);
    ASSERT_EQ(view->getSize(&answered), kResultOk);
    EXPECT_EQ(answered.right - answered.left, 1200);
    EXPECT_EQ(e.viewMan().getContext()->getPixelWidth(), 1200);

    ASSERT_EQ(view->removed(), kResultOk);
    // The round trip lets the X server deal with the removal before its child windows are counted.
    host.connection().sync();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(children(), 0u);
    EXPECT_EQ(frame.refs.load(), 1u) << "the frame and its run loop were released";
}

// An edit, an engine-side change and host automation (in a block, or on the edit
// controller) of one parameter between two editor ticks settle on the last, whatever the
// order.
TEST_F(Vst3ViewUnderX, AnEditAnEngineChangeAndHostAutomationSettleOnTheLast)
{
    using settling::Road;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 1024, 48000.0};
    // The process call in the Host road below needs this setup, so it is made before the editor is
    // attached.
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)),
                             kPlatformTypeX11EmbedWindowID),
              kResultOk);
    SarvoPro_AudioMan& engine = *processor->getEngine();
    // This search is stricter than hostVisibleContinuous: XY axes are left out and the range must
    // be wider than 1.
    const AM_ParamInfo* r = nullptr;
    for (std::int32_t k = 0; k < engine.getNumParams(true) && !r; ++k)
        if (const AM_ParamInfo* info = engine.getParamInfo(k, true);
            info && info->kindLow() == kParamKind_Float && info->maxValue > info->minValue + 1.0f)
            r = info;
    ASSERT_NE(r, nullptr);
    const std::int32_t id = r->ParamID;
    const auto hostId = static_cast<Vst::ParamID>(r->hostIndex);
    // The knob belongs to the editor's view manager: it goes before the view is removed.
    auto owned = std::make_unique<settling::ShowingControl>(&editor->hostedEditor().getEditor()->viewMan());
    settling::ShowingControl& knob = *owned;
    AM_ParameterPort port{0, &knob, -1};
    ASSERT_TRUE(editor->connect(&port, id, true));
    settling::Format vst3;
    // The tick is called by hand and the frame's timers are not served in this test. The changes
    // of one row therefore all fall between two ticks.
    vst3.tick = [&] { editor->onEditorTick(); };
    // Sends one change down the given road. The editor and the engine take the plain value, the
    // two host roads the normalised one, and the host roads address the parameter by its host
    // index.
    vst3.apply = [&](Road road, float v, double normalised)
    {
        if (road == Road::Edit)
        {
            // The edit is a whole gesture, so no open gesture is left to hold back the change that
            // comes next.
            editor->parameterEditGesture(id, true);
            editor->view_setParameter(id, &v);
            editor->parameterEditGesture(id, false);
        }
        else if (road == Road::Engine)
            engine.setParameterValue(id, v, false);
        else if (road == Road::Host)
        {
            // The change travels as an input parameter change of an audio block, so it takes
            // effect when process runs. The other host road sets the value on the edit controller
            // without a block.
            ParameterChanges changes;
            changes.set(hostId, normalised);
            AudioBlock block;
            block.data.inputParameterChanges = &changes;
            EXPECT_EQ(processor->process(block.data), kResultOk);
        }
        else
            EXPECT_EQ(processor->setParamNormalized(hostId, normalised), kResultOk);
    };
    // Each road has done its work when its call returns, so there is nothing to wait for before
    // the tick.
    vst3.settle = [] {};
    vst3.engineValue = [&] { return engine.getParameterValue(id, false); };
    vst3.editorValue = [&] { return editor->fetchParameterValue(id, false); };
    // In each row the last road is the one that must win, on the engine, in the editor and on the
    // knob. Each of the four roads comes last once, with two others before it.
    settling::run(
        {{"the host's automation in a block", {Road::Edit, Road::Engine, Road::Host}},
         {"the engine's own change", {Road::Host, Road::Edit, Road::Engine}},
         {"the editor's edit", {Road::Engine, Road::HostController, Road::Edit}},
         {"the host's automation on the controller", {Road::Edit, Road::Engine, Road::HostController}}},
        *r, knob, vst3);
    // The order matters here: the port points at the knob, so it is disconnected first; the knob
    // goes next, while its view manager exists; only then is the view removed.
    editor->connect(&port, id, false);
    owned.reset();
    ASSERT_EQ(view->removed(), kResultOk);
}
