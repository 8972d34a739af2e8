#pragma once

// AM_ParaMan: the parameter manager of one engine instance, module "PCore: Core".
//
// Every parameter change of the system ends in setParam: host automation (audio thread),
// the editor and preset scripts (main thread), preset and snapshot loads (main thread,
// with rendering held off by the engine).
//
// Data flow
// ---------
//   setParam(id, value)  --clamp/round-->  plain value  --(smoothed)--> ramp record
//        |                                    |                             |
//        |                                    v                             v
//        +--(not smoothed)--> storage cell in the owning module <-- ramp step (audio)
//                              + the module's change hook (parameterChanged)
// The manager keeps one plain (unmodulated) value per parameter and a pointer to the
// parameter's storage cell inside its module. Smoothed parameters (flag 0x2) get a ramp
// record: a non-immediate set stores the target and a step of difference / 50; the ramp
// step, the manager's process kernel, runs once per processing slice on the audio thread,
// adds the step 49 times and lands exactly on the target at the 50th slice, then writes
// the changed values into their cells, once each. XY-pad axes then add their offsets to
// the cells of their targets, summed per target and clamped once.
//
// All of this lives in one shared block laid out at set-up (values, cells, ramp indices,
// the active-ramp list, ramp records, XY cells, change list, target lists, host list).
// The engine normally hands the block over through the module base's state memory; a
// manager that got none allocates it itself.
//
// Threads and the ramp hand-over
// ------------------------------
// setParam runs without a lock on the audio thread and on the main thread. Plain values,
// cells and ramp targets are single 32-bit words that the manager reads and writes with
// relaxed atomic accesses on their plain storage (AM_SharedCell.h). Only the
// ramp records and the active-ramp list are structures that two threads must not edit at
// once; they have one owner at a time, taken with a compare-and-swap of `rampOwner`
// (free / audio / main):
//   - the audio thread (ramp step, automation) only tries. The ramp step that cannot
//     take it skips its slice (smoothing lags one slice); an automation set that cannot
//     take it goes into the audio-side deferral list, which only the audio thread touches
//     and which the next ramp step replays.
//   - the main thread tries too; when the audio thread owns the ramps, the set is handed
//     over (other threads to the audio thread) and the ramp step applies it before it
//     steps. So the audio thread never waits; a main-thread set made during a slice is
//     seen by the next ramp step, as with plain memory.
// "The audio thread" is the thread that ran this manager's latest ramp step.
// A set whose hook changes module state (kParam_AlwaysCallHook, a parameter without a
// cell, a module notice, a modulation-source selector) made on another thread while host
// blocks run is handed over whole, smoothed or not, so its hook runs on the audio thread
// at the next slice, where the render sees it consistently.
// The hand-over keeps one slot per parameter with its latest set, and a ring of the ids
// whose slot waits, each id in it at most once: the ring has room for every parameter, so
// a set never waits for the audio thread to make room, however many sets come between two
// slices and whether or not another slice ever comes (a host that stopped processing
// without saying so). The slot's value is what reads on any thread answer until the
// audio thread applies it, and a later set of a parameter whose slot waits joins the slot,
// so no set overtakes another of the same parameter. The ramp step applies at most one
// set per parameter. Threads other than the audio thread take turns at the ring's producer
// end (never held while waiting for anything). Loads hold the blocks off
// (AM_AudioMan::RenderHold) and set directly.
// Set-up, snapshots and preset loads run on the main thread with rendering held off, so
// they find the ramps free.
//
// Smoothing
// ---------
// A set is immediate (no ramp) while a snapshot or preset loads, or while the ramps are
// suspended (active count -1, which the next ramp step only resets to 0). Wrap-around
// parameters (flag 0x200) ramp the shorter way round. Values that are not a number are
// refused, so neither a cell nor a ramp ever holds one.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_ScriptParamAccess.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"

class CustomParamTable;
class ParamKeyWords;
class AM_PresetAdapter;

// Receives meter values from the audio thread; must not block.
class AM_ParameterChangeListener
{
public:
    virtual ~AM_ParameterChangeListener() = default;
    virtual void parameterChanged(std::int32_t id, float value) = 0;
};

// One modulation source as modules enter it (kMsg_ModSourceNames).
using AM_ModSourceEntry = AM_ModSourceName;

class AM_ParameterInterface : public AM_AudioObject
{
public:
    using AM_AudioObject::AM_AudioObject;
    virtual void setParam(std::int32_t id, float value, float extra, bool immediate) = 0;
    virtual void setParameterValueComplex(std::int32_t id, const void* data, std::int32_t length) = 0;
};

class AM_ParaMan : public AM_ParameterInterface, public AM_ScriptParamAccess
{
public:
    static constexpr std::int32_t kRevision = 23941;
    static constexpr std::int32_t kDefaultRevision = 6001;
    static constexpr std::int32_t kFixedParameters = 79;
    static constexpr std::int32_t kRampSteps = 50;
    static constexpr std::int32_t kUsageSources = 64;
    static constexpr std::int32_t kComplexQueueSlots = 32;

    // Indices of the core parameters in a manager without XY pads or matrix rows.
    enum Core : std::int32_t
    {
        kModU1 = 0,
        kModU2,
        kSBase,
        kSwing,
        kSLite,
        kSTrig,
        kSelMod,
        kPForm,
        kPComp,
        kPName,
        kPFold,
        kPFile,
        kGFile,
        kGScale,
        kMetaA,
        kMetaD,
        kMetaH,
        kChLay,
        kSurrO,
        kLevels,
        kMidiLed,
        kMonoIn,
        kRev,
        kLED,
        kPAGE,
        kMidiL,
        kMidiT,
        kMidiC,
        kPagesOn,
        kCoreN,
        kSlice,
        kUIop,
        kInVU,
        kInPeak,
        kOutVU,
        kOutPeak,
        kMidiA,
        kMidiP,
        kUpdCplx,
        kCPU,
        kMetaCat,
        kMetaF,
        kMetaCha,
        k0Instnc,
        kOutDtd,
        kDFold,
        kAPI,
        kArch,
        kCtrlA,
        kCtrlB,
        kMetaB,
        kBranchN,
        kHashSh,
        kGScSet,
        kModGrps,
        kEditorW,
        kEditorH,
        kChOC,
        kLFE,
        kCen,
        kLFEBy,
        kCenBy,
        kStCh1,
        kStCh2,
        kStCh3,
        kStCh4,
        kStCh5,
        kStCh6,
        kStCh7,
        kStCh8,
        kROSO,
        kCtrlC,
        kCtrlD,
        kMPE_CC,
        kMPE_Tgt,
        kBCA,
        kBCB,
        kBCC,
        kBCD
    };

    struct RampRecord
    {
        std::int32_t id;
        float step;
        std::int32_t remaining; // -1 when finished
        float target;
    };
    struct XYCell
    {
        std::int32_t target; // -1 none
        float negativeAmount;
        float positiveAmount;
        float offset;
    };

    AM_ParaMan(AM_IParaManEngine* engine, std::int32_t xyAxes, std::int32_t targetsPerAxis,
               std::int32_t matrixRows);
    ~AM_ParaMan() override;

    // --- module operations -------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    std::int32_t getStateSize() override { return getSharedMemorySize(); }
    std::int32_t getParameterBlockSize() override { return 0; }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void* getParameterData(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void executeCommand(const char* command, const char* argument) override;

    // --- the manager's own operations --------------------------------------------------
    void setParam(std::int32_t id, float value, float extra, bool immediate) override;
    void setParameterValueComplex(std::int32_t id, const void* data, std::int32_t length) override;
    const std::uint8_t* getStateSnapshot(std::int32_t* outLength);
    // Applies `length` bytes of a snapshot; records running past them are not read.
    void setStateSnapshot(const std::uint8_t* buffer, std::int32_t length);
    void queueComplexUpdate(std::int32_t id);
    float getParamValue(std::int32_t index, bool hostIndex = false);
    float readParamValue(std::int32_t id) override { return getParamValue(id, false); }
    void* getParamCell(std::int32_t id);
    void setParamCell(std::int32_t id, void* cell);
    void setupParameters();
    void resetPresetName();
    void clearXYTargets();
    void restoreModulationCells();
    void setXYTarget(std::int32_t axis, std::int32_t slot, std::int32_t target);
    XYCell* getXYCell(std::int32_t axis, std::int32_t slot);
    const std::int32_t* getHostList() const { return hostList; }
    std::int32_t getNumHostParameters() const { return numHostParameters; }
    // A host state carries every parameter the host can see and restores it, the hidden
    // ones it publishes included (the wheels' controller parameters); preset files leave
    // those out, so a preset the user loads leaves the wheels where they are. Set around
    // the write and the read of a host state (main thread).
    void setHostStateIO(bool on);
    // The flags the text writer and reader skip for this parameter: `exclusion` without
    // "hidden" for what a host state carries.
    std::uint32_t stateExclusion(std::int32_t id, std::uint32_t exclusion) const;
    void applyPublishedTable(const CustomParamTable* table);
    // The text writer marks each complex parameter whose line it wrote; writeComplexChunks
    // lays out the chunks of the marked ones at dest, clears the marks and returns the bytes
    // written. The marks are the writer's own: a save changes nothing of the parameter
    // records, which the audio thread reads beside it.
    void markChunk(std::int32_t id);
    std::int32_t writeComplexChunks(std::uint8_t* dest);
    void markSourceUsed(std::int32_t source);
    void countSourceUse(std::int32_t source, bool add);
    void updateSourceUsage(bool reset);
    void setProgram(std::int32_t program, bool quiet);
    std::int32_t findModule(const char* name) override;
    std::int32_t findParameterByLongName(std::int32_t moduleIndex, const char* name);
    std::int32_t getReadPosition() const { return readPosition; }
    void setReadPosition(std::int32_t position) { readPosition = position; }
    void reserveMetaBuffers(const std::int32_t capacities[7]);
    void allowOverrides(bool allow) { overridesAllowed = allow; }
    void buildMeterList();
    void meterTick(std::int32_t samples);
    void setMeterInterval(std::int32_t samples) { meterInterval = samples; }
    void setCpuLoad(float load) { cpuLoad = load; }
    void runCommand(const char* command, const char* argument);
    std::int32_t getSharedMemorySize();

    // Suspends the ramps: the next ramp step only resets the count (end of a preset load).
    void suspendRamps();
    // The ramp step; the process kernel calls it once per slice on the audio thread.
    void rampStep();

    // The text of a core parameter whose value is no number of its own (an output
    // channel's role, the activity light's colour), or an empty text.
    AM_ValueToString::ValueString coreValueText(std::int32_t id, float value) const;
    // Value names by global id (32-byte slots); answers their count.
    std::int32_t getValueNamesById(std::int32_t id, const AM_Name32** table);
    // The list as given, or a copy whose repeated names carry a number (per thread, valid
    // until the thread's next call).
    static const AM_Name32* distinctNames(const AM_Name32* names, std::int32_t count);
    const AM_ParamInfo* getParamInfo(std::int32_t id) const;
    AM_ParamInfo* getParamInfoMutable(std::int32_t id);
    std::int32_t getNumParams() const { return numParams; }
    bool isSmoothingActive(std::int32_t id) const;

    void setChangeListener(AM_ParameterChangeListener* l) { listener = l; }
    AM_ParameterChangeListener* getChangeListener() const { return listener; }

    // Modulation sources (valid after set-up).
    const std::vector<AM_ModSourceEntry>& getModSources() const { return sources; }
    const std::vector<AM_Name32>& getModSourceNames() const { return sourceNames; }
    const std::vector<AM_Name32>& getVcaSourceNames() const { return vcaNames; }
    std::uint8_t getUsageCounter(std::int32_t source) const;
    static bool sourceNamesMatch(const char* stored, const char* current);

    // Splits a dotted script path into the keyword manager's components; answers their count.
    std::int32_t splitObjectPath(const char* path);
    // Converts a meta text in place to UTF-8 from code page 0, 1 or 2 within its capacity.
    static void importMetaText(char* text, std::int32_t capacity, std::int32_t codePage);

    // --- script access --------------------------------------------------------------
    std::int32_t numModules() override;
    std::int32_t numParameters() override { return numParams; }
    std::int32_t findParameter(std::int32_t module, const char* name) override;
    const char* moduleName(std::int32_t module) override;
    std::int32_t moduleFirstParameter(std::int32_t module) override;
    std::int32_t moduleParameterCount(std::int32_t module) override;
    std::int32_t moduleActive(std::int32_t module) override;
    std::int32_t moduleId(std::int32_t module) override;
    bool paramFacts(std::int32_t id, AM_ScriptParamFacts* facts) override;
    void setParamFromScript(std::int32_t id, float value) override;
    AM_ScriptMethod* createMethod(std::int32_t module, const char* name) override;
    std::int32_t getSelection() override { return selection; }
    void setSelection(std::int32_t value) override { selection = value; }

    // --- state the preset writer and reader share ---------------------------------------
    ParamKeyWords* getKeyWords() const { return keyWords; }
    // The preset reader reads module presets of kMsg_ModulePresetText through this (text, filter set).
    using ModulePresetReader = void (*)(AM_ParaMan* manager, const char* text);
    ModulePresetReader modulePresetReader = nullptr;
    AM_IParaManEngine* getParaManEngine() const { return paraEngine; }

    std::int32_t stateInfoLevel = -1;
    std::int32_t moduleFilter = 0;
    std::int32_t currentModule = -1;
    std::int32_t loadedRevision = kDefaultRevision;
    bool loading = false;
    bool overridesAllowed = false;

    // --- preset text: writer (AM_ParaMan_Writer.cpp) and reader (AM_ParaMan_Reader.cpp) --
    using ParamReportProc = void (*)(AM_ParaMan* manager, const char* text, void* context);
    void createSetting(ParamReportProc inParamReportProc, void* context);
    // The whole preset text in the manager's buffer (valid until the next call).
    char* createBinarySection(std::int32_t* outLength, const char* prefix);
    // `length` bytes of text; reading stops at the first zero byte within them.
    void readSetting(const char* text, std::int32_t length, std::int32_t mode);
    static std::int32_t encodeBinary(char* out, const std::uint8_t* data, std::int32_t length);
    static bool decodeBinary(std::uint8_t* out, const char* text, std::int32_t maxBytes);
    // The engine's registered preset adapters by product name; the engine installs it.
    using PresetAdapterLookup = AM_PresetAdapter* (*)(void* context, const char* productName);
    PresetAdapterLookup presetAdapterLookup = nullptr;
    void* presetAdapterContext = nullptr;
    bool adapterRunning = false;
    std::int32_t chunkByteCount = 0;
    // Work buffers of the writer and reader, released with the manager.
    struct PresetBuffer
    {
        std::uint8_t* data = nullptr;
        std::int64_t capacity = 0;
        PresetBuffer() = default;
        PresetBuffer(const PresetBuffer&) = delete;
        PresetBuffer& operator=(const PresetBuffer&) = delete;
        ~PresetBuffer();
        // Keeps the contents only when no growth is needed.
        std::uint8_t* reserve(std::int64_t bytes);
    };
    PresetBuffer presetText;
    PresetBuffer chunkBuffers[8]; // one per reading level; level 0 is the writer's too
    // Re-binds the cells of the core text parameters after their buffers grew.
    void refreshMetaCells();

    // Meta texts: author, description, usage, categories, features, character, bank.
    enum Meta : std::int32_t
    {
        kMetaAuthor = 0,
        kMetaDescription,
        kMetaUsage,
        kMetaCategories,
        kMetaFeatures,
        kMetaCharacter,
        kMetaBank,
        kMetaCount
    };
    char* metaText[kMetaCount] = {};
    std::int32_t metaCapacity[kMetaCount] = {};

    char presetFolder[256] = {};
    char presetFileName[64] = {};
    char guiFileName[64] = {};
    char displayFolder[256] = {};
    char firstAuthor[256] = {};
    char authorChangePreset[128] = {};
    char branchName[256] = {};
    char commitHash[256] = {};
    AM_Name32 apiText;
    AM_Name32 architectureText;
    char coreName[64] = {};
    std::int32_t learnCommand[2] = {0, 0};

    // Integer and real storage of the core parameters the manager holds.
    std::int32_t selectModule = 0, patchFormat = 1, patchCompression = 0, patchNamed = 1, guiScale = 0;
    float ledColour = 0.0f;
    std::int32_t page = 0, midiLearnMode = 1, midiType = 2, pagesOn = 0, guiOpens = 0;
    std::int32_t doNotSaveInstance = 0;
    bool hostStateIO = false;
    std::vector<std::uint8_t> hostVisible; // by parameter id, filled by setHostStateIO
    float outDated = 0.0f;
    float cpuLoad = 0.0f;
    std::int32_t guiScaleSet = 0;
    std::int32_t controlCC[4] = {2, 11, 75, 76};
    std::int32_t mpeTimbreCC = 74;
    std::int32_t mpeTimbreTarget = 1;
    std::int32_t bipolar[4] = {0, 0, 0, 0};
    std::uint32_t bipolarMask = 0;
    float axisCells[8] = {};

private:
    // The steps of readSetting, in the order it takes them (AM_ParaMan_Reader.cpp): the meta
    // block, the preset adapter, the chunk section, the lines (module, parameter and other
    // "key=value" lines, overrides, embedded scripts) and the end of reading (defaults of
    // what the text left out, the adapter's rules, the chunk guard).
    struct SettingRead;
    void readMetaBlock(SettingRead& r);
    void findPresetAdapter(SettingRead& r);
    void readChunkSection(SettingRead& r);
    void readLines(SettingRead& r);
    void readSettingLine(SettingRead& r, char* key, char* value);
    void readModuleLine(SettingRead& r, const char* rawValue);
    bool readParameterLine(SettingRead& r, const char* rawKey, char* value);
    void applyOverride(const char* key, const char* value);
    void endReading(SettingRead& r);
    AM_PresetAdapter* lookupPresetAdapter(const char* product);
    AM_AudioObject* moduleAt(std::int32_t index);
    bool moduleNamed(std::int32_t index, const char* name);
    std::int32_t findModuleNamed(const char* name);
    // A value read from the text, set where it differs and reported to the host.
    void setReadValue(std::int32_t id, float v);

    struct HandOver
    {
        std::int32_t id;
        float value;
        float extra;
        bool immediate;
    };
    // The latest set of one parameter made on another thread, waiting for the audio thread.
    // `bits` holds the value (low word) and the extra (high word) so both are read whole;
    // `state` says whether a set waits and whether it was immediate, and counts the sets
    // above those two bits, so the audio thread sees whether one came while it applied.
    struct PendingSet
    {
        std::atomic<std::uint64_t> bits{0};
        std::atomic<std::uint32_t> state{0};
    };
    static constexpr std::uint32_t kPendingQueued = 1;
    static constexpr std::uint32_t kPendingImmediate = 2;
    static constexpr std::uint32_t kPendingFlags = 3;
    static constexpr std::uint32_t kPendingCount = 4;
    enum RampOwner : std::int32_t
    {
        kOwnerFree = 0,
        kOwnerAudio = 1,
        kOwnerMain = 2
    };

    static void rampKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                           AM_ProcessRecord* record);
    void setParamOwned(std::int32_t id, float value, float extra, bool immediate, AM_ParamInfo& info);
    void plainSet(std::int32_t id, AM_ParamInfo& info, float value, float extra, bool callHookAnyway);
    void callHook(std::int32_t id, AM_ParamInfo& info, float value, float extra);
    enum class Take
    {
        No,
        Fresh,
        Reentrant
    };
    Take acquireRamps(RampOwner who);
    void releaseRamps();
    void drainHandOver();
    // Applies the set waiting in the parameter's slot and clears the slot; false when sets
    // kept coming while it applied them (the slot still waits).
    bool applyHandedOver(std::int32_t id);
    // Whether a set of this parameter does more than store its cell (a change hook, a
    // module notice, the source usage): that part must run where the render sees it.
    bool setTouchesModules(std::int32_t id, const AM_ParamInfo& info) const;
    // Into the parameter's slot, and its id into the ring the ramp step drains when it is not
    // there yet (threads other than the audio thread). Never waits and never fails.
    void handOver(const HandOver& set);
    // Whether a set of this parameter waits in its slot; `value` gets its value then.
    bool pendingValue(std::int32_t id, float& value) const;
    void layoutSharedBlock();
    void buildCoreRecords();
    const AM_ParamInfo* coreRecord(std::int32_t localIndex);
    void buildHostList();
    AM_AudioObject* rootModule();
    AM_AudioObject* moduleOf(const AM_ParamInfo& info);
    void coreChanged(AM_ParameterUpdate& change);
    void resetParamToCurrent(std::int32_t id);
    std::int32_t coreLocal(std::int32_t core) const;
    void setSourceCounter(std::int32_t source, std::uint8_t count, bool bit);

    AM_IParaManEngine* paraEngine;
    std::int32_t numXYAxes;
    std::int32_t targetsPerAxis;
    std::int32_t matrixRows;
    std::int32_t numOwnParameters;
    std::int32_t firstFixed; // index in module of "ModU1"

    // Parameter table.
    std::int32_t numParams = 0;
    std::int32_t numSmoothed = 0;
    std::int32_t numModTargets = 0;
    std::int32_t numHostParameters = 0;
    std::int32_t firstXYTarget = 0;
    bool counted = false;
    AM_ParamInfo* records = nullptr;

    // Shared block.
    std::uint8_t* ownBlock = nullptr;
    std::int32_t blockSize = 0;
    float* values = nullptr;
    void** cells = nullptr;
    std::int32_t* rampIndex = nullptr;
    std::int32_t* activeCount = nullptr;
    std::int32_t* activeList = nullptr;
    RampRecord* ramps = nullptr;
    XYCell* xyCells = nullptr;
    std::int32_t* changeMarker = nullptr;
    std::int32_t* changeList = nullptr;
    std::int32_t* modTargetList = nullptr;
    std::int32_t* hostList = nullptr;
    std::int32_t* axisList = nullptr;
    std::int32_t numAxesFound = 0;
    std::int32_t* changeFlag = nullptr;
    std::int32_t* targetReplaced = nullptr;
    std::int32_t* offsetTargets = nullptr;

    // Ramp hand-over.
    std::atomic<std::int32_t> rampOwner{kOwnerFree};
    // The thread holding the ramps (re-entrant sets from hooks). A member, not a
    // thread-local: a thread-local of a library a host loads is allocated on each thread's
    // first touch, which would be the first block on a new audio thread.
    std::atomic<std::thread::id> rampOwnerThread{};
    PendingSet* pending = nullptr;          // one per parameter
    std::int32_t* ring = nullptr;           // ids of waiting slots, room for every parameter and one
    std::uint32_t ringCapacity = 0;         // a power of two
    std::atomic<std::uint32_t> ringHead{0}; // written by the main thread
    std::atomic<std::uint32_t> ringTail{0}; // written by the audio thread
    std::atomic_flag ringProducer = ATOMIC_FLAG_INIT;
    std::atomic<std::thread::id> audioThread{};
    HandOver* deferred = nullptr; // audio thread only
    std::int32_t numDeferred = 0;

    // Core parameter records: fixed ones built once, formatted ones into a scratch record.
    AM_ParamInfo scratch{};

    // Modulation sources.
    std::vector<AM_ModSourceEntry> sources;
    std::vector<AM_Name32> sourceNames;
    std::vector<AM_ModSourceEntry> vcaSources;
    std::vector<AM_Name32> vcaNames;
    std::vector<std::int32_t> sourceOffsets, sourceSizes, vcaSourceIndex;
    std::vector<std::int32_t*> vcaSelectorCells;
    std::uint32_t sourceMasks[2] = {0, 0};
    std::uint8_t usage[kUsageSources + 1] = {};
    std::uint32_t usageBits[2] = {0, 0};

    // Matrix rows (cells of their five parameters).
    std::vector<float> matrixCells;

    // Meters.
    std::vector<std::int32_t> meterIds;
    std::vector<float> meterLast;
    std::int32_t meterInterval = 2048;
    std::int32_t meterCounter = 0;
    AM_ParameterChangeListener* listener = nullptr;

    // The text writer's chunk marks, by parameter id (main thread).
    std::vector<std::uint8_t> chunkMarks;

    // Snapshot, complex updates and levels.
    std::uint8_t* snapshot = nullptr;
    std::int32_t snapshotCapacity = 0;
    std::int32_t complexQueue[kComplexQueueSlots] = {};
    std::int32_t complexResult = 0;
    std::uint8_t levels[16] = {};

    ParamKeyWords* keyWords = nullptr;
    std::int32_t readPosition = 0;
    std::int32_t program = 0;
    std::int32_t selection = 0;
    std::int32_t lastModuleFound = 0;
    std::int32_t lastParameterFound = -1;

public:
    static constexpr std::int32_t kSnapshotCapacity = 1 << 20;
    void setSnapshotCapacity(std::int32_t capacity);
};
