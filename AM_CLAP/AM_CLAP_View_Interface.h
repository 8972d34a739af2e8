#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_View/AM_View_Interface.h"

// The CLAP plug-in's editor interface. Editor changes go through the engine's editor door
// (AM_EditorDoor): the value into the engine at once, the message on to the audio thread,
// which tells the host at the top of its next block; each post asks the host to flush, so a
// host that is not processing carries it over too. The door's rule decides what the editor
// reads back (its own value while the change is on its way or under a gesture), and each
// editor tick the controls follow what the engine changed itself.
//
// Main (editor) thread, except fetchParameterValue, which any thread may call.
class AM_CLAP_View_Interface final : public AM_View_Interface
{
public:
    // Flags of a parameter's modulation flag word that change how its edits travel.
    static constexpr std::uint32_t kApplyAtOnce = 0x2000;    // changes others with it: all are read again
    static constexpr std::uint32_t kUntrackedValue = 0x8000; // no read-back of the pending value
    // Requests for a flush a full door waits for before the change's notice is dropped.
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
    // Each editor tick: the values the engine changed itself (the host's automation, a
    // learned controller, a link, a page switch) come in.
    void onEditorTick() override { followEngineValues(); }
    // The editor's controls take every value the engine changed since the last tick, except
    // those the editor itself still has in flight.
    void followEngineValues();
    void getProcessDescription(AM_ProcessDescription& out) override;
    void getPluginInfo(AM_ParaManPluginInfo& out) override;
    // The engine's state in a program chunk named for the "Presets" list's preset; empty
    // without a state.
    std::vector<char>& getFxpProgram(std::vector<char>& out) override;

    // Posts through the door (`post` answers whether the door took it), asking the host to
    // flush while the door is full; false when the host never made room (the engine has the
    // change, the host is not told). Only the main thread may produce into the door: from any
    // other thread the change is refused with a log line.
    template <class Post>
    bool throughDoor(std::int32_t id, Post&& post);

    bool isConnected() const { return connected; }
    // As the editor closes: the gestures it left open end for the host, at the next flush or
    // block, and the engine's values are the ones shown from here.
    void closeEditor();
    // Whether the editor still reads back its own value of the parameter.
    bool hasPendingValue(std::int32_t position);

private:
    void requestFlush();
    // A second producer would break the door's ordering for both: true, logged, off the
    // main thread.
    bool refusedOffMainThread(std::int32_t id);
    bool hasDoorRoom();

    AM_CLAP_Plugin& plugin;
    bool connected = false;
    std::int32_t lastHovered = -1;
};

template <class Post>
bool AM_CLAP_View_Interface::throughDoor(std::int32_t id, Post&& post)
{
    if (refusedOffMainThread(id)) return false;
    // Room first: a post puts its change into the engine, which must happen once.
    for (int requests = 0; !hasDoorRoom(); ++requests)
    {
        if (requests == kFlushAttempts)
        {
            plugin.report(
                "Host didn't react to our request to flush the parameters. Parameter changes via GUI "
                "will be dropped.");
            // The engine still takes the change; only the host's notice of it is lost.
            post();
            return false;
        }
        requestFlush();
    }
    const bool posted = post();
    // The host may not be processing: the flush carries the message to the audio side anyway.
    requestFlush();
    return posted;
}
