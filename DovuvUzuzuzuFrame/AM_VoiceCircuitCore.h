#pragma once

// AM_VoiceCircuitCore: the voice manager behind AM_VoiceCircuit.
//
// Data flow (everything on the audio thread, inside the engine's render)
// ----------------------------------------------------------------------
//   processEvent (events of the current slice, in time order)
//     note bookkeeping: the note history (256 entries), held, sustained and key counts
//     triggerVoices: which voices take a note-on or give up a note-off; the decision is
//       only scheduled: the voice's state and its eventDelay (sub-blocks into the slice)
//   processVoices (once per slice or part of one, start and length in sub-blocks)
//     orders the voices, renders each up to its event, advances its state at the event
//     (start, release, fast release), renders the rest; a render fills the circuit's
//     eight per-voice sources at control rate (4 values per sub-block) and runs the
//     voice's modules through runVoiceModules; then the note counter reports the keys
//     that no voice sounds any more.
//
// A voice is a slot of 16; Voice Stack groups consecutive slots into clusters whose
// first slot (the head) carries every decision. With ContinuousEnv on only as many
// clusters as the polyphony allows take part; with it off all slots take part and the
// polyphony is held by fast releases of the oldest clusters.
//
// The derived circuit supplies the engine-facing hooks (voice events for the gate
// chain, host callbacks, boss messages, engine events and the module run); the core
// itself touches no engine object, so it can be driven alone.
//
// Nothing here allocates, locks or throws; every table is fixed and every search is
// bounded by the 256 history entries or the 16 voices. Events with channels beyond 15
// or keys that round outside 1..127 are ignored rather than indexing past the tables.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_Messages.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitParams.h"
#include "simd/Ramp.h"

class AM_TuningClient;
class AM_VoiceCircuitCore;

// The note counter with the voice circuit as the one that knows which notes sound.
class VoiceCircuit_NoteCountOps : public iNoteCountOperator
{
public:
    std::int32_t countSoundingNotes(std::int32_t channel, std::int32_t key) override;
    void noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId) override;
    void updateAll();
    void attach(AM_VoiceCircuitCore* owner);

    AM_MultiChannelMIDI_NoteCount counter; // first member: the engine's event sink
    AM_VoiceCircuitCore* circuit = nullptr;
};

// The process-wide generator of the Random source, shared by every engine. Each draw
// advances both words in one atomic step, so engines rendering on different threads
// never tear the state; on one thread the sequence is the plain one.
namespace AM_VoiceRandom
{
float draw();                                  // uniform in [-1, 1)
void seed(std::uint32_t s0, std::uint32_t s1); // for tests; both 0 at load
} // namespace AM_VoiceRandom

class AM_VoiceCircuitCore
{
public:
    static constexpr std::int32_t kVoices = 16;
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kKeys = 128;
    static constexpr std::int32_t kHistory = 256;
    static constexpr std::int32_t kStates = 8;
    static constexpr std::int32_t kSources = 8;
    static constexpr std::int32_t kTicksPerSubBlock = 4;
    static constexpr std::int32_t kTicksPerSlice = 16;
    static constexpr std::int32_t kNoEvent = 0x7fffff00; // just below the largest int32
    static constexpr std::int32_t kNoFade = 1024;
    static constexpr std::int32_t kMaxModBuffers = 64;
    static constexpr std::int32_t kReleaseFadeSubBlocks = 111;
    static constexpr std::int32_t kFastFadeSubBlocks = 28;
    static constexpr std::int32_t kChangeFadeSubBlocks = 31;

    enum VoiceState : std::int32_t
    {
        scheduleStart = 0,
        running = 1,
        holdingCandidate = 2, // never a voice state: the tables' slot of the holding candidate
        scheduleRelease = 3,
        released = 4,
        scheduleFastRelease = 5,
        fastReleasing = 6,
        idle = 7,
    };
    enum Mode : std::int32_t
    {
        kPoly = 0,
        kMono = 1,
        kLegato = 2,
        kDuo = 4,
    };
    enum Source : std::int32_t
    {
        kSrcGate,
        kSrcVelocity,
        kSrcPressure,
        kSrcKeyFollow,
        kSrcKeyFollow2,
        kSrcAlternate,
        kSrcRandom,
        kSrcStackVoice,
    };

    // A linear control-rate ramp (the per-voice controller and pressure smoothers).
    using Ramp = Simd::CountedRamp<float>;

    // The parameters' cells and a few words of the circuit's own. A set on the host's or
    // the editor's thread writes a cell while the voices read it on the audio thread, and a
    // hook run on the audio thread writes cells the other threads read back as values: the
    // cells are read and written through AM_SharedCell, the circuit's own words plainly.
    struct VoiceParameters
    {
        std::int32_t voices;
        std::int32_t stack;
        std::int32_t mode;
        std::int32_t modeIndex;
        std::int32_t glideMode;
        float glide, glide2, glideRange;
        std::int32_t bendUp, bendDown;
        std::int32_t drift;
        std::int32_t tuningMode;
        // Holds the whole text its parameter allows, so a name never runs into the table.
        char tuningName[AM_VoiceCircuitParams::kTuningNameBytes];
        float tuningTable[128];
        std::int32_t transpose;
        float fineTune;
        float stackOffset[8];
        std::int32_t sourceBase;
        std::int32_t voiceSlots;
        std::int32_t voiceStride;
        std::int32_t continuousEnv;
        std::int32_t priority;
        std::int32_t multiCore;
        std::int32_t internalNote, internalVel;
        std::int32_t modWheelBuffer;
        float mpeBendRange;
        std::uint32_t keyPressed[4];
        std::int32_t scaleMask;
    };

    struct voiceData
    {
        std::int32_t index;
        std::uint32_t age;
        std::int32_t state;
        std::int32_t previousState;
        std::int32_t playing;
        std::int32_t eventDelay;
        bool freshStart;
        std::int32_t gate;
        std::int32_t gateOffTime;
        bool legatoNote;
        bool wasFading;
        bool clearModValues;
        std::int32_t channel;
        std::int32_t stackIndex;
        std::int32_t keyA, keyB;
        std::int32_t glideFromA, glideFromB;
        float pitchA, pitchB;
        float velocity;
        std::int32_t noteChannel, noteStackIndex, noteKeyA, noteKeyB;
        float noteKeyAValue, noteKeyBValue;
        std::int32_t noteVelocity;
        std::int32_t fadeCount;
        float alternate, random, stackSpread;
        float glideProgressA, glideProgressB;
        float glideStartA, glideStartB;
        float gateLevel;
        float fadeStep;
        std::int32_t pressureFollow;
        Ramp pressure;
        Ramp controllers[4];
        float controllerValues[4];
        float modValues[kMaxModBuffers];
        float alternateAtStart;
        bool releasePending;
        std::int32_t releaseDelay;
    };

    struct HistoryEntry
    {
        std::int32_t channel;
        float key;
        float velocity;
    };

    AM_VoiceCircuitCore();
    virtual ~AM_VoiceCircuitCore() = default;
    AM_VoiceCircuitCore(const AM_VoiceCircuitCore&) = delete;
    AM_VoiceCircuitCore& operator=(const AM_VoiceCircuitCore&) = delete;

    // --- configuration (main thread) ---------------------------------------------------
    void setContinuousEnvelopeDefault(std::uint8_t on);
    void setEightStepVoiceList(bool on) { eightStepVoiceList = on; }
    void setTuningClient(AM_TuningClient* client) { tuningClient = client; }
    void setSampleRate(float rate, std::int32_t hostBlock);
    // Voices, Voice Stack, Mode and Note Priority; runs the change handling.
    void setVoiceConfiguration(std::int32_t voicesIndex, std::int32_t stack, std::int32_t modeIndex,
                               std::int32_t priority);
    // Sources whose stored voice values decide a continuing start (none: always continuing).
    void setContinuingSources(const std::int32_t* buffers, std::int32_t count);
    // Modulation buffers of the modules behind the circuit's sources, cleared at a fresh start.
    void setModuleBufferRange(std::int32_t first, std::int32_t end);
    // Engine buffer index of the circuit's first source (the voices' stored values are
    // kept by engine buffer index).
    void setOwnSourceBase(std::int32_t base)
    {
        ownSourceBase = std::max(0, std::min(base, kMaxModBuffers - kSources));
    }
    // Initialises every voice and the tables, as the circuit's preparation does.
    void prepareVoices();
    void resetVoices(bool inPresetMorph);
    void resetControllers();

    // --- events (audio thread) ---------------------------------------------------------
    void processEvent(std::int32_t type, std::int32_t channel, float key, float value, std::int32_t timestamp,
                      std::int32_t tag);
    void releaseSustainedNotes(std::int32_t channel, std::int32_t timestamp);

    // --- bookkeeping ---------------------------------------------------------------------
    void registerNoteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity);
    void removeHistoryEntry(HistoryEntry& entry);
    std::int32_t registerNoteOff(std::int32_t channel, std::int32_t key);
    void updateKeyPressedBits();
    std::int32_t countNotes(std::int32_t channel, std::int32_t key);
    void compactHistory();
    HistoryEntry* findPriorityNote(std::int32_t channel, std::int32_t& count);
    bool getHistoryKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high);
    bool getHeldKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high);

    // --- allocation ----------------------------------------------------------------------
    std::int32_t getPolyphony() const;
    std::int32_t getClusterSize() const;
    std::int32_t getNumClusters() const;
    std::int32_t getMaxVoiceClusters();
    bool isMonoMode() const { return pp->mode != kPoly; }
    bool isPolyMode() const { return pp->mode == kPoly; }
    void classifyVoices(bool unused);
    std::int32_t findNearestVoice(std::int32_t key);
    voiceData* findVoiceToUse(std::int32_t key);
    voiceData* findMonoVoice(std::int32_t channel, std::int32_t keyA, std::int32_t keyB);
    bool returnToHeldNote(std::int32_t channel, std::int32_t key, std::int32_t velocity,
                          std::int32_t timestamp);
    void releaseOldest(std::int32_t key);
    void releaseIfKeyUp(voiceData& v);
    void triggerVoices(std::int32_t channel, float key, float velocity, std::int32_t timestamp,
                       std::int32_t tag = -1);

    // --- processing ----------------------------------------------------------------------
    float noteToPitch(float key, std::int32_t voice, std::int32_t channel);
    float getTunedInterval(float semitones, std::int32_t voice, bool useKeyB);
    float normalisedPitch(const voiceData& v, float pitch, float bend) const;
    // The stack offset, bend and fine-tune share of the normalised pitch.
    float pitchOffsetTerm(const voiceData& v, float bend) const;
    // One slice or part of one: returns what the note counter's update returned.
    void processVoices(std::int32_t start, std::int32_t length);
    // lastOfSlice: the voice's last range of this processVoices call, whose later modules
    // the derived circuit may leave for finishDeferredVoices.
    void renderVoice(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender,
                     bool isCurrentVoice, bool lastOfSlice = false);

    // --- results the derived circuit and tests read -------------------------------------
    // Values of the circuit's sources of the voice last rendered, per control tick of the slice.
    const float* sourceRow(std::int32_t source) const { return sourceRows[source]; }
    const float* controllerRow(std::int32_t which) const { return controllerRows[which]; }
    voiceData& voice(std::int32_t k) { return voicesData[k]; }
    const voiceData& voice(std::int32_t k) const { return voicesData[k]; }
    VoiceParameters& parameters() { return *pp; }
    std::int32_t getCurrentVoice() const { return currentVoice; }
    std::int32_t getSoundingVoices() const { return soundingVoices; }
    std::int16_t heldCountOf(std::int32_t channel, std::int32_t key) const { return heldCount[channel][key]; }
    std::int16_t sustainedCountOf(std::int32_t channel, std::int32_t key) const
    {
        return sustainedCount[channel][key];
    }
    std::uint8_t keyCountOf(std::int32_t key) const { return keyCount[key]; }
    float keyPressureOf(std::int32_t channel, std::int32_t key) const { return keyPressure[channel][key]; }
    bool keyPressedBit(std::int32_t key) const { return (pp->keyPressed[key >> 5] >> (key & 31)) & 1u; }
    VoiceCircuit_NoteCountOps& noteCounting() { return noteCountOps; }
    // Host callback opcode 9 for a note whose voice stopped, with the host's note id (-1: none).
    void reportNoteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId);
    // Messages 83/84 as notes start and the last sounding note ends.
    void reportNoteActivity(bool noteStarted);
    // A voice event seen on the gate chain: opens or closes the voice's gate bit.
    void gateEvent(std::int32_t voiceNumber, std::int32_t kind);
    std::int32_t* getOpenGateBits() { return &openGateBits; }
    void setActivitySuppressed(bool on) { activitySuppressed = on; }
    // The last diagnostic text and how many there were (the audio thread writes no log).
    const char* getLastDiagnostic() const { return lastDiagnostic.load(std::memory_order_relaxed); }
    std::uint32_t getDiagnosticCount() const { return diagnosticCount.load(std::memory_order_relaxed); }
    float pitchWheelMeter = 0.0f;
    float modWheelMeter = 0.0f;

protected:
    // --- hooks of the derived circuit ------------------------------------------------------
    virtual void sendVoiceEvent(AM_GateRecord& gate) { (void)gate; }
    virtual void hostCallback(std::int32_t opcode, std::intptr_t value)
    {
        (void)opcode;
        (void)value;
    }
    // The ended-note report; the derived circuit hands the note id on with it.
    virtual void hostNoteEnded(std::intptr_t packed, std::int32_t noteId)
    {
        (void)noteId;
        hostCallback(9, packed);
    }
    virtual void notifyBossMessage(std::uint32_t message) { (void)message; }
    // Runs the voice's modules over the range; answers whether a module ended the voice.
    virtual bool runVoiceModules(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender)
    {
        (void)v;
        (void)start;
        (void)length;
        (void)idleRender;
        return false;
    }
    enum class ModulesRun
    {
        kRan,
        kEnded,    // a module ended the voice
        kDeferred, // the modules from a grouping module on run in finishDeferredVoices
    };
    // Runs the voice's modules over the range like runVoiceModules; with mayDefer it may
    // stop at a module that renders voices together and leave the rest of the voice for
    // finishDeferredVoices.
    virtual ModulesRun startVoiceModules(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender,
                                         bool mayDefer)
    {
        (void)mayDefer;
        return runVoiceModules(v, start, length, idleRender) ? ModulesRun::kEnded : ModulesRun::kRan;
    }
    // Finishes the deferred voices, in the order given, once every voice of the range has
    // been started; ended[k] answers whether a module ended voices[k]. keepLastRows: the
    // slice's last render was not deferred, so the modulation rows it left must still be
    // there afterwards.
    virtual void finishDeferredVoices(const std::int32_t* voices, std::int32_t count, bool* ended,
                                      bool keepLastRows)
    {
        (void)voices;
        (void)keepLastRows;
        for (std::int32_t k = 0; k < count; ++k)
            ended[k] = false;
    }
    // MPE bend range for the engine, when the host's range arrives on channel 0.
    virtual void storeEngineMpeRange(float semitones) { (void)semitones; }
    // Applies the modulation of the circuit's own parameters for one voice; answers
    // whether anything was applied, and then endVoiceModulation puts the values back.
    virtual bool beginVoiceModulation(voiceData& v, std::int32_t lastTick)
    {
        (void)v;
        (void)lastTick;
        return false;
    }
    virtual void endVoiceModulation(voiceData& v) { (void)v; }
    // Moves the parameters to `storage`, starting from the values set before the move
    // (an earlier storage may already be gone when the engine lays out memory again).
    void useParameterStorage(VoiceParameters* storage)
    {
        if (!storage || storage == pp) return;
        *storage = ownParams;
        pp = storage;
    }
    virtual void diagnostic(const char* text, std::int32_t a = 0, std::int32_t b = 0);

    void tellListener(voiceData& v, std::int32_t kind, float velocity, std::int32_t key, std::int32_t channel,
                      float pitch);
    void stamp(voiceData& v) { v.age = ++ageCounter; }
    void advance(voiceData& v, bool atEvent);
    // Answers whether the start took effect (false while a fade comes first).
    bool startNote(voiceData& v, std::int32_t delay, std::int32_t rangeLength);
    void fadeOut(voiceData& v, float step, std::int32_t subBlocks);
    // What renderVoice does once the voice's modules are through.
    void endRender(voiceData& v, bool ended);
    void noteOffNow(std::int32_t channel, std::int32_t key, std::int32_t timestamp);
    // key -1: every key of the channel.
    void chokeNotes(std::int32_t channel, std::int32_t key, std::int32_t timestamp);
    std::int32_t startKind(const voiceData& v) const;

    // circuit-level state
    std::uint32_t ageCounter = 0;
    HistoryEntry noteHistory[kHistory] = {};
    std::int32_t historyHead = 0;
    std::uint8_t sustainOn[kChannels] = {};
    std::int16_t sustainedCount[kChannels][kKeys] = {};
    std::int16_t heldCount[kChannels][kKeys] = {};
    float channelModWheel[kChannels] = {};
    float channelPitchBend[kChannels] = {};
    float channelControlA[kChannels] = {};
    float channelControlB[kChannels] = {};
    float keyPressure[kChannels][kKeys] = {};
    std::int32_t lastVoiceOnChannel[kChannels] = {};
    float lastPitchA[kChannels];
    float lastPitchB[kChannels];
    std::int32_t monoVoiceOnChannel[kChannels];
    voiceData* oldest[kStates] = {};
    voiceData* newest[kStates] = {};
    std::int32_t oldestIndex[kStates] = {};
    std::int32_t newestIndex[kStates] = {};
    std::uint32_t minAge[kStates] = {};
    std::uint32_t maxAge[kStates] = {};
    std::int32_t countByState[kStates] = {};
    bool eightStepVoiceList = false;
    bool continuousEnvelopeDefault = true;
    bool activitySuppressed = false;
    std::int32_t modeCache[4] = {-1000, -1000, -1000, -1000};
    // A note a configuration change found assigned but not started.
    struct PendingStart
    {
        std::uint32_t age;
        std::int32_t channel;
        float key;
        std::int32_t velocity;
        std::int32_t delay;        // sub-blocks
        std::int32_t releaseDelay; // sub-blocks after the start; -1: no release due
    };
    // The held counts before a configuration change, beside the counts it leaves.
    std::int16_t heldBeforeChange[kChannels][kKeys] = {};
    // The events processed since the voices last rendered, which a configuration change
    // plays again; beyond the capacity a change ends the notes it cannot play again.
    struct SliceEvent
    {
        std::int32_t type, channel;
        float key, value;
        std::int32_t timestamp;
    };
    static constexpr std::int32_t kSliceEvents = 256;
    SliceEvent sliceEvents[kSliceEvents] = {};
    SliceEvent replayEvents[kSliceEvents] = {};
    std::int32_t numSliceEvents = 0;
    // A voice waiting to start whose note-on is among the events of the slice.
    bool loggedNoteOn(const voiceData& v) const;

    // The parameters live in the core until the circuit moves them into its parameter
    // block (useParameterStorage), where per-voice modulation can reach them.
    VoiceParameters ownParams = {};
    VoiceParameters* pp = &ownParams;

    // process data
    voiceData voicesData[kVoices] = {};
    // Voices whose render waits for finishDeferredVoices, in render order.
    std::int32_t deferredVoices[kVoices] = {};
    std::int32_t deferredCount = 0;
    bool lastRenderDeferred = false;
    // Off while at most one voice sounds in the slice: a lone voice has nothing to share a
    // group render with, and deferring it would only copy its slice out and back.
    bool groupSlice = false;
    std::uint8_t keyCount[kKeys] = {};
    float keyPressureAll[kKeys] = {};
    float lastPressure = 0.0f;
    float alternateSign = 1.0f;
    bool noteActive = false;
    bool sustainAny = false;
    std::int32_t soundingVoices = 0;
    std::int32_t currentVoice = -1;
    std::int32_t reportedMissingVoice = -1; // the current voice last found missing, -1: none
    std::int32_t openGateBits = 0;
    std::atomic<const char*> lastDiagnostic{nullptr};
    std::atomic<std::uint32_t> diagnosticCount{0};

    // timing
    float sampleRate = 48000.0f;
    std::int32_t hostBlockLength = 512;
    std::int32_t smoothingTicks = 600; // 50 ms at the control rate

    std::int32_t continuingSources[kMaxModBuffers] = {};
    std::int32_t numContinuingSources = 0;
    std::int32_t ownSourceBase = 0;
    std::int32_t firstModuleBuffer = kSources;
    std::int32_t endModuleBuffer = kSources;

    AM_TuningClient* tuningClient = nullptr;
    VoiceCircuit_NoteCountOps noteCountOps;

    float sourceRows[kSources][kTicksPerSlice] = {};
    float controllerRows[4][kTicksPerSlice] = {};
};
