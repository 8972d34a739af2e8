#pragma once

// AM_CLAP_Plugin: one CLAP plug-in instance around one product engine.
//
// Threads and data flow
// ---------------------
//   main thread   create, init, activate/deactivate, state, parameter queries, timer,
//                 destroy. Editor parameter changes enter the engine's editor door here.
//   audio thread  process (and reset, start/stop processing). At the start of each
//                 block it drains the editor door (the editor's gestures and values out
//                 to the host) and the audio-thread host-message ring, then
//                 lets the engine pull the block's host events through the event queue,
//                 renders, and reports engine-side parameter changes and ended voices.
//                 While a state or preset load on the main thread holds the engine
//                 (AM_AudioMan::RenderHold), a block touches nothing of it: it outputs
//                 silence and hands its events to the intake, which keeps them for the
//                 next block; the rings wait. state.load and preset-load return once the
//                 load is in, having waited at most for the block inside to end.
//   any thread    the engine's host callback: each message runs at once when the caller
//                 is already on the thread that may handle it, otherwise it goes through
//                 the ring of that thread. The audio thread is the thread that runs
//                 process, the main thread the one that ran init, so a message is never
//                 handled on the wrong thread even when the host cannot tell threads
//                 apart. Every ring has exactly one producer and one consumer.
//
// Nothing on the audio path allocates: the output lists keep the room reserved at
// construction and the rings are fixed arrays inside this object.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/iAM_ExternalEventQueue.h"
#include "ObjectLibrary/AM_SpscRing.h"
#include "sdk/clap/clap.h"

class SarvoPro_AudioMan;
struct AM_CLAP_Product;
struct AM_ParamInfo;

// The editor's plug-in interface reaches the plug-in through this; it exists once the
// editor does. Until then every "when a view interface exists" step is skipped.
class AM_CLAP_View_Interface;
class AM_CLAP_Plugin;
class AM_HostedEditor;

namespace CLAP
{
// Reads a state stream ("#pgm=" header and engine text) into the plug-in's engine.
bool parseProgramNameHeader(AM_CLAP_Plugin& plugin, const clap_istream_t* stream);
} // namespace CLAP

class AM_CLAP_Plugin : public AM_ParameterChangeListener, private AM_HostReportSink
{
public:
    static constexpr std::uint32_t kRingSize = 4096;
    static constexpr std::uint32_t kTimerPeriodMs = 33;

    AM_CLAP_Plugin(std::uint32_t productIndex, const clap_host_t* host);
    ~AM_CLAP_Plugin() override;

    const clap_plugin_t* clapPlugin() const { return &plugin; }
    static AM_CLAP_Plugin* from(const clap_plugin_t* p)
    {
        return static_cast<AM_CLAP_Plugin*>(p->plugin_data);
    }
    SarvoPro_AudioMan* getEngine() const { return engine.get(); }
    // The audio-thread door into the engine (tests observe what passes it).
    AM_HostIntake& hostIntake() { return intake(); }

    // --- lifecycle (main thread) --------------------------------------------------------
    bool init();
    bool setSampleRate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    void reset();
    bool renderSetMode(std::int32_t mode);
    std::uint32_t latencyGet();
    void threadPoolExec(std::uint32_t taskIndex);
    bool requestThreadPoolExec(std::uint32_t taskCount);
    void onTimer(clap_id timerId);
    // The host's main-thread callback. Without the host's timer it also runs the periodic
    // work the timer would (the engine's timers), asked for from process().
    void onMainThreadCallback();

    // --- state ---------------------------------------------------------------------------
    bool stateSave(const clap_ostream_t* stream);
    bool presetLoadFromLocation(std::uint32_t locationKind, const char* location, const char* loadKey);

    // --- audio and note ports --------------------------------------------------------------
    std::uint32_t audioPortsCount(bool isInput);
    bool audioPortsInfo(std::uint32_t index, bool isInput, clap_audio_port_info_t* info);
    std::uint32_t audioPortsConfigCount();
    bool audioPortsGetConfig(std::uint32_t index, clap_audio_ports_config_t* config);
    bool audioPortsSetConfig(clap_id id);
    bool configurableAudioPortsCanApplyConfiguration(const clap_audio_port_configuration_request_t* requests,
                                                     std::uint32_t count);
    bool configurableAudioPortsApplyConfiguration(const clap_audio_port_configuration_request_t* requests,
                                                  std::uint32_t count);
    bool isChannelMaskSupported(std::uint64_t mask);
    std::uint32_t getChannelMap(bool isInput, std::uint32_t portIndex, std::uint8_t* map,
                                std::uint32_t capacity);
    std::uint32_t notePortsCount(bool isInput);
    bool notePortsInfo(std::uint32_t index, bool isInput, clap_note_port_info_t* info);
    const clap_audio_ports_config_t& currentConfiguration() const { return currentConfig; }

    // --- processing (audio thread) -------------------------------------------------------
    clap_process_status process(const clap_process_t* process);
    // A block while a load holds the engine: silence, the events kept for the next block.
    clap_process_status processHeld(const clap_process_t* process);
    void handleClapTimingEvent(const clap_event_transport_t& transport);
    static AM_HostTransport translateTransport(const clap_event_transport_t& transport);
    void handleInputEvent(const clap_event_header_t* event, const clap_output_events_t* out,
                          std::int32_t offset);
    // `outsideBlock`: a flush with no audio, whose values take effect without a glide.
    void applyHostParameterValue(const clap_event_param_value_t& event, bool outsideBlock = false);

    // --- parameters ------------------------------------------------------------------------
    std::uint32_t paramsCount();
    bool paramsInfo(std::uint32_t index, clap_param_info_t* info);
    bool paramsValue(clap_id id, double* value);
    bool paramsValueToText(clap_id id, double value, char* buffer, std::uint32_t size);
    bool paramsTextToValue(clap_id id, const char* text, double* value);
    void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out);
    std::uint32_t remoteControlsCount();
    bool remoteControlsGet(std::uint32_t index, clap_remote_controls_page_t* page);
    void processOutputQueue(const clap_output_events_t* out);
    void parameterChanged(std::int32_t id, float value) override;

    // The editor door (AM_EditorDoor): what the editor changed since the last block, told to the host as
    // output events (audio thread, at the top of each block and in a flush).
    AM_EditorDoor& editorDoor();

    // --- editor (AM_CLAP_PluginGui.cpp, main thread) ----------------------------------------
    bool guiIsApiSupported(const char* api, bool floating) const;
    bool guiCreate(const char* api, bool floating);
    void guiDestroy();
    bool guiSetScale(double scale);
    bool guiGetSize(std::uint32_t* width, std::uint32_t* height);
    bool guiSetSize(std::uint32_t width, std::uint32_t height);
    bool guiSetParent(const clap_window_t* window);
    // The editor's X connection became readable (the host watches it for us).
    void onFd(int fd, clap_posix_fd_flags_t flags);
    AM_CLAP_View_Interface* getViewInterface() { return view.get(); }
    AM_HostedEditor* getHostedEditor() { return hostedEditor.get(); }
    const clap_host_t* hostHandle() const { return host; }
    bool isMainThread() const { return onMainThread(); }
    const std::vector<clap_id>& gestures() const { return gestureList; }

    // --- host messages -----------------------------------------------------------------------
    static std::intptr_t audioManHostCallback(std::int32_t code, std::intptr_t value, void* self,
                                              std::intptr_t);
    static void pumpMainThread(void* self);
    void runMainThreadHostMessage(std::int32_t code);
    void runAudioThreadHostMessage(std::int32_t code, std::int32_t value, std::int32_t extra);
    // The host's params rescan, when its extension is whole (reported when it is not).
    void rescanHostParameters(std::uint32_t flags);
    bool voiceInfoGet(clap_voice_info_t* info);
    bool latencyRestartPending() const { return latencyRestart; }

    // --- reports ---------------------------------------------------------------------------
    // Debug log with the "[CLAP] " prefix and the host's log as host misbehaviour (standard
    // error without a host log). Takes a finished text so the audio thread can report
    // without building one.
    void report(const char* message);
    // The host's log alone (the "is partially implemented" notices).
    void reportToHost(const char* message);
    void logHook(const char* message);

    // Used by the extension table: what the host may ask for.
    const void* getExtension(const char* id);
    bool offersRemoteControls() const { return remotePagesOffered; }
    bool offersVoiceInfo() const;

    // Checks of the host's call order, reported through the log hook.
    enum class Stage
    {
        Created,
        Initialised,
        Active,
        Processing
    };
    Stage stage = Stage::Created;

    struct HostExtensions
    {
        const clap_host_log_t* log = nullptr;
        const clap_host_thread_check_t* threadCheck = nullptr;
        const clap_host_thread_pool_t* threadPool = nullptr;
        const clap_host_timer_support_t* timerSupport = nullptr;
        const clap_host_params_t* params = nullptr;
        const clap_host_state_t* state = nullptr;
        const clap_host_latency_t* latency = nullptr;
        const clap_host_voice_info_t* voiceInfo = nullptr;
        const clap_host_preset_load_t* presetLoad = nullptr;
        const clap_host_gui_t* gui = nullptr;
        const clap_host_posix_fd_support_t* posixFd = nullptr;
        const clap_host_param_hovered_t* paramHovered = nullptr;
    };
    const HostExtensions& hostExtensions() const { return hostExt; }

private:
    friend struct AM_CLAP_PluginGlue;
    friend bool CLAP::parseProgramNameHeader(AM_CLAP_Plugin& plugin, const clap_istream_t* stream);

    struct HostMessage
    {
        std::int32_t code = 0;
        std::int32_t value = 0;
        AM_CLAP_Plugin* plugin = nullptr;
        std::int32_t extra = 0; // the callback's last argument: an ended note's id + 1 (code 9)
    };

    // The engine pulls the block's host events through this, once per slice and once
    // after the block (end 0) for what is left.
    class AM_CLAP_EventQueue : public iAM_ExternalEventQueue
    {
    public:
        virtual void deliverEvents(std::int32_t start, std::int32_t end);
        void pull(std::uint32_t start, std::uint32_t end) override
        {
            deliverEvents(static_cast<std::int32_t>(start), static_cast<std::int32_t>(end));
        }

        const clap_input_events_t* inputEvents = nullptr;
        const clap_output_events_t* outputEvents = nullptr;
        std::uint32_t nextIndex = 0;
        AM_CLAP_Plugin* owner = nullptr;
        SarvoPro_AudioMan* engine = nullptr;
        std::int32_t eventDelay = 0;
        std::int32_t blockLength = 0;
    };

    bool getConfiguration(std::uint32_t index, clap_audio_ports_config_t& config);
    void fillParamInfo(const AM_ParamInfo& record, clap_param_info_t& info);
    const AM_ParamInfo* byHost(clap_id id);
    const AM_ParamInfo* byInternal(std::int32_t id);
    void pushParamValue(const clap_output_events_t* out, clap_id hostId, double value, std::uint32_t flags);
    void pushOut(const clap_output_events_t* out, const clap_event_header_t* event);
    // One message of the editor door as the host's output event.
    void tellHost(const clap_output_events_t* out, const AM_EditorMessage& message) noexcept;
    bool onAudioThread() const;
    bool onMainThread() const;
    bool hostSaysAudioThread(bool& known) const;
    bool hostSaysMainThread(bool& known) const;
    AM_HostIntake& intake();
    // Reports of the finished block into the host's output queue.
    void parameterChanged(const AM_ParamInfo& info, float value) noexcept override;
    void voiceEnded(const AM_EndedVoice& voice) noexcept override;

    clap_plugin_t plugin{};
    const clap_host_t* host = nullptr;
    HostExtensions hostExt;
    const AM_CLAP_Product* product = nullptr;
    std::uint32_t productIndex = 0;

    std::unique_ptr<SarvoPro_AudioMan> engine;
    // The editor: the interface from create on, the window from set parent on.
    std::unique_ptr<AM_CLAP_View_Interface> view;
    std::unique_ptr<AM_HostedEditor> hostedEditor;
    bool editorTimerRegistered = false;
    clap_id editorTimerId = CLAP_INVALID_ID;
    int watchedFd = -1;
    void stopEditorTimerAndFd();

    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
    bool timerPartialReported = false;
    // Without the host's timer (the extension is optional): the frames between two
    // main-thread callbacks that process() asks for, 0 while the host's timer runs. Set on
    // activation, read by the audio thread.
    std::atomic<std::uint32_t> callbackPeriodFrames{0};
    std::uint32_t framesSinceCallback = 0; // audio thread
    clap_audio_ports_config_t currentConfig{};
    clap_audio_ports_config_t auxiliaryConfig{};
    std::map<std::string, std::string> wrapperNames;
    std::uint32_t initTick = 0;
    bool prefixWithModule = false;
    bool shortModuleNames = false;
    bool remotePagesOffered = true;
    bool latencyRestart = false;
    std::int32_t lastReportedVoiceCount = -1;
    // The voice circuit's last report (capacity × 65536 + count), written by the audio
    // thread's host message and read on the main thread: one word, so the two never part.
    std::atomic<std::int32_t> voiceReport{16 * 65536 + 16};
    std::int32_t voiceCount() const { return voiceReport.load(std::memory_order_relaxed) % 128; }
    std::int32_t voiceCapacity() const { return voiceReport.load(std::memory_order_relaxed) / 65536; }
    bool threadPoolInUse = false;
    // Set while a state or preset load the host asked for runs: the host knows the values
    // change and reads them itself, so the engine's own change notices of that load are
    // not passed on (a project must not turn modified as it opens).
    bool hostStartedLoad = false;

    // Processing state.
    std::uint32_t outputEventTime = 0;
    // The latest time an input event may carry in the current pull (the block's last
    // sample in the pull after the block).
    std::uint32_t lastEventTime = UINT32_MAX;
    const clap_output_events_t* currentOutput = nullptr;
    bool engineMissingReported = false;
    bool recordMissingReported = false;
    std::uint32_t reportTime = 0;
    AM_CLAP_EventQueue eventQueue;

    std::vector<clap_id> gestureList;
    AM_SpscRing<HostMessage, kRingSize> mainRing;
    AM_SpscRing<HostMessage, kRingSize> audioRing;

    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread{};
};

namespace CLAP
{
// Reads a state stream into the plug-in (see AM_CLAP_PluginState.cpp).
bool parseProgramNameHeader(AM_CLAP_Plugin& plugin, const clap_istream_t* stream);
} // namespace CLAP
