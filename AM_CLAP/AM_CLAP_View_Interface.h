#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_View/AM_View_Interface.h"

// The CLAP plug-in's editor interface. Editor changes go through the engine's editor door
// by the base's road (AM_View_Interface); this interface tells the base that the host
// drains the door: the audio thread tells the host at the top of its next block
// (AM_CLAP_Plugin::processOutputQueue), and each post asks the host to flush, so a host that
// is not processing carries it over too. The main thread is the door's producer.
//
// Main (editor) thread, except fetchParameterValue, which any thread may call.
class AM_CLAP_View_Interface final : public AM_View_Interface
{
public:
    // Requests for a flush a full door waits for before the change's notice is dropped.
    static constexpr int kFlushAttempts = kDrainRequests;

    explicit AM_CLAP_View_Interface(AM_CLAP_Plugin& plugin);
    ~AM_CLAP_View_Interface() override;

    AM_AudioMan* getAudioMan() override;
    // A state the editor loads (a preset from the browser, an undo step) goes to the
    // engine, which holds the audio thread while it reads it; the host then learns the new
    // values. Editor thread.
    void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t flags) override;
    void attachViewMan(AM_ViewMan* viewMan) override;
    std::int32_t view_setParameter(std::int32_t position, const void* value) override;
    // Only with the host's parameter extension whole.
    void parameterEditGesture(std::int32_t position, bool begin) override;
    // Tells the host which of its parameters the pointer is over (-1: none), once per change.
    void setHoveredParameter(std::int32_t hostId) override;
    void requestResize(float width, float height) override;
    // The "Presets" list takes over the program name the engine holds (a state the host
    // restored names it), from the list's next tick on.
    void presentPresetChanged() override { reportProgramName(kFileExtensionOnly); }
    // Every control and the preset name are shown anew on the next tick.
    void nativePresetChanged() override;
    void* getParentWindow() override;
    void getProcessDescription(AM_ProcessDescription& out) override;
    void getPluginInfo(AM_ParaManPluginInfo& out) override;
    // The engine's state in a program chunk named for the "Presets" list's preset; empty
    // without a state.
    std::vector<char>& getFxpProgram(std::vector<char>& out) override;

    bool isConnected() const { return connected; }
    // As the editor closes: the gestures it left open end for the host, at the next flush or
    // block, and the engine's values are the ones shown from here.
    void closeEditor() { closeEditorDoor(); }
    // Whether the editor still reads back its own value of the parameter.
    bool hasPendingValue(std::int32_t position);

protected:
    // The door's road for CLAP: the host drains it (a flush or a block); only the main
    // thread may produce into it.
    AM_EditorDoor* editorDoor() override;
    void askToDrain() override { requestFlush(); }
    void drainRefused() override;
    bool onEditorThread() const override { return plugin.isMainThread(); }
    bool followsEngine() override { return connected; }

private:
    void requestFlush();

    AM_CLAP_Plugin& plugin;
    bool connected = false;
    std::int32_t lastHovered = -1;
};
