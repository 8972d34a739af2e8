#pragma once

// AM_AudioMan: the sound engine of one plug-in instance.
//
// Who owns what
// -------------
//   wrapper (CLAP / VST3 / AAX)
//     owns  AM_AudioMan (created as the product engine, deleted on terminate/destroy)
//             owns  AM_ObjectHost "AudioHost"   registry and message bus of the instance
//             owns  AM_MainLoopCircuit "main: Main Output"   (tree root; deleting it
//                     deletes every module, the parameter manager and its children)
//                       AM_ParaMan "PCore"            first child: every parameter
//                         AM_InterComObject "iCom"    engine <-> editor text messages
//                         CPU reporter, stand-alone parameters
//                       product modules, voice circuit, effects ...
//             owns  the process record block (header, buffer areas, all module memory)
//             owns  the module table, the module-table entries, the stop-watch
//             owns  the preset adapters, the two event pools
//   process-wide (main thread only, unlocked)
//     AM_InstanceRecs         per product: live engines, shared preferences, banks
//     preferences registry    at most 32 AM_PreferencesAudio, until the process ends
//     timer map               timer id -> engine, read by the timer procedure
//     watchdog switch         the "render longer than 2 sec" alert fires once a process
//
// Life cycle (main thread)
// ------------------------
//   construct  -> setPluginId (counts the instance, copies the bus layout)
//              -> setHostName / setPluginAPI / setStandAloneHost / setParaManOptions
//   engage     -> PCore (which creates "main"), iCom, CPU reporter, createModules,
//                 counting broadcasts (12, 11, 26), the process record, module memory,
//                 module table (14, 15), event chains, module-table entries (34/25, 10),
//                 circuit table (27), shared preferences, parameter set-up, updateAll /
//                 resetAll, stop-watch, the 50 ms timer
//   timer tick -> idle by policy, render watchdog, latency report, idle and host
//                 callbacks, CPU report
//   shutdown   -> a waiting MIDI-settings save written, timer off, host callback detached;
//                 destructor deletes in reverse
//
// Threads
// -------
// Everything above runs on the host's main thread. `render` runs on the host's audio
// thread: it reads the process record and the module tree that engage laid out and
// allocates nothing, takes no lock and logs only through the lock-free debug log. Host
// automation reaches setParameterValue on the audio thread too; that path only reads the
// parameter records and hands the value to the parameter manager, whose own hand-over
// keeps the two threads apart. The attribute operations and lookups are main-thread
// operations used while the product configures its modules.
//
// Data flow of a parameter change
// -------------------------------
//   host / editor --index--> setParameterValue --quantize--> AM_ParaMan::setParam
//       --> storage cell of the owning module (smoothed over 50 slices when flagged)
// Indices are internal (position in PCore's table) or published (the host's list);
// every operation with a `published` flag converts first.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"
#include "DovuvUzuzuzuFrame/AM_EventPool.h"
#include "DovuvUzuzuzuFrame/AM_FFT.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_IORouting.h"
#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_IParameterProvider.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_Object.h"
#include "DovuvUzuzuzuFrame/AM_PresetAdapter.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "DovuvUzuzuzuFrame/iAM_ExternalEventQueue.h"

class AM_ObjectHost;
class AM_ParaMan;
class AM_MainLoopCircuit;
class AM_StopWatch;
class AM_InterComObject;
class AM_PreferencesAudio;
class AM_SampleDelay;
struct CircuitModule;
class AudioPrefEnum;
struct AM_InstanceRec;
struct AM_MidiProgram;
class AM_MultiChannelMIDI_NoteCount;

// A preset adapter translates presets of another product; the engine owns registered ones.

// A source of values the engine can be asked about (count, presence, value).
class AM_IValueSource
{
public:
    virtual ~AM_IValueSource() = default;
    virtual std::int32_t getCount() = 0;
    virtual bool hasValue(std::int32_t a, std::int32_t b, std::int32_t c) = 0;
    virtual float getValue(std::int32_t i, std::int32_t a) = 0;
};

class AM_AudioMan : public AM_Object,
                    public AM_MidiEventChain,
                    public AM_GateEventChain,
                    public AM_IParameterProvider,
                    public AM_FFT_T<0>,
                    public AM_IParaManEngine,
                    public AM_IModMatrixBakeHost
{
public:
    using HostCallback = std::intptr_t (*)(std::int32_t opcode, std::intptr_t value, void* context,
                                           std::intptr_t value2);
    using IdleCallback = void (*)(void* argument);

    static constexpr std::int32_t kEventPoolSize = 3072;
    static constexpr std::int32_t kNumOverrides = 19;
    static constexpr std::int32_t kNumPresetAdapters = 16;
    static constexpr std::int32_t kTimerIntervalMs = 50;
    static constexpr std::int64_t kWatchdogLimitNs = 2000000000;
    static constexpr std::int32_t kInterComMessages = 64;
    static constexpr std::int32_t kInterComMessageSize = 512;
    // Type bit of the engine in the message queue's addressee masks ("AudioMan").
    static constexpr std::uint32_t kAddresseeAudioMan = 0x1;
    static constexpr std::int32_t kBaseLatency = 16;

    // Override numbers with an immediate effect.
    enum Override : std::int32_t
    {
        kOverride_BaseLatency = 1,
        kOverride_PrintParameters = 2,
        kOverride_SmoothingMode = 4,
        kOverride_VectorExtension = 9,
    };

    // Host callback opcodes the engine sends.
    enum HostOpcode : std::int32_t
    {
        kHost_PageChanged = 0,
        kHost_ParameterChanged = 1,
        kHost_AllParametersChanged = 2,
        kHost_LatencyChanged = 3,
        kHost_KeyColoursChanged = 4, // value: the keys' brightness in percent
        kHost_BrowserHostCheck = 5,  // the adapter asks its host for the browser extension
        kHost_Unused7 = 7,           // sent, but no adapter acts on it
        kHost_MidiAssignmentsChanged = 8,
        kHost_NoteEnded = 9,      // value: channel x 65536 + key; extra: the note id + 1, 0 for none
        kHost_VoicesChanged = 10, // value: capacity x 65536 + count
        kHost_TimerTick = 11,
        kHost_ParameterTitlesChanged = 12,
        // From the audio thread: the engine wants its tick run on the main thread soon
        // (takeMainThreadTickRequest, then timerTick(true)); an adapter whose host calls it
        // back on the main thread on request asks for that call.
        kHost_MainThreadTickWanted = 13,
    };

    // Idle policy bits: when the timer tick runs idle().
    enum IdlePolicy : std::uint32_t
    {
        kIdle_EveryTick = 0x1,
        kIdle_EverySecond = 0x2,
        kIdle_ProcessingStarted = 0x8,
        kIdle_TransportChanged = 0x10,
    };

    AM_AudioMan(AM_ObjectHost* objectHost, std::int32_t numScratchChannels, std::int32_t ignored);
    ~AM_AudioMan() override;

    // --- object protocol ------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    const char* getName() const override { return "AudioMan"; }
    virtual const char* getTypeName() const { return "AudioMan"; }

    // --- identity and host set-up (main thread, before engage) ------------------------
    virtual void shutdown();
    virtual void setHostCallback(HostCallback callback, void* context);
    // Parallel work through the host's thread pool. A wrapper whose host has one installs
    // threadPoolRequest before engage; the engine calls it on the audio thread with a task
    // count, and the host's workers then call threadPoolTask with each index before the
    // request returns. Both stay empty while the engine renders all voices itself, and an
    // empty task function makes a worker's call do nothing.
    std::function<bool(std::uint32_t taskCount)> threadPoolRequest;
    std::function<void(std::uint32_t taskIndex)> threadPoolTask;
    virtual void setIdleCallback(IdleCallback callback, void* argument);
    virtual std::intptr_t callHost(std::int32_t opcode, std::intptr_t value);
    // With the callback's last argument (kHost_NoteEnded: the ended note's id + 1, 0 for none).
    std::intptr_t callHost(std::int32_t opcode, std::intptr_t value, std::intptr_t extra);
    virtual void setInitState(const char* authorText);
    virtual void createModules();
    virtual void afterModulesConnected();
    virtual AM_InstanceRec* getInstanceRecord();
    virtual void addModule(AM_AudioObject* module);
    virtual bool usesSixControllers();
    virtual void engage();
    virtual void detectVectorExtension();
    AM_ProcessRecord* getProcessRecord() override { return processRecord; }
    // The speaker kinds of a host bus's channels (bus type 0 main input, 1 side chain, 2
    // output): a row of 16 kinds 0..8 (8: no kind) that stays the wrapper's, or null for the
    // default order. Set before each block on the audio thread; false for another bus type,
    // which the engine has no row for.
    bool addPluginInterfaceChannelMap(std::int32_t busType, const std::uint8_t* row);
    const std::uint8_t* getPluginInterfaceChannelMap(std::int32_t busType) const;
    virtual AM_ProcessDescription* getProcessDescription() { return &processDescription; }
    // The sub-name of the plug-in name record (getPluginInfo): the name the product's preset
    // texts carry after "#AM=" and its preset folders are named after. The instance
    // description's plug-in name keeps keying the preferences and MIDI files, so a product
    // whose sub-name is spelt differently sets it here; empty means that plug-in name.
    void setSubName(std::string_view name) { subName.assign(name); }
    // The plug-in name record: the instance description's names with the sub-name above.
    AM_PluginNames pluginNames() const;
    virtual void setLatency(std::int32_t samples);
    virtual std::int32_t getCircuitLatency();
    virtual std::int32_t getInstanceCount();
    virtual void setPluginId(std::uint32_t id);
    virtual std::uint32_t getPluginId() { return pluginId; }
    virtual void setHostName(const char* text);
    const char* getHostName() override { return hostName; }
    virtual void setPluginAPI(const char* text);
    virtual const char* getPluginAPI() { return pluginApi; }
    virtual void setStandAloneHost(void* host) { standAloneHost = host; }
    virtual void setParaManOptions(std::int32_t a, std::int32_t b);
    virtual void enableHostModulation(bool perVoice);
    virtual void requestReset() { resetRequested.store(true, std::memory_order_release); }
    // The next render ends every voice at once, tells the host each of their notes ended,
    // and starts every module anew (delay lines and reverbs empty): a host's reset, or an
    // activation, after which nothing from before may sound on. Any thread.
    void requestSilentStart() noexcept { silentStartRequested.store(true, std::memory_order_release); }
    virtual void setRenderOption(std::int32_t option) { renderOption = option; }
    virtual std::int32_t getNumSamplesInNextRenderBlock();
    virtual void setRenderMode(std::int32_t mode);
    virtual std::int32_t getRenderMode() { return renderMode; }
    virtual bool isInPresetMorph() { return inPresetMorph; }
    virtual void requestLaneRebuild() { routesDirty = 1; }
    virtual void setParameterInterface(AM_ParaMan* object) { parameterInterface = object; }
    virtual AM_ParaMan* getParaMan() { return paraMan; }
    std::int32_t getNumModSources() override { return modSourceCount; }
    virtual void reportTickInterval(float milliseconds);
    // The knob pages the engine lays its parameters out on for hardware controllers: per page
    // the parameter ids of its slots, -1 for a free slot. This engine has no such layout.
    virtual void getControllerLayoutPages(std::int32_t layoutKind, std::int32_t parametersPerPage,
                                          std::vector<std::vector<std::int32_t>>& pages)
    {
        (void)layoutKind;
        (void)parametersPerPage;
        (void)pages;
    }
    virtual void idle();
    // Reads the preferences file and the MIDI set-up into the instance (MIDI-learn stage).
    virtual void loadPreferences();
    // The periodic work (main thread). `active` false is the passive tick of an offline host's
    // first block, on the audio thread: everything a tick does is the main thread's (the
    // idle's latency report, the watchdog's log line, the tick's counters), so it only asks
    // for a tick there (kHost_MainThreadTickWanted).
    void timerTick(bool active);
    // True once after the audio thread asked for a main-thread tick that no tick has run
    // since (main thread; the adapter then runs timerTick(true)).
    bool takeMainThreadTickRequest()
    {
        return mainThreadTickWanted.load(std::memory_order_relaxed) &&
               mainThreadTickWanted.exchange(false, std::memory_order_acq_rel);
    }

    // --- MIDI controllers, learn, pages, programs and preset files ---------------------
    // (AM_AudioManMidi.cpp, AM_AudioManPrograms.cpp)
    static constexpr std::int32_t kMaxLearnTargets = 8;
    // One controller message: channel 0..15, controller and value 0..127, `time` the sample
    // offset in the block.
    virtual void midiController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                std::int32_t time);
    virtual std::int32_t getPage() { return currentPage; }
    virtual void setPage(std::int32_t page);
    virtual const AM_MIDIAssign::Page* findPage(std::int32_t page);
    // The learn list becomes that one parameter (empty for a negative one); 1 when set.
    virtual std::int32_t setLearnTarget(std::int32_t parameter);
    virtual void clearLearnTargets() { setLearnTarget(-1); }
    virtual void addLearnTarget(std::int32_t parameter);
    virtual void unlearnParameter(std::int32_t parameter);
    virtual void saveMidiSettings();
    // Copies the product's assignment map into the table the controller handling reads
    // (main thread; the engine's timer does it every tick).
    void refreshMidiAssignments();
    // Program change in the current bank; the program's name into outText (64 bytes) when
    // given. False when the product has no such program.
    virtual bool setMidiProgram(std::int32_t program, char* outText);
    virtual void createMidiPrograms();
    virtual void createMidiBank(const std::vector<std::filesystem::path>& paths, std::int32_t bank,
                                std::vector<AM_MidiProgram>& entries);
    // Loads a ".kpz", ".fxp", ".nksf" or ".nksfx" file; false (logged) when it could not be
    // read, when the state inside an ".fxp" or NKS file does not read whole (nothing is
    // changed then), and for any other extension.
    virtual bool loadPreset(const std::wstring& path);

    // Reads the plug-in state out of an NKS file image; installed by the plug-in library,
    // which links the NKS code. Nothing is thrown across it.
    using NksStateReader = bool (*)(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId,
                                    std::string& pluginState, std::string& error);
    static NksStateReader nksStateReader;

    // --- rendering (audio thread; AM_AudioManRender.cpp) ------------------------------
    // One host block of processRecord->numSamples samples. See the render file's head.
    virtual void render();
    virtual void renderChunked(bool direct);
    virtual void resetRenderBuffers();
    // What requestSilentStart asks for, at the top of a render (audio thread).
    void startSilent();
    // Where the block's output level starts towards `target`: where the last block left
    // it, or at the target after a value set outside blocks.
    float outputGainStart(float target) noexcept;
    virtual void rebuildParameterRoutes();
    virtual void meterLevels(std::int32_t which, std::int32_t channels, std::int32_t numSamples);
    // IO routing of the block (more than two outputs, or direct rendering).
    virtual void routeChannels();
    virtual void collectStereoChannelParams();
    // The AAX wrapper's bypass: the inputs reach the outputs through the sample delays.
    virtual void delayInputsToOutputs();
    virtual void feedInputDelays();
    // Main thread: work the render handed over (its diagnostics, the base-latency switch).
    void serviceRenderRequests();

    // The format adapters' one audio-thread door into the engine; ready after engage.
    AM_HostIntake& getHostIntake() { return hostIntake; }
    // The editor door: the editors' one way into the engine, whatever the format; ready
    // after engage.
    AM_EditorDoor& getEditorDoor() { return editorDoor; }

    // --- loads beside a running audio thread --------------------------------------------
    // A host block enters the engine through the intake (AM_HostIntake::enterBlock), which
    // asks here. A thread that changes the module tree while blocks may run (a state or
    // preset load, a program change, the editor's complex value) takes a RenderHold first:
    // it closes the window, waits until the block inside (if any) has left, and owns the
    // engine until it ends. Blocks that find the window closed touch nothing of the engine:
    // the adapter outputs silence and the intake keeps their events for the next block. So
    // the audio thread never waits; the holding thread waits at most one block (bounded by
    // the render watchdog's limit, after which the hold fails and the load is refused). A
    // hold asked for on a real-time thread outside a block (a renderer that does not bracket
    // its blocks) only tries: it fails at once where another would wait.
    // With no block running the hold is taken at once, so loads apply at once as before.
    // audio thread:
    bool enterHostBlock() noexcept;
    void leaveHostBlock() noexcept;
    // The adapter's processing stopped (deactivate, stop processing): until the next block
    // enters, no hand-over waits for the audio thread.
    void hostBlocksStopped() noexcept { hostBlocksRunning.store(false, std::memory_order_release); }
    // True on a thread other than the audio thread while blocks run and it holds no
    // RenderHold: a change that would touch module state must go to the audio thread.
    bool mustHandToAudioThread() const noexcept override;
    // Whether this thread is the one that ran the latest host block (inside it or not).
    bool isHostBlockThread() const noexcept
    {
        return hostBlockThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    bool beginDirectSet() noexcept override;
    void endDirectSet() noexcept override;
    class RenderHold
    {
    public:
        explicit RenderHold(AM_AudioMan& engine);
        ~RenderHold();
        RenderHold(const RenderHold&) = delete;
        RenderHold& operator=(const RenderHold&) = delete;
        // False when the audio thread did not leave its block within the bound.
        bool held() const { return ok; }

    private:
        AM_AudioMan& engine;
        bool ok = false;
        bool locked = false; // took holdMutex (not on the block's own thread)
        bool outer = false;
    };

    // --- event intake (any thread appends; replay and scheduling on the audio thread) ---
    virtual void queueMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                                std::uint32_t timestamp);
    // A note-on or note-off that carries the host's note id (-1: none); a note-off with
    // the id of a sounding note releases that note whatever key or tuning it names.
    void queueNoteEvent(std::int32_t channel, float key, float velocity, std::uint32_t timestamp,
                        std::int32_t noteId);
    // A choke of one note (by id, or by key and channel) or of every key (-1) of a channel:
    // its voices stop at once with the fast fade. Channel -1 with an id: the id's channel.
    void queueNoteChoke(std::int32_t channel, float key, std::uint32_t timestamp, std::int32_t noteId);
    // The channel and key of the sounding note the host gave this id (audio thread).
    bool noteOfId(std::int32_t noteId, std::int32_t& channel, float& key) const;
    // The voice circuit's note-end report (the note's last voice has ended, audio thread):
    // a released note's id is free again; a held note keeps it.
    void forgetEndedNoteId(std::int32_t noteId);
    bool receiveEvent(AM_MidiEvent& event, std::uint32_t& time) override;
    void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override;
    // One MIDI message; answers the bytes consumed (3, 2, or 0 for what is not handled).
    virtual std::int32_t processMidiBytes(const std::uint8_t* bytes, std::int32_t timestamp);
    virtual void scheduleEvent(AM_MidiEvent& event, std::uint32_t time);
    virtual std::int32_t getMidiLatencyOffset();
    virtual bool appendPendingEvent(const AM_MidiEvent& event);
    virtual void replayPendingEvents(std::uint32_t sliceStart, std::uint32_t sliceEnd);
    virtual void carryPendingEvents(std::uint32_t renderedSamples);
    virtual void setExternalEventQueue(iAM_ExternalEventQueue* queue) { externalEventQueue = queue; }
    // The voice circuit's note counter, which scheduling feeds with every note event.
    virtual void setEventSink(AM_MultiChannelMIDI_NoteCount* sink) { eventSink = sink; }
    virtual AM_MultiChannelMIDI_NoteCount* getEventSink() { return eventSink; }

    // The lowest host rate the engine runs at. Measured with one note at full filter
    // envelope and resonance: below about 4.9 kHz the filters blow up (+60 dB and more from
    // the first block), and up to about 7.7 kHz the band-pass still peaks more than 6 dB
    // below its peak at 48 kHz; from 8 kHz, the lowest rate in common use, every mode
    // stays within 6 dB.
    static constexpr double kLowestSampleRate = 8000.0;
    // Whether the engine can run at this rate with blocks of up to `maxBlock` samples:
    // a rate below the lowest or not a finite number, or no room for a single sample, can
    // only end in silence or a blow-up, so the host's setup call answers failure.
    static bool canRender(double sampleRate, std::int64_t maxBlock);

    // --- state info (main thread; AM_AudioManState.cpp) --------------------------------
    // The modes of setStateInfo (the parameter manager's load modes). A sound (a preset, a
    // program, the initial state) keeps the instance's locks, locked values and instance
    // settings; a host's saved state restores them and obeys its "#lock=" lines.
    static constexpr std::int32_t kSoundStateMode = 0;
    static constexpr std::int32_t kHostStateMode = 1;
    virtual const char* getStateInfo(std::int32_t* lengthOut, std::int32_t flag, const char* option);
    virtual std::int32_t prepareStateInfo(const char* option);
    virtual const char* fetchStateInfo(std::int32_t* lengthOut);
    virtual void setStateInfo(const char* text, std::int32_t length, std::int32_t mode);
    // setStateInfo's work; false when the hold could not be taken (nothing was read).
    bool applyStateInfo(const char* text, std::int32_t length, std::int32_t mode);
    // A state a host hands over: read only when it reads whole, so a cut-off, damaged or
    // foreign state answers false (and a log line) and leaves the instance as it was. A
    // load that fails while reading puts the previous state back.
    virtual bool loadHostState(const char* text, std::int32_t length, std::int32_t mode);
    // The state text a host stores: every parameter it can see comes back from it.
    virtual const char* getHostStateInfo(std::int32_t* lengthOut, const char* option);
    virtual void reloadState();
    virtual std::int32_t getStateLoadMode() { return stateLoadMode; }
    virtual void importStateInfo();

    // --- messages and preferences ---------------------------------------------------
    virtual void setOverride(std::int32_t number, std::int32_t value) override;
    virtual std::int32_t getOverride(std::int32_t number) override;
    void setPreference(const char* name, const char* valueText) override;
    // The preference item of that name (its key, value label, number and override), or null.
    virtual const AudioPrefEnum* getPreference(const char* name);
    virtual void preferenceChanged(const AudioPrefEnum* item);
    void messageToInterCom(const char* addressee, const char* subject, const char* body) override;

    // --- parameter access -----------------------------------------------------------
    const AM_ParamInfo* getParamInfo(std::int32_t index, bool published) override;
    std::int32_t getNumParams(bool published) override;
    std::int32_t getNumInternalParams() override;
    std::int32_t getNumModuleInfos() override { return moduleEntryCount; }
    const AM_ModuleTableEntry* findModuleInfo(const char* name) override;
    const AM_ModuleTableEntry* getModuleInfo(std::int32_t index) override;
    bool hasOwnBypassParameter() override { return bypassParameter != nullptr; }
    float getParameterValue(std::int32_t index, bool published) override;
    void setParameterValue(std::int32_t index, float value, bool published) override;
    // The same for a record already in hand (the host intake's table): no index look-up.
    void applyParameterValue(const AM_ParamInfo& info, float value, bool immediate = false);
    // The host's per-note modulation of one parameter (audio thread); the product engine
    // answers it, the framework has no per-note receivers.
    virtual bool modulateParameterPerNote(std::int32_t index, float amount, std::int32_t unused,
                                          std::int16_t channel, std::int16_t key, std::int32_t sampleOffset,
                                          std::int32_t noteId);
    AM_ValueToString::ValueString getValueString(std::int32_t index, float value, bool published) override;
    AM_ValueToString::ValueString getCurrentValueString(std::int32_t index, bool published) override;
    AM_ValueToString::ValueString getValueStringVariant(std::int32_t index, float value, std::int32_t variant,
                                                        bool published) override;
    AM_ValueToString::ValueString getCurrentValueStringVariant(std::int32_t index, std::int32_t variant,
                                                               bool published) override;
    AM_ValueToString::ValueString getDisplayValueString(std::int32_t index, bool published);
    AM_ValueToString::ValueString getDisplayValueString(std::int32_t index, float value, bool published);
    // getDisplayValueString as a host shows it: where the module rounds for the editor,
    // with digits enough to set the value back from the text.
    AM_ValueToString::ValueString getHostDisplayValueString(std::int32_t index, float value, bool published);

    virtual void setParameterValueNormalized(std::int32_t index, float x, bool published);
    virtual std::string getValueName(std::int32_t index, bool published);
    void* getParameterValueComplex(std::int32_t index) override;
    virtual void setParameterValueComplex(std::int32_t index, const void* data, std::int32_t option);
    virtual std::int32_t getValueNames(std::int32_t index, const AM_Name32** out, bool published);
    virtual float getValueForValueString(std::int32_t index, const char* text, bool published);
    struct ParsedValue
    {
        double value = 0.0;
        bool valid = false;
    };
    // The text a host shows for a value (`shown`, of getValueString or, when `displayed`,
    // getDisplayValueString): where it holds no number (a morph's marker between two names)
    // and the continuous value lies between whole values, the value follows it ("Sin <
    // Tri 1.07"), as the text alone stands for a stretch too wide to set a value by; where
    // its number is rounded so coarsely that a value a four-hundredth of the range away
    // shows the same, the module's host text with more digits takes its place ("0.02344" for
    // "0.02"). parseValueText reads it back.
    std::string hostValueText(std::int32_t index, float value, bool published, std::string shown,
                              bool displayed = false);
    // Never throws: text that is no value gives an invalid result. `displayed`: the text
    // is of getDisplayValueString (the alternative kind the preference may select),
    // otherwise of getValueString.
    virtual ParsedValue parseValueText(std::int32_t index, const char* text, bool published, bool normalized,
                                       bool displayed = false);
    virtual std::int32_t getPresetFileName(char* buffer, std::int32_t size);
    virtual void setPresetFileName(const char* text);
    virtual std::int32_t getPresetFolder(char* buffer, std::int32_t size);
    virtual std::int32_t addPresetAdapter(AM_PresetAdapter* adapter);
    virtual AM_PresetAdapter* findPresetAdapter(const char* name);
    std::int32_t findParameterIndex(std::int32_t moduleIndex, std::int32_t localIndex) override;
    virtual const AM_ParamInfo* findParameterByName(const char* name);
    const AM_ParamInfo* findParameter(const char* moduleShortName, const char* parameterName) override;
    virtual const AM_ParamInfo* findParameter(std::int32_t moduleIndex, const char* parameterName);
    virtual std::int32_t getParameterId(const char* moduleShortName, const char* parameterName);
    virtual std::int32_t findModuleIndex(const char* moduleShortName);
    virtual std::map<std::string, std::vector<std::string>> getParameterNameLists();
    virtual std::vector<std::string> getParameterEntryList();
    virtual std::map<std::string, std::vector<std::string>> getModuleParameterNames();
    virtual std::string getParamStr8(const char* moduleLongName, const char* parameterName);
    virtual std::map<std::pair<std::string, std::string>, std::string> getParameterLabelMap();
    virtual std::map<std::string, std::vector<std::string>>&
    moveHashMap(std::map<std::string, std::vector<std::string>>& out,
                std::map<std::string, std::vector<std::string>>& in);
    virtual void attachValueSource(AM_IValueSource* source);

    // --- parameter attributes (while the product configures its modules) ------------
    virtual void makeParameterPresetOnly(const char* module, const char* parameter);
    virtual void hideParameter(const char* module, const char* parameter);
    virtual void hideParameterFromHostModulation(const char* module, const char* parameter);
    virtual void hideParameterFromMIDILearn(const char* module, const char* parameter);
    virtual void makeParameterInternal(const char* module, const char* parameter, bool keepMidiLearn);
    virtual void hideParameterOnly(const char* module, const char* parameter);
    virtual void makePCoreAutomatable(const char* module, const char* parameter, std::int32_t slot);
    virtual std::int32_t hideModule(const char* module);
    virtual void setParameterAutomationSlot(const char* module, const char* parameter, std::int32_t slot);
    virtual void setParameterShortname(const char* module, const char* parameter, const char* text);
    virtual void setParameterRange(const char* module, const char* parameter, float minValue, float maxValue);
    virtual void setParameterRange(const char* module, const char* parameter, float minValue, float maxValue,
                                   float defaultValue);
    virtual void makeAutomatable(const char* module, const char* parameter, std::int32_t slot);
    virtual void makeNotAutomatable(const char* module, const char* parameter);
    virtual void setDefaultModulation(const char* module, const char* parameter, const char* sourceName);
    virtual void increaseMaxValue(const char* module, const char* parameter, std::int32_t n);
    virtual void setParameterDefault(const char* module, const char* parameter, float value);
    virtual void setParameterDefault(AM_AudioObject* module, const char* parameter, float value);
    virtual void setParameterMaximum(const char* module, const char* parameter, float value);

    // --- engine queries ---------------------------------------------------------------
    virtual std::int32_t getParameterAuxIndex(std::int32_t index);
    virtual std::int32_t lookupParameterIndexTable(std::int32_t index);
    std::int32_t findModSourceIndex(const char* name) override;
    virtual const char* getModuleTypeName(std::int32_t moduleIndex);
    virtual AM_AudioObject* findModuleByName(const char* shortName);
    virtual AM_AudioObject* getModuleByIndex(std::int32_t moduleIndex);
    virtual double getLargestSourceValue(std::int32_t a);
    virtual double getSourceValue(std::int32_t a, std::int32_t b);
    virtual bool hasSourceValue(std::int32_t a, std::int32_t b, std::int32_t c);
    virtual bool isBypassParameterLow();

    // --- what the first modulation matrix's "BakeModulation" asks (AM_ModMatrixBake.cpp) ----
    std::int32_t getNumParameters() override { return getNumParams(false); }
    std::int32_t findMidiModuleParameter(const char* shortName) override;
    std::int32_t findModuleParameter(std::int32_t moduleIndex, const char* shortName) override;
    bool isControlBipolar(std::int32_t control) override;
    bool sendControlEvent(std::int32_t type) override;

    // --- module-engine services (AM_IAudioObjectEngine / AM_IParaManEngine) ------------
    float getSampleRate() override;
    void getModSourcesInUse(const AM_ProcessRecord* record, std::uint32_t words[2]) override;
    void reportParameterChange(std::int32_t index) override;
    std::int32_t* getRandomState() override { return randomState; }
    bool isLoadingState() override
    {
        return isSettingState != 0 || stateLoading.load(std::memory_order_relaxed);
    }
    AM_CoreProcessCells* getCoreProcessCells() override { return &coreProcessCells; }
    AM_CoreEngineCells* getCoreEngineCells() override { return &coreEngineCells; }
    const AM_ParaManPluginInfo& getPluginInfo() override;
    const char* getApiName() override { return pluginApi; }
    std::int32_t getNumModules() override;
    AM_AudioObject* getModule(std::int32_t moduleIndex) override;
    const AM_ModuleTableEntry* getModuleDescriptor(std::int32_t moduleIndex) override;
    void modulationSourcesLaidOut(const AM_ModSourceLayout& layout) override;
    void finishParameterSetup() override;
    void notifyHost(std::int32_t code, std::int32_t value) override;
    void setMatrixTarget(std::int32_t row, std::int32_t target) override;
    void startMidiLearn(std::int32_t id) override;
    void addMidiLearnParameter(std::int32_t id) override;
    void forgetMidiAssignment(std::int32_t id) override;
    void clearMidiAssignments() override;
    void postToBoss(std::uint32_t message, std::int32_t argument) override;
    const float* getLevels(std::int32_t which) override;
    void requestMeters() override;
    AM_PreferencesAudio* getAudioPreferences() override;
    std::int32_t getNumHostParameters() override { return getNumParams(true); }
    const AM_ParamInfo* getHostParamInfo(std::int32_t hostIndex) override;
    // The object of that name in the engine's tree or its shared preferences, when it
    // takes queued messages.
    AM_IInterComReceiver* findInterComReceiver(const char* name) override;
    const AM_MIDIAssign::Provider* getMidiAssignProvider() override;

    // Total bytes of the process record block for the given counts and module totals.
    static std::int64_t computeProcessRecordSize(std::int32_t scratchChannels, std::int32_t numOutputs,
                                                 std::int32_t lanes, std::int32_t sourceValues,
                                                 std::int32_t circuits, std::int64_t parameterTotal,
                                                 std::int64_t stateTotal);
    static constexpr const char* kPresetExtensions = "kpz,aupreset,vstpreset,fxp,fxb,nksf,nksfx";

    // --- process-wide -------------------------------------------------------------------
    static AM_AudioMan* engineForTimer(std::uint64_t timerId);
    static void timerProcedure(std::uint64_t timerId);
    static bool watchdogArmed();
    static void rearmWatchdogForTesting();

    // --- fields the wrappers and later stages read or set --------------------------------
    std::uint32_t pluginId = 0xFFFFFFFFu;
    char hostName[128] = {};
    char pluginApi[128] = {};
    AM_ProcessDescription processDescription{};
    std::int32_t numScratchChannels;
    AM_ObjectHost* objectHost = nullptr; // owned when the engine created it
    AM_ParaMan* paraMan = nullptr;
    AM_ParaMan* parameterInterface = nullptr;
    AM_MainLoopCircuit* mainCircuit = nullptr;
    AM_ProcessRecord* processRecord = nullptr;
    void* processRecordMemory = nullptr;
    std::int64_t processRecordSize = 0;
    AM_ModuleTableEntry* moduleEntries = nullptr;
    std::int32_t moduleEntryCount = 0;
    AM_AudioObject** modules = nullptr;
    std::int32_t moduleCount = 0;
    AM_InterComObject* interCom = nullptr;
    AM_StopWatch* stopWatch = nullptr;
    AM_AudioObject* cpuReporter = nullptr;
    void* standAloneHost = nullptr;
    std::int32_t paraManOptions[2] = {0, 0};
    std::int32_t controlLaneCount = 0;
    std::int32_t circuitCount = 0;
    std::int32_t modSourceValueCount = 1;
    std::int32_t modSourceCount = 1;
    std::int32_t engageState = 0;
    std::uint8_t isShutDown = 0;
    std::uint64_t timerId = 0;
    std::int64_t lastTickTime = 0;
    HostCallback hostCallback = nullptr;
    void* hostContext = nullptr;
    IdleCallback idleCallback = nullptr;
    void* idleArgument = nullptr;
    std::uint32_t idlePolicy = kIdle_EveryTick;
    std::int32_t idleCountdown = 0;
    // Set by the audio thread (a reset of the render buffers, a transport change in the
    // intake), taken by the main thread's timer tick: atomics.
    std::atomic<std::uint8_t> processingStarted{0};
    std::atomic<std::uint8_t> transportChanged{0};
    std::atomic<bool> mainThreadTickWanted{false};
    AM_HostIntake hostIntake;
    AM_EditorDoor editorDoor;
    std::uint8_t latencyPending = 0;
    std::int32_t latencySetting = 0;
    std::int32_t circuitLatency = 0;
    std::int32_t renderMode = -1;
    // Set on the main thread, taken by the next render.
    std::atomic<bool> resetRequested{false};
    std::atomic<bool> silentStartRequested{false};
    std::uint8_t routesDirty = 0;
    std::uint8_t hostBypass = 0;
    std::uint8_t inPresetMorph = 0;
    std::int32_t renderOption = 0;
    std::int32_t overrides[kNumOverrides] = {};
    AM_PresetAdapter* presetAdapters[kNumPresetAdapters] = {};
    std::uint8_t channelLayoutReporting = 1;
    std::int32_t randomState[2] = {5687865, 65107134};
    float mpePitchBendRange = 48.0f;
    std::uint8_t mpeRangeFromMidi = 0;
    std::uint8_t sustainHeld[16] = {};
    // Both are set by parameter changes on either thread (AM_SharedCell accesses).
    std::int32_t moduleScanCountdown = 0;
    std::int32_t lastTouchedParameter = 0;
    AM_Version version;
    AM_IValueSource* valueSource = nullptr;
    const AM_ParamInfo* bypassParameter = nullptr;
    float* baseLatencyBuffers = nullptr;

    // Render state (AM_AudioManRender.cpp). The fade fields are written by setStateInfo on
    // the main thread while the audio thread renders, hence atomic.
    std::atomic<bool> isRendering{false};
    std::atomic<float> presetFadeGain{1.0f};
    std::atomic<std::int32_t> PresetFadeStage{0};
    static constexpr std::int32_t presetFade_FadeIn = 4;
    std::uint8_t fadeResetPending = 1;
    std::uint8_t fadeHoldActive = 0;
    float fadeHoldValues[16] = {};
    float lastOutputSamples[16] = {};
    std::int32_t pendingOutput = 0;
    std::int32_t pendingInput = 16;
    std::int32_t pendingSideChainInput = 16;
    float outputGain = 1.0f;
    // Set by a value set outside blocks (a host's flush): the next block's output level starts
    // where that value puts it instead of gliding there from the last block's.
    std::atomic<bool> outputGainSettle{false};
    float passThroughGain = 1.0f;
    float midiActivity = 0.0f;
    std::int32_t renderNesting = 0;
    std::int64_t totalSamplesRendered = 0;
    std::uint8_t inputMeterEnabled = 1;
    float inputLevelDb = -100.0f;
    float inputPeakDb = -100.0f;
    float outputLevelDb = -100.0f;
    float outputPeakDb = -100.0f;
    float outputPeak = 0.0f;
    float outputPeakHold = 0.0f;
    float outputPeakAge = 0.0f;
    // Base latency forced on by a block length the direct path cannot take; the timer
    // stores the preference and tells the editor.
    std::atomic<bool> baseLatencyForced{false};
    std::atomic<bool> latencyEmergencyPending{false};
    std::atomic<std::int32_t> latencyEmergencyLength{0};

    // Event intake (AM_AudioManRender.cpp).
    AM_EventPool eventPool;
    iAM_ExternalEventQueue* externalEventQueue = nullptr;
    AM_MultiChannelMIDI_NoteCount* eventSink = nullptr;

    // IO routing and the AAX bypass delays.
    AM_IORouting ioRouting;
    struct StereoChannelParam
    {
        std::int32_t parameterId;
        std::int32_t channel;
    };
    StereoChannelParam stereoChannelParams[16] = {};
    std::int32_t stereoChannelParamCount = -1; // -1: not collected yet
    AM_SampleDelay* sampleDelays[16] = {};
    std::int32_t bypassDelay = 16;

    // State info (AM_AudioManState.cpp).
    char* stateInfoCache = nullptr;
    std::int32_t stateInfoCacheLength = 0;
    std::int32_t stateInfoCachePhase = 0;
    std::int32_t stateLoadMode = 0;
    std::uint8_t isSettingState = 0;

    // MIDI learn and controller pages.
    std::int32_t currentPage = -1;
    // Set by the editor or a parameter command (main thread), taken by the controller
    // handling (audio thread): atomics. The count shares one word with a generation that
    // every change moves on (learnWord), so the audio thread takes the targets it read
    // with one exchange that fails when the main thread changed them meanwhile (the
    // controller then learns nothing and the new targets wait for the next one). Only the
    // main thread writes the targets; a target is published before the count that
    // includes it, and a clear moves the count before any target.
    std::atomic<std::int32_t> learnTargets[kMaxLearnTargets] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<std::uint64_t> learnTargetWord{0};
    static constexpr std::uint64_t learnWord(std::uint64_t generation, std::int32_t count) noexcept
    {
        return generation << 32 | static_cast<std::uint32_t>(count);
    }
    static constexpr std::uint64_t learnGeneration(std::uint64_t word) noexcept { return word >> 32; }
    static constexpr std::int32_t learnCount(std::uint64_t word) noexcept
    {
        return static_cast<std::int32_t>(word & 0xFFFFFFFFu);
    }
    // Targets waiting for a controller.
    std::int32_t learnTargetCount() const noexcept
    {
        return learnCount(learnTargetWord.load(std::memory_order_acquire));
    }
    float lastLearnTime = -1.0f;
    AM_MIDIAssign::Assignment lastLearned{};
    // The bank select the audio thread took last; the program list reads it on the main thread.
    std::atomic<std::int32_t> midiBank{0};

protected:
    // Objects built by later stages of the engine (CPU reporter, stand-alone parameters);
    // engage adds what they return to the parameter manager, null adds nothing.
    virtual AM_AudioObject* createCpuReporter();
    virtual AM_AudioObject* createStandAloneParams(void* host);
    virtual void updateCpuReport();
    // The two-channel base-latency render of one block (render steps 11 to 19).
    virtual void renderBlock();
    // The main circuit's kernel, output level in percent and active-module scan; the
    // tests replace the kernel.
    virtual AM_ProcessKernel getMainKernel();
    virtual float getMainOutputLevel();
    virtual void collectMainActiveModules(CircuitModule& context);
    // A slice may touch the module tree (events, kernel) only inside this window, which
    // setStateInfo closes before it changes the tree; see AM_AudioManState.cpp.
    bool enterTreeWindow();
    void leaveTreeWindow() { renderInTree.store(false, std::memory_order_seq_cst); }
    std::atomic<bool> stateLoading{false};
    // Sets running the modules' hooks on another thread than the audio thread's.
    std::atomic<std::int32_t> directSets{0};
    std::atomic<bool> renderInTree{false};
    // The host block's window (enterHostBlock) and the thread inside it.
    std::atomic<bool> hostBlockInside{false};
    std::atomic<std::thread::id> hostBlockThread{};
    std::atomic<bool> hostBlocksRunning{false};
    // RenderHold's side: threads other than the audio thread take turns (the audio thread
    // only tries). Depth and holder are written only under the mutex; the holder is set
    // while an outer hold has succeeded, so a nested hold asks it for the outcome.
    std::recursive_mutex holdMutex;
    std::int32_t holdDepth = 0;
    std::atomic<std::thread::id> holdThread{};
    std::atomic<std::uint32_t> stateLoadGeneration{0};
    // Sounding notes by host note id, filled and read while scheduling (audio thread).
    // Entries fill from the front into the first free one, and the count of those in use
    // ends every search early: a walk seldom goes past the few notes held. A released
    // note keeps its entry until its voice has ended (the note-end report), so what the
    // host sends for the note while it releases (a choke, a note expression) still finds
    // it.
    struct NoteIdEntry
    {
        std::int32_t noteId = -1; // -1: free
        std::int32_t channel = 0;
        float key = 0.0f;
        std::uint32_t order = 0; // the oldest gives way when every entry is in use
        bool released = false;   // a note-off or choke came; the voice may still sound
    };
    static constexpr std::int32_t kNoteIdEntries = 256;
    NoteIdEntry noteIdEntries[kNoteIdEntries];
    std::int32_t noteIdsInUse = 0;
    std::uint32_t noteIdOrder = 0;
    NoteIdEntry* findNoteIdEntry(std::int32_t noteId);
    NoteIdEntry* takeNoteIdEntry();
    // A note-on learns its id; a note-off with a known id takes the key and channel of
    // the note-on, which is how the voices and the note counter know the note.
    void matchNoteId(AM_MidiEvent& event);
    // A state load has queued its sustain re-sends for the coming block.
    std::atomic<bool> sustainResendQueued{false};
    // Delivery of one event down the chain (scheduleEvent without its time checks).
    void deliverEvent(AM_MidiEvent& event, std::uint32_t time);
    // Samples of the current block already rendered by the slices.
    std::uint32_t blockRenderedSamples = 0;
    std::uint8_t blockEventsHeld = 0; // the tree window was closed: the events wait
    std::uint8_t channelMapStereo[16] = {0, 1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    static constexpr std::int32_t kPluginChannelMaps = 3;
    const std::uint8_t* pluginChannelMaps[kPluginChannelMaps] = {};
    // The thread running a slice inside the tree window (the audio thread), none outside
    // one: an event queued on it may be scheduled into the slice at once, an event any other
    // thread queues meanwhile waits in the pool.
    std::atomic<std::thread::id> sliceThread{};
    std::int32_t passRingPosition = 0;
    float meterPeaks[2][16] = {};

private:
    struct LanePlan;
    std::int32_t renderFifoSlices(LanePlan& plan, CircuitModule& context, AM_ProcessKernel kernel,
                                  float start, float target);
    void renderDirectSlices(LanePlan& plan, CircuitModule& context, AM_ProcessKernel kernel, float start,
                            float target);
    void runSlice(std::int32_t sliceStart, std::int32_t length, CircuitModule& context,
                  AM_ProcessKernel kernel);
    void applyPresetFade();
    void finishBlock(std::int32_t rendered);
    void passThroughOutputs(LanePlan& plan, bool delayed);
    void beginSliceTime(std::int32_t length);
    void endSliceTime();
    std::int32_t heldFrom = -1; // first sample of the block whose events wait for the next block

protected:
    // MIDI learn helpers (AM_AudioManMidi.cpp).
    AM_MIDIAssign* getMidiAssignMap(bool create);
    float getEngineTimeSeconds();
    void learnController(std::int32_t channel, std::int32_t controller);
    void checkFourteenBitPartner(std::int32_t channel, std::int32_t controller);
    void applyAssignments(std::int32_t channel, std::int32_t controller, std::int32_t value);
    void stepPage(std::int32_t mode);
    double selectNamedValue(const AM_ParamInfo& info, double value);
    // Learning may run on the audio thread: the file is written by the next timer tick.
    void requestMidiSettingsSave();
    void flushMidiSettings();
    std::string pluginIdText() const;
    // Program changes that arrive inside the render are read on the next timer tick.
    void applyMidiProgram(const AM_MidiProgram& entry);
    void applyPendingMidiProgram();
    std::shared_ptr<const AM_MIDIAssign::Provider> midiAssignProvider;
    std::atomic<bool> midiSettingsSavePending{false};
    std::atomic<std::int32_t> pendingMidiProgram{-1};
    // The assignments as the controller handling sees them: a copy of the shared map that
    // the main thread refreshes (and the audio thread, under the map's lock, the moment it
    // learned a controller) under a sequence count, so the audio thread reads it
    // without the map's lock and no block is held for a change (a learn, an edit of the
    // map). Every word is an atomic: the writer stores with release after making the count
    // odd, the reader loads with acquire and tries again when the count moved, so neither
    // waits and neither touches a plain byte the other writes. There are two copies: a
    // refresh writes the one the controllers do not read and then makes it the one they
    // read, so a controller arriving during a rewrite reads the previous table whole
    // instead of finding it odd on every try; only two refreshes within one read make it
    // try again.
    struct AssignmentTable
    {
        static constexpr std::size_t kWords = sizeof(AM_MIDIAssign::Assignment) / sizeof(std::uint64_t);
        static_assert(kWords * sizeof(std::uint64_t) == sizeof(AM_MIDIAssign::Assignment));
        std::atomic<std::uint32_t> sequence{0};
        std::atomic<std::int32_t> count{0};
        std::atomic<std::uint64_t> words[AM_MIDIAssign::kMaxAssignments][kWords];
        AM_MIDIAssign::Assignment load(std::int32_t i) const noexcept;
        void store(std::int32_t i, const AM_MIDIAssign::Assignment& a) noexcept;
    };
    struct MatchedAssignment
    {
        AM_MIDIAssign::Assignment assignment;
        std::int32_t index;
        bool lowHalf;
    };
    std::int32_t collectAssignments(std::int32_t channel, std::int32_t controller, MatchedAssignment* out);
    // Writes the map into the table the controllers do not read and makes it theirs; the
    // caller holds the tables' mutex, and the map's when there is a map.
    void publishAssignments(const AM_MIDIAssign* map) noexcept;
    // The same from the audio thread, which holds the map's mutex, so no refresh of the map
    // runs; skipped while a refresh that found no map yet holds the tables' mutex (the next
    // tick copies the map).
    void publishWhileLearning(const AM_MIDIAssign* map) noexcept;
    std::unique_ptr<AssignmentTable[]> assignmentTables = std::make_unique<AssignmentTable[]>(2);
    std::atomic<std::int32_t> readAssignmentTable{0}; // the copy controllers read
    std::mutex assignmentTableMutex; // one writer of the tables at a time (after the map's)
    // Encoder ticks not yet turned into steps, per assignment of the map.
    std::int32_t encoderRemainders[AM_MIDIAssign::kMaxAssignments] = {};

    void attachInterCom();
    void postInterCom(const char* addressee, const char* subject, const char* body);
    void handleInterComMessage(const char* subject, const char* body);
    void convertSurroundParameters(std::int32_t revision);
    bool reportPreference(char report[128], const char* name);
    // The 32-bit value of a shared preference, 0 when there is none.
    std::int32_t preferenceValue(const char* name);
    bool displaysAlternativeKinds();
    const AM_ParamInfo* findParameterQuiet(const char* moduleShortName, const char* parameterName);
    const AM_ParamInfo* findInModule(std::int32_t moduleIndex, const char* parameterName);

    // Attribute edits made before the parameter records exist (the product makes them while
    // it creates its modules) wait here until the parameter manager's set-up reaches
    // finishParameterSetup.
    bool parametersReady();
    void deferAttributeEdit(std::function<void()> edit);
    std::vector<std::function<void()>> deferredAttributeEdits;

    static constexpr std::int32_t kMeterRequestTicks = 20;
    std::int32_t meterRequestCountdown = 0;
    void* userPointer = nullptr;
    std::uint8_t* buffersEnd = nullptr;

    // The fixed text whose plug-in name gets neither shared preferences nor MIDI maps.
    static bool isExcludedPluginName(const char* pluginName);
    // Lays out the process record and the module memory (engage steps 9 to 11).
    void buildProcessRecord(std::int64_t parameterTotal, std::int64_t stateTotal);
    void buildModuleEntries();
    void attachSharedPreferences();
    void printParameterList();
    AM_AudioObject* ownerModule(const AM_ParamInfo& info);
    AM_ParamInfo* editableParameter(const char* module, const char* parameter);
    // Applies `apply(info, module, parameter)` to the parameter now or once the records
    // exist; logs `missingFormat` (module, parameter) when there is no such parameter.
    template <class Apply>
    void editParameter(const char* module, const char* parameter, const char* missingFormat, Apply apply);
    std::int32_t toInternal(std::int32_t index, bool published);

private:
    class ConverterProvider;
    AM_CoreProcessCells coreProcessCells{};
    AM_CoreEngineCells coreEngineCells{};
    AM_ParaManPluginInfo pluginInfo{};
    AM_Name32 subName;
    float levels[2][16] = {};
};
