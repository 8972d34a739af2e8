#pragma once

// AM_AudioObject: the base of every audio module, circuit, the parameter manager and
// the message queue.
//
// Where a module sits
// -------------------
// A module is an AM_Tree node. The engine adds its modules to the main circuit (a
// container); the voice circuit is a container inside it whose children run once per
// sounding voice. Children take their parent's tag and its object host (the "boss").
// The flags word of AM_Object holds the module's kind bits (kAM_*) and doubles as the
// broadcast mask: mask 2 (kAM_IsAudioObject) reaches every module.
//
// How engage wires the tree (main thread, rendering held off)
// -----------------------------------------------------------
// The engine drives numbered broadcasts through its object host; each module advances a
// counter that the engine owns, so indices follow registration order:
//   12 / 11  ranges of modulation-source values and sources (counters start at 1; 11
//            also sets the module's source bits, see modSourceMask)
//   26       circuit indices (containers only)
//   memory   computeParameterTotal + computeStateTotal on the main circuit, one block,
//            then assignMemory, which ends in every module's memoryAssigned
//   14 / 15  module indices, then the table of module pointers
//   chains   linkMidiChain / linkGateChain in tree order
//   34(25), 10, 27  each module answers 25, fills its module-table entry, its circuit slot
//   13       modulation-source names, after the parameter manager set parameterOffset
//   updateAll (children, siblings, self) and resetAll
//
// Parameters
// ----------
// A module declares numParameters records (getLocalParameterInfo) from a static table.
// The tree index numbers a module's own parameters first, then its children's subtrees
// in child order, then (when the walk started on this module) its following siblings'.
// The parameter manager copies every record with copyParameterInfo into its global
// array; the global id of a module's parameter is parameterOffset + local index. Values
// live in storage cells that getParameterPointer answers (usually inside the parameter
// block). Changes arrive through parameterChanged, from the main thread (editor,
// presets, scripts) or the audio thread (host automation), never both at once for one
// module unless the module guards itself (AM_SimpleAudioObject does).
//
// Memory layout
// -------------
// All state and parameter memory of the whole tree is one block that engage allocates
// once. For each module:
//   state:      S = getStateSize() rounded up to 16, times numInstances. A container
//               with numVoiceCopies n reserves n back-to-back copies of all its
//               children's state; copy k of any module inside lies k x copyStride bytes
//               behind copy 0, and setVoiceCopies fills the copies from copy 0.
//               stateTotal(m) = S x numInstances + n x stateTotal(firstChild)
//                               + stateTotal(nextSibling)
//   parameters: P = getParameterBlockSize() rounded up to 16, shared by all copies.
//   shared:     large buffers (delay lines) that several modules use are a
//               SharedMemoryRecord outside the block, reference-counted by users.
// Every share starts on a 16-byte boundary so kernels can use aligned vector loads.
// The block must outlive the tree: simple modules build their voice objects inside it
// and destroy them in place, so the engine deletes the main circuit before freeing it.
//
// Threads
// -------
// Construction, add, engage, memory assignment, updateAll, resetAll and destruction run
// on the host's main thread while the engine holds rendering off. Kernels (from
// getProcessFunction), process, isActive, isActiveFor, getStateMemory and the
// modulation-list walk run on the audio thread: they allocate nothing, take no lock and
// never throw. The engine's random words are shared without a lock.
//
// Events
// ------
// Each module is also a link of the MIDI event chain (host events, tree order) and of
// the gate event chain (voice events of the voice circuit); it joins a chain only when
// its kAM_MidiChainMember / kAM_GateChainMember flag is set at engage.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_IAudioObjectEngine.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_Tree.h"
#include "DovuvUzuzuzuFrame/CircuitModule.h"
#include "ObjectLibrary/AM_ValueToString.h"

struct AM_Name32;
class AM_AudioObjectMethod;

// Module kind bits of the flags word.
enum AM_AudioObjectFlags : std::uint32_t
{
    kAM_IsAudioObject = 1u << 1,
    kAM_IsContainer = 1u << 2,
    kAM_ParameterHolder = 1u << 3, // the parameter manager and its message queue
    kAM_MultiInstance = 1u << 4,
    kAM_GatedByModulation = 1u << 5,
    kAM_InCircuit = 1u << 8,
    kAM_MidiChainMember = 1u << 17,
    kAM_GateChainMember = 1u << 18,
    kAM_Switchable = 1u << 24,
    kAM_AlwaysActive = 1u << 25,
    kAM_NoModSourceCopy = 1u << 30,
};

// A buffer that several modules share (delay lines). The last user frees it.
struct SharedMemoryRecord
{
    void* data;
    std::int32_t size;
    class AM_AudioObject* owner;
    std::int32_t users;
};

// One entry of the engine's module table; each module fills its own at kMsg_ModuleTable.
struct AM_ModuleTableEntry
{
    char shortName[32]; // the whole short-name area, aliases included
    char longName[24];  // the name after "XXX: "
    std::int32_t moduleIndex;
    std::int32_t tag;
    std::int32_t infoValue;
    std::int16_t members[32]; // circuits: module indices of their members, -1 = none
    std::uint8_t hasAlias;
    std::uint8_t hasParameters;
};

// Bits of a modulation-source record's flags word.
enum AM_ModSourceFlags : std::uint32_t
{
    kSource_Masked = 0x1,          // collected into the engine's pair of 23-bit source masks
    kSource_RestrictedSet1 = 0x2,  // selectors of group 14 may choose only these
    kSource_RestrictedSet2 = 0x4,  // selectors of group 2 may choose only these
    kSource_PerVoice = 0x8,        // one value per voice in the source buffer
    kSource_GroupMask = 0xF0000,   // group number 1..15; a group's first source is its selectors' default
    kSource_GroupShift = 16,
    kSource_DefaultVca = 0x100000, // the default among the VCA sources
    kSource_Vca = 0x400000,        // also listed, in order, among the VCA sources
    kSource_AltDefault = 0x800000, // default of the selectors with kParam_SelectorAltDefault
    kSource_Unfilled = 0xFFFFFFF,  // the whole word: no module filled the record
    kSource_BaseGroup = 10u << kSource_GroupShift, // group 10: what a module base and a circuit write for their sources
};

// One modulation-source name record of the engine's source table.
struct AM_ModSourceName
{
    char name[24];
    std::uint32_t flags;
    std::int32_t set;
};
static_assert(sizeof(AM_ModSourceName) == 32);

// The record the parameter manager hands to a module's change hook. The hook may rewrite
// value (a rewritten value of a parameter reference becomes its plain value).
struct AM_ParameterUpdate
{
    std::int32_t localIndex;
    float value;
    float extra;
};

// What a message-queue object reports about the message it is delivering (kMsg_InterCom).
class AM_IInterComMessage
{
public:
    virtual ~AM_IInterComMessage() = default;
    virtual const char* getSubject() const = 0;
    virtual const char* getBody() const = 0;
};

class AM_AudioObject : public AM_Tree, public AM_MidiEventChain, public AM_GateEventChain
{
public:
    static constexpr std::int32_t kNameSize = 32;
    static constexpr std::int32_t kMaxShortName = 7;
    // The frames of one sub-block: the engine renders in whole sub-blocks, and the voices'
    // modulation, ramps and lane rows are laid out by it.
    static constexpr std::int32_t kSubBlock = 16;

    AM_AudioObject(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_AudioObject() override;

    // --- AM_Object / AM_Tree operations -------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    const char* getName() const override;
    AM_AudioObject* asAudioObject() override { return this; }
    void add(AM_Tree* module) override;

    // --- module operations, in table order -----------------------------------------
    virtual void debugCheckpoint(const char* label);
    virtual std::int32_t getStateSize() = 0;
    virtual std::int32_t getParameterBlockSize() = 0;
    virtual std::int32_t getLatency();
    virtual std::int32_t getTotalLatency();
    virtual bool wantsParameterCopy();
    virtual void update();
    virtual void setAutomationBase(std::int32_t base);
    virtual std::int32_t getAutomationBase();
    virtual void voicesReplicated();
    virtual void* getSharedMemory(std::int32_t bytes);
    virtual void useSharedMemory(SharedMemoryRecord* record);
    virtual bool matchesShortName(const char* text);
    virtual const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex);
    // An empty value text leaves the display to the engine's generic converter.
    virtual AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                        std::int32_t option);
    virtual AM_ValueToString::ValueString valueToUnitString(std::int32_t localIndex, float value,
                                                            std::int32_t option);
    // The unit text a host shows: digits enough to set the value back from the text, where
    // the editor's rounding leaves too few. The editor's text unless a module knows better.
    virtual AM_ValueToString::ValueString valueToHostUnitString(std::int32_t localIndex, float value,
                                                                std::int32_t option);
    virtual std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table);
    virtual void* getParameterPointer(std::int32_t localIndex);
    virtual float getParameterFloat(std::int32_t localIndex);
    virtual void* getParameterData(std::int32_t localIndex);
    virtual void parameterChanged(AM_ParameterUpdate& change);
    virtual void setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count);
    virtual bool ownsComplexValue(std::int32_t localIndex);
    virtual void setParameterValue(std::int32_t localIndex, float value, bool notify);
    virtual float getParameterValue(std::int32_t localIndex);
    virtual std::vector<std::string> getParameterShortNames();
    virtual std::map<std::string, std::string> getParameterLabels();
    virtual AM_AudioObjectMethod* getMethod(const char* name, std::int32_t length);
    virtual bool writeMethodParameter(std::int32_t localIndex, const char* path, std::int32_t components,
                                      double value);
    virtual bool readMethodParameter(std::int32_t localIndex, const char* path, std::int32_t components,
                                     double& value);
    virtual bool callMethod(std::int32_t localIndex, const char* path, std::int32_t components);
    virtual std::int32_t getParameterOffset();
    virtual AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record);
    virtual void process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                         AM_ProcessRecord* record);
    virtual bool hasModulationSources();
    // --- voices rendered together (voice circuit, audio thread) -------------------------
    // A per-voice module whose voices cost less rendered side by side answers true. The
    // circuit then runs each voice's modules in two passes around it: while it has set
    // setRecordingVoices, the module's process may keep the voice's slice (its modulated
    // parameters, inputs and range) in the voice's own state instead of rendering it, and
    // answers so in voiceRecorded. Once every voice of the slice has been through the first
    // pass, renderRecordedVoices renders the kept voices of one range together, reading
    // each voice's modulation rows from `modulation[k]` (`rows` rows of 16 values); then,
    // per voice, restoreRecordedVoice puts its channels into the slice buffers as its own
    // process would have left them, and the modules after it run.
    virtual bool groupsVoices();
    virtual bool voiceRecorded(void* state);
    virtual void renderRecordedVoices(void* const* states, const float* const* modulation, std::int32_t rows,
                                      std::int32_t count, std::int32_t start, std::int32_t length,
                                      AM_ProcessRecord* record);
    virtual void restoreRecordedVoice(CircuitModule* entry, AM_ProcessRecord* record);
    void setRecordingVoices(bool on) { recordingVoices = on; }
    bool isRecordingVoices() const { return recordingVoices; }
    virtual void reset();
    virtual void getModulationSourceName(std::int32_t source, AM_ModSourceName* out);
    virtual void setTag(std::int32_t tag, bool toChildren, bool toSiblings);
    virtual std::int32_t getTag();
    virtual bool isContainer();
    virtual void setSmoothing(bool running);
    virtual bool isSmoothing();
    virtual bool keepsModulationInRange();
    // A modulation list is the first slot record of the parameter processors that
    // modulate this module's parameters.
    virtual void* setModulationList(void* list, std::uint64_t key);
    virtual void* getModulationList();
    virtual void* getLatestModulationList();
    virtual const char* getCpuReportText();
    virtual void setTestValue(float* value);
    virtual void printTest(const char* label);
    virtual void randomize(float amount);
    virtual std::int32_t getLinkedModules(std::vector<AM_AudioObject*>& out);
    virtual AM_MidiEventChain* linkMidiChain(AM_MidiEventChain* last);
    virtual AM_GateEventChain* linkGateChain(AM_GateEventChain* last);
    virtual std::string getBaseName();
    virtual std::string getShortNameWithoutIndex();
    virtual void assignMemory(std::uint8_t** stateCursor, std::uint8_t** parameterCursor,
                              AM_ProcessRecord* record);
    virtual void memoryAssigned(AM_ProcessRecord* record);
    virtual void updateAll();
    virtual void setVoiceCopies(std::int32_t count, std::int32_t stride);
    virtual std::int32_t getNumParameters(bool tree);
    virtual const AM_ParamInfo* getParameterInfo(std::int32_t treeIndex);
    virtual void copyParameterInfo(std::int32_t treeIndex, AM_ParamInfo* out);
    virtual void* getTreeParameterPointer(std::int32_t treeIndex);
    virtual void setParameterOffset(std::int32_t offset);
    // Final and inline: the voice circuits place every module's state for every voice and
    // slice through it, where a call and the stride's division cost more than the rest of the
    // placement. The first copy needs no stride.
    virtual void* getStateMemory(std::int32_t instance) final
    {
        if (numInstances < 1 || !stateMemory) return nullptr;
        if (instance == 0) return stateMemory;
        return stateMemory + static_cast<std::ptrdiff_t>(instance) * (stateWords / numInstances) * 4;
    }
    virtual void* getParameterBlock();
    virtual void resetAll();
    virtual void randomizeAll(float amount);
    virtual std::int32_t getModuleIndex();
    virtual bool isActiveFor(const AM_ProcessRecord* record);
    virtual bool isActive(std::int32_t moduleIndex);
    virtual bool isActiveSelf();
    virtual void setAlwaysActive(bool always);
    virtual bool keepsLatencyWhenInactive();
    virtual std::int32_t getInactiveLatency();
    virtual void executeCommand(const char* command, const char* argument);
    virtual bool getNamedValue(const char* name, float& value, std::int32_t voice);
    virtual std::int32_t getNumChannels();
    virtual void setIoChannelOffsets(std::int32_t inputOffset, std::int32_t outputOffset);
    virtual std::int32_t getInputChannelOffset();
    virtual std::int32_t getOutputChannelOffset();
    virtual bool hasMeter();
    virtual float getMeterValue(std::int32_t channel, std::int32_t kind);
    virtual bool belongsToCircuit(AM_AudioObject* circuit);
    // Whether, between two memory assignments, every cell getParameterPointer answers depends
    // only on the local index and where the parameter block lies, getParameterBlock answers
    // that block, and getParameterBlockSize and keepsModulationInRange do not change. A
    // parameter processor then finds a target cell once and keeps its offset. False unless a
    // module states it.
    virtual bool hasFixedParameterCells();

    // --- non-virtual helpers --------------------------------------------------------
    static AM_AudioObject* findByLongName(AM_Tree* node, const char* text);
    static AM_AudioObject* findByShortName(AM_Tree* node, const char* text);
    static AM_AudioObject* findByIndex(AM_Tree* node, std::int32_t moduleIndex);
    bool isIndexed();

    // Engage's two memory totals; they also store stateWords and parameterWords of every
    // module they visit.
    std::int64_t computeStateTotal();
    std::int64_t computeParameterTotal();
    // Counts memory assignments of any module (every assignMemory adds one); a value kept
    // from an earlier count may point into memory that has moved.
    static std::uint32_t memoryGeneration() { return memoryAssignments.load(std::memory_order_acquire); }

    // One draw of the engine's shared generator, in [0, 1).
    static float drawRandom(std::int32_t* state);

    const char* getShortName() const { return shortName; }
    char* getShortNameArea() { return shortName; }
    AM_IAudioObjectEngine* getEngine() const { return engine; }
    AM_AudioObject* getParentModule() const;
    AM_AudioObject* firstChildModule() const;
    AM_AudioObject* nextModule() const;
    SharedMemoryRecord* getSharedMemoryRecord() const { return sharedMemory; }

    // --- fields ---------------------------------------------------------------------
    std::int32_t latency = 0;
    std::uint64_t modulationKey = 0xFFFFFFFFull;
    void* modulationList = nullptr;
    void* latestModulationList = nullptr;
    float* testValue = nullptr;
    std::uint8_t enabled = 1;
    void* userPointer = nullptr;

protected:
    AM_IAudioObjectEngine* engine;
    char name[kNameSize] = {};
    char shortName[kNameSize] = {};

public:
    std::uint8_t hasAlias = 0;
    std::int32_t stateWords = 0;
    std::int32_t parameterWords = 0;
    std::int32_t numVoiceCopies = 1;
    std::int32_t copyStride = 0;
    std::int32_t copyCount = 1;
    std::int32_t numParameters = 0;
    std::int32_t numChannels = 1;
    std::int32_t inputChannelOffset = 0;
    std::int32_t outputChannelOffset = 0;
    std::int32_t numInstances = 1;
    std::int32_t numModSources = 0;
    std::int32_t firstModSource = 0;
    std::int32_t numModSourceValues = 0;
    std::int32_t firstModSourceValue = 0;
    std::uint32_t modSourceMask[2] = {0, 0};
    std::int32_t parameterOffset = 0;
    std::int32_t moduleIndex = 0;
    std::int32_t tag = -1;
    std::int32_t circuitIndex = -1;
    std::int32_t smoothingCount = 0;
    std::int32_t automationBase = 0;
    std::uint8_t* stateMemory = nullptr;
    std::uint8_t* parameterBlock = nullptr;
    SharedMemoryRecord* sharedMemory = nullptr;

    // Kept by the circuit that times its modules.
    std::uint64_t timedPosition = 0;
    std::uint64_t timedSubBlocks = 0;
    std::uint64_t timedNanoseconds = 0;
    std::uint64_t largestSubBlockNanoseconds = 0;
    float averageLoad = 0.0f;
    float peakLoad = 0.0f;
    std::uint8_t timingEnabled = 0;
    // Set by the voice circuit around its first pass (see groupsVoices).
    bool recordingVoices = false;

    std::int32_t infoValue = -1;

private:
    inline static std::atomic<std::uint32_t> memoryAssignments{0};

    bool locateParameter(std::int32_t treeIndex, AM_AudioObject*& owner, std::int32_t& localIndex);
    void setSourceBits();
    static void defaultKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                              AM_ProcessRecord* record);
};
