/*
 * Checks the engine that a view manager runs for itself beside the plug-in's real one. The tests
 * follow it from start-up, where it registers with the view host under flags of its own, through
 * editor broadcasts, to shutdown. Its modules sit on a separate module host, which is why messages
 * sent through the view manager must leave both engines and their modules untouched. At shutdown
 * the order matters: the engine is stopped and taken off the host first, but deleted only after
 * the controls, which may still ask for it.
 */
#include "AM_View/viewman/AM_ViewLocalEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "AM_View/ViewInterfaceRig.h"

namespace
{
// Notes the opcodes that an engine sends to its host. The callback is static because the engine
// takes a plain function, and the recorder itself travels in the context argument.
struct HostCalls
{
    std::vector<std::int32_t> opcodes;
    static std::intptr_t record(std::int32_t opcode, std::intptr_t, void* context, std::intptr_t)
    {
        static_cast<HostCalls*>(context)->opcodes.push_back(opcode);
        return 0;
    }
};

// Searches the host's entries for the object by address. flagsOut may be null and is written only
// when the object is found, so callers set a start value for it.
bool registeredWith(const AM_ObjectHost& host, const AM_Object* object, std::uint32_t* flagsOut)
{
    for (std::int32_t i = 0; i < host.getCount(); ++i)
        if (host.entryAt(i).object == object)
        {
            if (flagsOut) *flagsOut = host.entryAt(i).flags;
            return true;
        }
    return false;
}
} // namespace

TEST(ViewLocalEngine, StartUpEngagesAFrameworkEngineUnderTheViewHost)
{
    EditorOverEngine editor;
    AM_ViewLocalEngine* local = editor.viewMan.getLocalAudioMan();
    ASSERT_NE(local, nullptr);
    // Both are cast to the common base so that the addresses compared are of the same type.
    EXPECT_NE(static_cast<AM_AudioMan*>(local), static_cast<AM_AudioMan*>(&editor.engine));
    EXPECT_NE(editor.viewInterface.getAudioMan(), static_cast<AM_AudioMan*>(local));

    AM_ObjectHost& viewHost = editor.viewMan.getObjectHost();
    EXPECT_EQ(local->getBoss(), &viewHost);
    std::uint32_t flags = 0;
    ASSERT_TRUE(registeredWith(viewHost, local, &flags));
    // Kept out of the editor's "AudioMan" traffic.
    EXPECT_EQ(flags, AM_ViewLocalEngine::kRegistrationFlags);
    // The flags share no bit with the "AudioMan" addressee, so a message sent to that type passes
    // the local engine by.
    EXPECT_EQ(flags & AM_AudioMan::kAddresseeAudioMan, 0u);

    // Engaged as the framework engine: two scratch channels, its own core, a running timer.
    EXPECT_EQ(local->numScratchChannels, 2);
    ASSERT_NE(local->getParaMan(), nullptr);
    EXPECT_STREQ(local->getParaMan()->getName(), "PCore: Core");
    EXPECT_GT(local->getNumModuleInfos(), 0);
    ASSERT_NE(local->getProcessRecord(), nullptr);
    EXPECT_TRUE(AM_EngineTimer::isRunning(local->timerId));
    EXPECT_EQ(AM_AudioMan::engineForTimer(local->timerId), static_cast<AM_AudioMan*>(local));

    // It is no product instance: the plug-in's instance count stays one.
    EXPECT_EQ(local->getInstanceRecord(), nullptr);
    // Were the local engine counted as an instance, this would be two, because the editor's own
    // engine is already one.
    EXPECT_EQ(editor.engine.getInstanceCount(), 1);

    // Its modules are kept off the view host.
    EXPECT_FALSE(registeredWith(viewHost, local->getParaMan(), nullptr));
    EXPECT_FALSE(registeredWith(viewHost, local->mainCircuit, nullptr));
    EXPECT_TRUE(registeredWith(local->getModuleHost(), local->getParaMan(), nullptr));
    // Looks at every entry and not just the two modules above, so a module of any other kind that
    // slipped onto the view host is caught and named.
    for (std::int32_t i = 0; i < viewHost.getCount(); ++i)
        EXPECT_EQ(dynamic_cast<AM_AudioObject*>(viewHost.entryAt(i).object), nullptr)
            << viewHost.entryAt(i).object->getName();
}

TEST(ViewLocalEngine, EditorBroadcastsRunNoEngineCommand)
{
    EditorOverEngine editor;
    AM_ViewLocalEngine* local = editor.viewMan.getLocalAudioMan();
    ASSERT_NE(local, nullptr);
    HostCalls localCalls;
    HostCalls realCalls;
    // Each engine gets its own recorder, so an opcode shows which of the two reacted to a message.
    local->setHostCallback(&HostCalls::record, &localCalls);
    editor.engine.setHostCallback(&HostCalls::record, &realCalls);

    const AM_ParamInfo* opened = editor.parameter("PCore", "UI_op");
    ASSERT_NE(opened, nullptr);
    // The parameter value, preset names and table sizes are taken before the broadcasts and
    // compared afterwards, because a message could change an engine without any call to its host.
    const float realValue = editor.engine.getParameterValue(opened->ParamID, false);
    char realPreset[256] = {};
    editor.engine.getPresetFileName(realPreset, sizeof realPreset);
    char localPreset[256] = {};
    local->getPresetFileName(localPreset, sizeof localPreset);
    const std::int32_t localEntries = local->getNumModuleInfos();
    const std::int32_t localParams = local->getNumParams(false);

    // A writable buffer, since the broadcasts hand it on as untyped data that a receiver may read
    // as text.
    char text[64] = "Init";
    const struct
    {
        std::uint32_t message;
        const char* what;
    } broadcasts[] = {
        {75, "preferences reloaded (start-up)"},
        {kMsg_TextInputDone, "text input done"},
        {198, "init state"},
        {192, "MIDI assignments changed"},
        {8, "queued text message"},
        {90, "preset revision"},
        {83, "voices active"},
        {25, "module entry reply"},
    };
    for (const auto& b : broadcasts)
    {
        editor.viewMan.notifyBoss(kMsgToAll, b.message, 1, text);
        EXPECT_TRUE(localCalls.opcodes.empty()) << b.what;
        EXPECT_TRUE(realCalls.opcodes.empty()) << b.what;
    }
    // A message the editor addresses to the engine's type does not reach the local one.
    editor.viewMan.notifyBoss(AM_AudioMan::kAddresseeAudioMan, kMsg_InitState, 0, text);
    EXPECT_TRUE(localCalls.opcodes.empty());

    EXPECT_EQ(editor.engine.getParameterValue(opened->ParamID, false), realValue);
    char presetAfter[256] = {};
    editor.engine.getPresetFileName(presetAfter, sizeof presetAfter);
    EXPECT_STREQ(presetAfter, realPreset);
    local->getPresetFileName(presetAfter, sizeof presetAfter);
    EXPECT_STREQ(presetAfter, localPreset);
    EXPECT_EQ(local->getNumModuleInfos(), localEntries);
    EXPECT_EQ(local->getNumParams(false), localParams);
    // The recorders are declared after the editor and so go before it. The engines must let go of
    // them here, or a host call during the editor's shutdown would reach a dead recorder.
    local->setHostCallback(nullptr, nullptr);
    editor.engine.setHostCallback(nullptr, nullptr);
}

TEST(ViewLocalEngine, EditorBroadcastsNeverReachItsModules)
{
    AM_ViewMan vm;
    ASSERT_NE(vm.getLocalAudioMan(), nullptr);
    // The engine's own set-up messages, sent from the editor side: its modules would
    // count themselves into the editor's counter and enter themselves into its table.
    std::int32_t counter = 0;
    // The address of counter travels with the message, and a module that received it would raise
    // the value. Zero therefore means that no module heard it.
    vm.notifyBoss(kMsgToAll, kMsg_CountModules, 0, &counter);
    EXPECT_EQ(counter, 0);
    void* table[64] = {};
    vm.notifyBoss(kMsgToAll, kMsg_ModulePointers, 0, table);
    for (void* entry : table)
        EXPECT_EQ(entry, nullptr);
}

TEST(ViewLocalEngine, ShutdownStopsItFirstAndDeletesItAfterTheControls)
{
    // The start values are the opposite of what the test expects, so a Watcher whose destructor
    // never ran fails all three checks.
    struct Seen
    {
        bool engineAlive = false;
        bool timerRunning = true;
        bool registered = true;
    };
    class Watcher : public AM_ViewControl
    {
    public:
        Watcher(AM_ViewMan* vm, Seen& s) : AM_ViewControl(vm, AM_Rect{0, 0, 10, 10}), seen(s), owner(vm) {}
        // Runs while the view manager deletes its controls, which makes it a look into the middle
        // of the shutdown. It reads the engine's timer through the pointer, so the engine must
        // still exist at this point.
        ~Watcher() override
        {
            AM_ViewLocalEngine* local = owner->getLocalAudioMan();
            seen.engineAlive = local != nullptr;
            if (local)
            {
                seen.timerRunning = AM_EngineTimer::isRunning(local->timerId);
                seen.registered = registeredWith(owner->getObjectHost(), local, nullptr);
            }
        }
        Seen& seen;
        AM_ViewMan* owner;
    };

    // Taken before the view manager exists, so that the last check shows whether its start-up and
    // shutdown give back every counted allocation.
    const std::int32_t liveBefore = AM_MemoryRecord::liveAllocations();
    Seen seen;
    std::uint64_t timer = 0;
    {
        auto vm = std::make_unique<AM_ViewMan>();
        ASSERT_NE(vm->getLocalAudioMan(), nullptr);
        // Copied out because the engine is gone by the time the timer is checked.
        timer = vm->getLocalAudioMan()->timerId;
        EXPECT_GT(AM_MemoryRecord::liveAllocations(), liveBefore);
        // The control is handed over and deleted by the view manager. The Seen it writes to lies
        // outside the block and outlives both.
        vm->addControl(new Watcher(vm.get(), seen), 0);
    }
    EXPECT_TRUE(seen.engineAlive);
    EXPECT_FALSE(seen.timerRunning);
    EXPECT_FALSE(seen.registered);
    EXPECT_FALSE(AM_EngineTimer::isRunning(timer));
    EXPECT_EQ(AM_AudioMan::engineForTimer(timer), nullptr);
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), liveBefore);
}
