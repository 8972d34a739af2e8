#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_View/AM_View_Interface.h"

// The CLAP plug-in's editor interface. It keeps the editor off the audio thread: editor
// value changes are coalesced per parameter and handed to the audio thread through the
// plug-in's editor ring once per editor tick, gesture ends wait behind their parameter's
// last value, and until the engine has taken a value the editor reads back the value it
// set, so a control does not jump back while the change is in flight.
//
// Main (editor) thread, except fetchParameterValue, which any thread may call: off the
// editor thread it never waits for the pending lock.
class AM_CLAP_View_Interface final : public AM_View_Interface
{
public:
    using RingEntry = AM_CLAP_Plugin::RingEntry;
    // Flags of a parameter's modulation flag word that change how its edits travel.
    static constexpr std::uint32_t kPushAtOnce = 0x100;      // note-like: no coalescing
    static constexpr std::uint32_t kApplyAtOnce = 0x2000;    // the engine takes it at once too
    static constexpr std::uint32_t kUntrackedValue = 0x8000; // no read-back of the pending value
    // Requests for a flush a full ring waits for before the change is dropped.
    static constexpr int kFlushAttempts = 100;

    explicit AM_CLAP_View_Interface(AM_CLAP_Plugin& plugin);
    ~AM_CLAP_View_Interface() override;

    AM_AudioMan* getAudioMan() override;
    // A state the editor loads (a preset from the browser, an undo step) goes to the
    // engine, which holds the audio thread while it reads it; the host then learns the new
    // values. Editor thread.
    void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t flags) override;
    void attachViewMan(AM_ViewMan* viewMan) override;
    std::int32_t view_setParameter(std::int32_t position, const void* value) override;
    float fetchParameterValue(std::int32_t position, bool automatable) override;
    void parameterEditGesture(std::int32_t position, bool begin) override;
    // Tells the host which of its parameters the pointer is over (-1: none), once per change.
    void setHoveredParameter(std::int32_t hostId) override;
    void requestResize(float width, float height) override;
    // The "Presets" list takes over the program name the engine holds (a state the host
    // restored names it), from the list's next tick on.
    void presentPresetChanged() override { reportProgramName(3); }
    // Every control and the preset name are shown anew on the next tick.
    void nativePresetChanged() override;
    void* getParentWindow() override;
    void flushPendingParams() override;
    // Each editor tick: the editor's changes go out, then the values the engine changed
    // itself (the host's automation, a learned controller, a page switch) come in.
    void onEditorTick() override
    {
        flushPendingParams();
        followEngineValues();
    }
    // The editor's controls take every value the engine changed since the last tick, except
    // those the editor itself still has in flight.
    void followEngineValues();
    void getProcessDescription(AM_ProcessDescription& out) override;
    void getPluginInfo(AM_ParaManPluginInfo& out) override;
    // The engine's state in a program chunk named for the "Presets" list's preset; empty
    // without a state.
    std::vector<char>& getFxpProgram(std::vector<char>& out) override;

    // Puts one entry into the editor ring, asking the host to flush while the ring is
    // full. Only the main thread may produce into the single-producer ring: from any
    // other thread the entry is refused with a log line.
    bool pushParamChange(const RingEntry& entry);

    bool isConnected() const { return connected; }
    // Whether the editor still reads back its own value of the parameter.
    bool hasPendingValue(std::int32_t position);

private:
    void requestFlush();

    AM_CLAP_Plugin& plugin;
    std::mutex pendingLock;
    std::unordered_map<std::uint32_t, RingEntry> pendingChanges;
    std::unordered_map<std::uint32_t, RingEntry> pendingGestureEnds;
    // Guarded by pendingLock.
    std::unordered_map<std::uint32_t, float> engineValueAtChange;
    std::unordered_map<std::uint32_t, float> pendingEditorValue;
    bool connected = false;
    std::int32_t lastHovered = -1;
    std::thread::id editorThread;
    // The engine's values as the editor last showed them, by internal id (NaN: not read yet).
    std::vector<float> shownValues;
};
