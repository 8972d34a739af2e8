#pragma once

// AM_VST3_Processor: the whole VST3 plug-in in one object.
//
// A host creates it from the factory and finds every face of the plug-in on the same
// object: audio component, audio processor and edit controller (getControllerClassId
// answers kResultFalse, so hosts treat it as a single-component plug-in), plus the MIDI
// mapping, the units, a gain-reduction meter and the two NKS interfaces. It owns one
// product engine from initialize to terminate and translates between the host's calls
// and the engine's:
//
//   host (main thread)  initialize / terminate, buses and arrangements, state, the
//                       parameter list and its conversions, units and programs, NKS
//   host (audio thread) process: parameter queues -> engine parameters and controllers,
//                       note events -> engine events, transport -> process record,
//                       host buffers -> channel pointers, render, then the intake's
//                       end-of-block reports (meter changes) -> output parameter changes
//   engine -> host      handleEngineHostMessage collects restart flags; they reach the
//                       host's component handler only on the engine's 50 ms tick, which
//                       runs on the host's main thread (see AM_VST3_RunLoopTimer)
//
// Parameter ids the host sees: the published index of a host-visible engine parameter;
// 100000 + engine index for the others (accepted from automation only); 200000 + 16 x
// controller + channel for the 2080 MIDI-controller parameters (controller 128 channel
// pressure, 129 pitch bend); 400000 bypass; 400001 the program change.
//
// The wrapper takes no lock of its own. What the two host threads share is atomic: the
// pending restart flags and the MIDI-controller dirty flags.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ControllerLayout.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "sdk/nks/NksMetadata.h"
#include "sdk/nks/nks.h"
#include "sdk/vst3/entry.h"
#include "sdk/vst3/gainreduction.h"
#include "sdk/vst3/vst3.h"

class SarvoPro_AudioMan;
class AM_AudioMan;
struct AM_ParamInfo;
struct AM_Name32;
struct AM_ProcessDescription;
class AM_VST3_RunLoopTimer;

// What the processor tells an open editor. The editor's view interface implements it; the
// processor holds a counted reference while a view exists.
class AM_VST3_EditorLink
{
public:
    virtual ~AM_VST3_EditorLink() = default;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual bool isOpen() = 0;
    // byEngineIndex false: index is a host parameter id.
    virtual void extern_setParameter(std::int32_t index, float plainValue, bool byEngineIndex) = 0;
    virtual void extern_setParameterText(std::int32_t engineIndex, const char* text) = 0;
    virtual void presentPresetChanged() = 0;
};

class AM_VST3_ViewInterface;

class AM_VST3_Processor : public Steinberg::Vst::IComponent,
                          public Steinberg::Vst::IAudioProcessor,
                          public Steinberg::Vst::IProcessContextRequirements,
                          public Steinberg::Vst::IConnectionPoint,
                          public Steinberg::Vst::IEditController,
                          public Steinberg::Vst::IMidiMapping,
                          public Steinberg::Vst::IUnitInfo,
                          public Presonus::IGainReductionInfo,
                          public nks::INKS1Plugin,
                          public nks::INKSMetadataPlugin,
                          public AM_ParameterChangeListener,
                          private AM_HostReportSink
{
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using SpeakerArrangement = Steinberg::Vst::SpeakerArrangement;

    static constexpr ParamID kHiddenIdBase = 100000;
    static constexpr ParamID kMidiIdBase = 200000;
    static constexpr int32 kMidiParameterCount = 2080; // 130 controllers x 16 channels
    static constexpr ParamID kBypassId = 400000;
    static constexpr ParamID kProgramId = 400001;
    static constexpr int32 kMaxBusChannels = 16;
    static constexpr std::uint8_t kNoChannelKind = 8;

    explicit AM_VST3_Processor(std::uint32_t pluginId);
    virtual ~AM_VST3_Processor();
    AM_VST3_Processor(const AM_VST3_Processor&) = delete;
    AM_VST3_Processor& operator=(const AM_VST3_Processor&) = delete;

    // --- FUnknown (one implementation behind every interface table) ---------------------
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // The class names the object answers for in the host-independent type test.
    static constexpr const char* kClassName = "AM_VST3_Processor";
    virtual const char* isA() const { return kClassName; }
    virtual bool isA(const char* className, bool askBaseClasses = true) const;

    // --- IPluginBase (reached through IComponent and IEditController alike) -------------
    tresult initialize(Steinberg::FUnknown* context) override;
    tresult terminate() override;

    // --- IComponent -------------------------------------------------------------------
    tresult getControllerClassId(Steinberg::TUID classId) override;
    tresult setIoMode(Steinberg::Vst::IoMode mode) override;
    int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                       Steinberg::Vst::BusInfo& bus) override;
    tresult getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                           Steinberg::Vst::RoutingInfo& outInfo) override;
    tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                        Steinberg::TBool state) override;
    tresult setActive(Steinberg::TBool state) override;
    // One state format for component and controller.
    tresult setState(Steinberg::IBStream* state) override;
    tresult getState(Steinberg::IBStream* state) override;

    // --- IAudioProcessor ----------------------------------------------------------------
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                              SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult setProcessing(Steinberg::TBool state) override;
    tresult process(Steinberg::Vst::ProcessData& data) override;
    uint32 getTailSamples() override;

    // --- IProcessContextRequirements ----------------------------------------------------
    uint32 getProcessContextRequirements() override { return processContextRequirements; }

    // --- IConnectionPoint ---------------------------------------------------------------
    tresult connect(Steinberg::Vst::IConnectionPoint* other) override;
    tresult disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    tresult notify(Steinberg::Vst::IMessage* message) override;

    // --- IEditController ----------------------------------------------------------------
    tresult setComponentState(Steinberg::IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                  Steinberg::Vst::String128 string) override;
    tresult getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                  ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    // --- IMidiMapping -------------------------------------------------------------------
    tresult getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                        Steinberg::Vst::CtrlNumber midiControllerNumber,
                                        ParamID& id) override;

    // --- IUnitInfo ----------------------------------------------------------------------
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    tresult getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::Vst::String128 name) override;
    tresult getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::Vst::CString attributeId,
                           Steinberg::Vst::String128 attributeValue) override;
    tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID getSelectedUnit() override;
    tresult selectUnit(Steinberg::Vst::UnitID unitId) override;
    tresult getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                         int32 channel, Steinberg::Vst::UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

    // --- IGainReductionInfo -------------------------------------------------------------
    double getGainReductionValueInDb() override;

    // --- NKS ----------------------------------------------------------------------------
    int32 nksRequest(uint32 selector, int32 size, void* data) override;
    tresult getNksMetadata(Steinberg::IBStream* stream) override;
    // Builds the parameter description the metadata request serialises (also its cache).
    void buildNksParameterDescriptiveInfo(nks::metadata::ParameterDescriptiveInfo& out);
    void buildNksParameterNavigation(nks::metadata::ParameterNavigation& out);
    // The navigation from the engine's NKS data: group definitions (group name, module long
    // names), per-module allowed short names, per-module preferred order, and the
    // controller-layout pages. displayName answers the engine's display name of a
    // parameter (module long name, short name), false when there is no such parameter.
    struct NksGroupDefinition
    {
        std::string name;
        std::vector<std::string> modules;
    };
    struct NksParameterRef
    {
        std::int32_t id = -1; // published id
        std::string module;   // module long name
        std::string shortName;
    };
    struct NksPagePlace
    {
        std::int32_t id = -1; // -1: an empty place
        std::string shortName;
        std::string module; // module name as the engine writes it ("XXX: Long name"), may be empty
    };
    struct NksPageSection
    {
        std::string name;
        std::vector<NksPagePlace> places;
    };
    using NksPage = std::vector<NksPageSection>;
    using NksDisplayName = bool (*)(void* context, const std::string& module, const std::string& shortName,
                                    std::string& out);
    static std::vector<nks::metadata::Group>
    buildNksGroups(const std::vector<NksGroupDefinition>& definitions,
                   const std::map<std::string, std::vector<std::string>>& filters,
                   const std::map<std::string, std::vector<std::string>>& order,
                   const std::vector<NksParameterRef>& parameters, NksDisplayName displayName, void* context);
    static std::vector<nks::metadata::Section>
    buildNksPerformanceMode(const std::vector<NksPage>& pages, NksDisplayName displayName, void* context);
    // The engine's controller pages as performance-mode pages: a slot's parameter by its
    // published id, a slot without one (or with a parameter the host does not see) empty.
    std::vector<NksPage> nksPagesFromLayout(const std::vector<AM_ControllerLayoutPage>& layout);

    // The NKS description of one parameter from its record and value names (n of them);
    // false for a parameter NKS cannot show.
    bool describeNksParameter(const AM_ParamInfo& record, const AM_Name32* names, std::int32_t n,
                              const std::string& moduleName, nks::metadata::ParameterDescription& out) const;

    // --- AM_ParameterChangeListener (audio thread) --------------------------------------
    void parameterChanged(std::int32_t engineIndex, float plainValue) override;

    // The exported process entry: the same four steps as process, answers 0.
    SARVO_VST3_EXPORT static std::int32_t VST3Process(AM_VST3_Processor* processor,
                                                      Steinberg::Vst::ProcessData& data);

    // What the engine asks of the host through its host callback (main thread, except
    // where the engine sends from its render).
    void handleEngineHostMessage(std::int32_t message, std::intptr_t value);

    // --- speaker arrangements -----------------------------------------------------------
    struct Adaptation
    {
        bool supported = false;
        SpeakerArrangement arrangement = 0;
        bool noCentre = false;
        bool noLfe = false;
        bool quad = false;
    };
    static Adaptation adaptSpeakerArrangement(SpeakerArrangement requested, std::int32_t minChannels,
                                              std::int32_t maxChannels);
    static SpeakerArrangement standardArrangement(std::int32_t channels);
    // The channel limits of one bus that the engine's description allows.
    static void busChannelLimits(const AM_ProcessDescription& description, std::int32_t& minChannels,
                                 std::int32_t& maxChannels);

    // --- inspection (tests, the editor) --------------------------------------------------
    SarvoPro_AudioMan* getEngine() const { return engine; }
    Steinberg::Vst::IComponentHandler* getComponentHandler() const { return componentHandler; }
    // The one editor view, once createView made it (null before).
    AM_VST3_ViewInterface* getEditorView() const { return editorView; }
    // A host whose initialize context offers no run loop (Ardour) offers one through the
    // editor's frame: the engine timer (learned MIDI assignments, program changes, idle
    // work) ticks on it while the editor is open, and stops before the frame goes.
    void startTimerOnFrame(Steinberg::FUnknown* frame);
    void stopTimerOnFrame();
    std::uint32_t getPendingRestartFlags() const { return pendingRestartFlags.load(); }
    bool hasProgramChangeSupport() const { return programChangeSupport; }
    // The program list, and with it the program-change parameter that selects in it, is
    // published only while the engine's MIDI bank cache holds programs of the current bank:
    // a list of nothing but numbered placeholders would stand in hosts' preset menus, and so
    // would a lone program-change parameter, whose 128 steps hosts list as presets named
    // by their texts "0" to "127". The parameter's id still selects a program when a host
    // sends it.
    bool publishesProgramList() const;
    std::int32_t getCurrentProgram() const { return currentProgram; }
    const std::uint8_t* channelKindRow(std::int32_t row) const { return &channelKinds[16 * row]; }
    bool channelMapFailed() const { return channelMapFailedFlag; }
    // The audio-thread door into the engine (tests observe what passes it).
    AM_HostIntake& hostIntake();
    // Installs the editor's link (counted); null releases it.
    void setEditorLink(AM_VST3_EditorLink* link);
    // Engine parameter indices of the controller-mirror display parameters, -1 when absent.
    enum Mirror
    {
        kMirrorModWheel,
        kMirrorPitchWheel,
        kMirrorA,
        kMirrorB,
        kMirrorC,
        kMirrorD,
        kMirrorCount
    };
    std::int32_t getMirrorIndex(Mirror m) const { return mirrorIndices[m]; }
    // When the engine was created, in milliseconds of the steady clock (steadyMilliseconds):
    // state loads within the first second after it belong to the project (in song).
    std::int64_t getInitialisationTime() const { return initialisationTime; }
    void setInitialisationTime(std::int64_t milliseconds) { initialisationTime = milliseconds; }
    static std::int64_t steadyMilliseconds();

    // Whether a lower-cased host name counts as Cubase: it must be part of the text
    // "cubase"; an empty name is none.
    static bool isCubaseName(const std::string& lowerCaseName);

protected:
    struct Bus
    {
        std::u16string name;
        Steinberg::Vst::BusType busType = Steinberg::Vst::kMain;
        Steinberg::uint32 flags = 0;
        SpeakerArrangement arrangement = 0;
        std::int32_t channelCount = 0;
        bool active = false;
    };

    void initAudioProcessor();
    void setHostInfo();
    void releaseEngine();
    void findControllerMirrorParameters();
    void createBuses();
    std::vector<Bus>* busList(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir);

    // Processing steps (audio thread).
    // `entered`: false for a block a load holds off (AM_HostIntake::enterBlock); its values
    // wait in the intake and it changes nothing of the engine.
    void processInputParameterChanges(Steinberg::Vst::ProcessData& data, bool entered);
    // A held block's output: the main bus continues the load's mute, other buses are silent.
    void renderHeldOutputs(Steinberg::Vst::ProcessData& data);
    // The host's bypass switch, through the intake (audio thread; only the render reads the
    // engine's copy).
    void applyBypass(bool on, std::int32_t offset);
    // The host's program parameter (audio thread): loaded on the engine tick, or here
    // without a run loop.
    void changeProgram(std::int32_t program);
    void processInputEvents(Steinberg::Vst::ProcessData& data);
    void processContext(Steinberg::Vst::ProcessData& data);
    void processAudio(Steinberg::Vst::ProcessData& data);
    bool mapBusBuffers(Steinberg::Vst::ProcessData& data);
    void mapChannel(SpeakerArrangement arrangement, float** pointers,
                    const Steinberg::Vst::AudioBusBuffers& bus, std::int32_t channel, std::int32_t row);
    void sendControlChange(std::int32_t channel, std::int32_t controller, std::int32_t value,
                           std::int32_t offset);
    // AM_HostReportSink: the intake's end-of-block reports into the host's types.
    void parameterChanged(const AM_ParamInfo& info, float value) noexcept override;
    void voiceEnded(const AM_EndedVoice& voice) noexcept override;

    // Hands a state text to the engine; inSong: the load belongs to a project.
    // False when the text cannot be read whole; the instance is then as it was.
    bool loadEngineState(const char* text, std::int32_t length, bool inSong);

    tresult setMidiControllerParameter(ParamID id, ParamValue value);
    void selectProgram(std::int32_t program);
    const AM_ParamInfo* recordByHostId(ParamID id);
    std::string moduleNameOf(const AM_ParamInfo& record, bool shortName);
    std::int32_t engineParameterCount();

    // Everything the restart flags may carry goes through here: several threads set bits.
    void addRestartFlags(std::uint32_t flags) { pendingRestartFlags.fetch_or(flags); }

    static std::intptr_t engineHostCallback(std::int32_t opcode, std::intptr_t value, void* context,
                                            std::intptr_t value2);

    std::atomic<std::uint32_t> refCount{1};

    // Host side.
    Steinberg::FUnknown* hostContext = nullptr;
    Steinberg::Vst::IConnectionPoint* peerConnection = nullptr;
    std::vector<Bus> audioInputs, audioOutputs, eventInputs, eventOutputs;
    Steinberg::Vst::ProcessSetup processSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024,
                                              44100.0};
    uint32 processContextRequirements = 0;
    AM_VST3_RunLoopTimer* timer = nullptr;
    bool timerOnFrame = false; // the timer runs on the editor frame's run loop
    // Stops the engine timer, wherever it runs.
    void stopTimer();

    bool latencyLogPending = false;
    nks::metadata::ParameterDescriptiveInfo nksDescriptiveInfo;
    nks::metadata::ParameterNavigation nksNavigation;
    std::map<std::string, std::string> waveformKinds;
    std::map<std::string, std::string> filterKinds;
    nks::INKSHost* nksHost = nullptr;

    SarvoPro_AudioMan* engine = nullptr;
    std::int32_t processMode = -1;
    std::uint32_t pluginId;
    std::int64_t initialisationTime = 0;

    // The host's output list of the block being processed (null outside process).
    Steinberg::Vst::IParameterChanges* currentOutput = nullptr;

    AM_VST3_EditorLink* view = nullptr;
    AM_VST3_ViewInterface* editorView = nullptr; // one reference of our own
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    std::int32_t mirrorIndices[kMirrorCount] = {-1, -1, -1, -1, -1, -1};
    std::int32_t currentProgram = 0;
    // A program the audio thread selected, loaded on the next engine tick (-1: none).
    std::atomic<std::int32_t> pendingProgram{-1};
    // A bypass switch a held block received (-1: none): hosts send a switch once, so the
    // next block that enters applies it (audio thread).
    std::int8_t heldBypass = -1;
    std::int32_t heldProgram = -1; // the same for a program change without a run loop

    // Written by the processing step (host automation) and by setParamNormalized on the
    // main thread, read by both: relaxed shared cells.
    std::array<std::uint8_t, kMidiParameterCount> midiControllerValues{};
    std::array<std::atomic<std::int32_t>, kMidiParameterCount> midiControllerDirty{};
    std::atomic<std::uint32_t> pendingRestartFlags{0};

    bool prefixParameterNames = false;
    bool shortModuleNames = false;
    bool programChangeSupport = true;
    bool valueTexts = true;

    // Rows of 16 channel kinds: main input, side-chain input, output.
    std::array<std::uint8_t, 48> channelKinds{};
    bool channelMapFailedFlag = false;
    bool noCentreRequest = false;
    bool noLfeRequest = false;
    bool quadAdapted = false;
    bool rememberedQuad = false;
};

// The class the factory creates; the suffix is the plug-in identifier.
class AM_VST3_Processor_vKsm : public AM_VST3_Processor
{
public:
    using AM_VST3_Processor::AM_VST3_Processor;
};
